// fyr_new: creates a new FITS file with a minimal primary header.
//
// Given:
//   path    character  the file, completed as by fyr_open
//   blockf  int        blocking factor; unused, since CFITSIO no longer
//                      blocks records (its own create ignores it too)
//   ovrwrt  logical    remove an existing file of that name first
// Returned:
//   funit   int        the new file's unit, open for writing, its primary
//                      HDU current; FYR__NOLUN on any failure
// Given and returned:
//   status  int        inherited status
//                      (statuses as fyrNew, fyr.h)
//
// The primary header is SIMPLE = T, BITPIX = 8, NAXIS = 0, EXTEND = T with
// no data, ready for extensions.
//
// Reports (blank names):
//   "FYR_NEW: fyr was built against CFITSIO ^BUILT, but CFITSIO ^LOADED is
//     loaded; rebuild fyr against the CFITSIO it runs with." first, when
//     the CFITSIO loaded has another major or minor version.
//   "FYR_NEW: Zero-length path supplied for new FITS file."
//   "Error creating the FITS file ^F  because it already exists." when the
//     create failed and the file exists: CFITSIO's own messages about it
//     are cleared, now and for later reports
//   otherwise the fyr_fioer chain for "Error creating the output FITS
//     file ^F." with routine "FTINIT"; an over-long path; the allocator's
//     own report.
//   "FYR_NEW: CFITSIO reads ^F as ^WHAT; nothing was created or removed."
//     after the FTINIT chain, for a name whose template or compression
//     CFITSIO cannot use (note 2).
//   "Error creating the FITS file ^F: ^DISK is ^KIND, not a regular file,
//     so it is not replaced." (note 3).
//   "Error creating the FITS file ^F: another process is writing ^DISK, so
//     it is not replaced." (note 4).
//   "WARNING: An earlier write of ^D did not finish; the file it replaced
//     is kept as ^OLD." (name "FYR_NEW_WARN"), shown at once (note 7).
//
// Notes:
// 1. Before anything on disk is touched, the completed name is read as
//    CFITSIO's create reads it: a leading "!" asks for the old file to be
//    removed (like `ovrwrt`), and fits_parse_output_url gives the driver,
//    the disk file, a template in parentheses and a compression in square
//    brackets. "image (1).fits" is thus the file "image " made from the
//    template "1", and "run[1].fits" completes to the file "run.fit" with
//    the compression "1".
// 2. A template or a compression is tried first on a file in memory. When
//    CFITSIO cannot make that, the create is not attempted: the FTINIT
//    chain and "FYR_NEW: CFITSIO reads ^F as ^WHAT; nothing was created or
//    removed." are reported and nothing on disk changes. Without that
//    trial CFITSIO creates the disk file and then fails, leaving it.
// 3. Overwriting replaces only the disk file that the create makes, and
//    only a regular file: a directory, a symbolic link or any other kind of
//    file of that name is reported ("Error creating the FITS file ^F: ^DISK
//    is ^KIND, not a regular file, so it is not replaced.") and left as it
//    is. Without overwriting, a symbolic link to nothing is reported the
//    same way (the create would make its target), so that a link is never
//    followed; a link to a file is an existing file. Names that no disk
//    file stands behind (standard output "-", "mem://") replace nothing.
// 4. The old file is not removed before the create but moved aside, to
//    "<name>.fyr-old-XXXXXX" in its folder (replaced_file.h); the new file
//    gets the old one's permission bits at its create. The old file is
//    removed when fyr_close of the new file has flushed and checked it, or,
//    when the new file was closed by CFITSIO's own close, by the next
//    fyr_open, fyr_new or fyr_close; a new file still open when the process
//    exits is flushed and checked then, and the old file removed. When the
//    create fails it is moved back at once, so neither a failed create nor
//    a crash before the close loses it. When it cannot be moved aside (no
//    permission), the create goes ahead and reports the existing file, as
//    a failed removal would. An old file that another process is writing
//    (write_lock.h) is reported and not replaced.
// 7. Old files that earlier overwrites of the name left behind (a crash)
//    are bounded to the newest whole one, which "WARNING: An earlier write
//    of ^D did not finish; the file it replaced is kept as ^OLD." (name
//    "FYR_NEW_WARN") names, shown at once; the create succeeds.
// 5. After any failure no file stays open and the unit is back with the
//    allocator. A file that the create made before it failed (the primary
//    header could not be written) is closed and removed, and the "FTINIT"
//    chain reports it (the file did not exist before, so the
//    already-exists text would be wrong).
// 6. The new file is locked for writing until its close (write_lock.h);
//    when another process took that lock first, the new file is removed,
//    the old one put back, and the lock's report made. A compressed file
//    ("x.fits.gz", written at the close) is locked the same way.
#include "fyr_routines.h"

#include "boundary.h"
#include "cfitsio_private.h"
#include "internal/cfitsio_messages.h"
#include "internal/cfitsio_version.h"
#include "internal/fitsio_units.h"
#include "internal/path_completion.h"
#include "internal/replaced_file.h"
#include "internal/write_lock.h"
#include <fyrenv/errors.h>
#include <fyrenv/files.h>
#include <fyrenv/units.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fyr::CharArg;
using fyr::PathText;

// The completed name as CFITSIO's create reads it.
struct CreateTarget {
    std::string name;     // what the create is given: the name without "!"
    bool clobber = false; // the name began with "!"
    bool parsed = false;  // false: the create will fail on the name itself
    std::string driver;   // "file://", "stdout://", "mem://" ...
    std::string disk;     // the file the driver makes
    std::string templ;    // a template file in parentheses
    std::string compression;

    bool onDisk() const { return driver == "file://" || driver == "compressoutfile://"; }
};

CreateTarget targetOf(const std::string &completed) {
    CreateTarget target;
    std::size_t start = completed.find_first_not_of(' ');
    target.clobber = start != std::string::npos && completed[start] == '!';
    target.name = target.clobber ? completed.substr(start + 1) : completed;
    if (target.name.size() >= FLEN_FILENAME) return target;
    char driver[FLEN_FILENAME] = "";
    char disk[FLEN_FILENAME] = "";
    char templ[FLEN_FILENAME] = "";
    char compression[FLEN_FILENAME] = "";
    int fstat = FYR__FITSOK;
    fyr::cfitsio::parseOutputName(target.name.c_str(), driver, disk, templ, compression, &fstat);
    // The create parses the name again and reports what is wrong with it.
    fits_clear_errmsg();
    target.parsed = fstat == FYR__FITSOK;
    target.driver = driver;
    target.disk = disk;
    target.templ = templ;
    target.compression = compression;
    return target;
}

// Tries the template and the compression of `target` on a file in memory;
// the FITSIO status of that trial, its messages left on CFITSIO's stack.
int tryInMemory(const CreateTarget &target) {
    std::string trial = "mem://";
    if (!target.templ.empty()) trial += "(" + target.templ + ")";
    if (!target.compression.empty()) trial += "[" + target.compression + "]";
    fitsfile *file = nullptr;
    int fstat = FYR__FITSOK;
    fits_create_file(&file, trial.c_str(), &fstat);
    if (file != nullptr) {
        int closed = FYR__FITSOK;
        fits_write_errmark();
        fits_close_file(file, &closed);
        fits_clear_errmark();
    }
    return fstat;
}

bool refuseUnmakeable(const std::string &completed, const CreateTarget &target, int fstat,
                      int *status) {
    setToken("F", completed.c_str());
    fyr::fioer(fstat, " ", "FTINIT", "Error creating the output FITS file ^F.", status);
    std::string what = "the file '" + target.disk + "'";
    if (!target.templ.empty()) what += " made from the template '" + target.templ + "'";
    if (!target.compression.empty()) what += " with the compression '" + target.compression + "'";
    setToken("F", completed.c_str());
    setToken("WHAT", what.c_str());
    reportError(" ", "FYR_NEW: CFITSIO reads ^F as ^WHAT; nothing was created or removed.", status);
    return false;
}

bool isRegularFile(const std::string &name) {
    struct stat info;
    return lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void writePrimaryHeader(int funit, int &fstat) {
    long naxes[1] = {0};
    fits_write_grphdr(fyr::unitFile(funit), TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
}

// Closes and removes a file that was created but could not be completed.
// CFITSIO's own delete finds the disk file behind the name, which may carry
// extended syntax ("new.fit(template)") and is then no file to remove.
void discardHalfMadeFile(int *funit) {
    int fstat = FYR__FITSOK;
    fyr::deleteUnit(*funit, &fstat);
    fits_clear_errmsg();
}

void reportFailedCreate(bool cannotBeThere, const std::string &name, const std::string &existing,
                        int fstat, int *status) {
    setToken("F", name.c_str());
    if (!cannotBeThere && fileExists(existing.c_str())) {
        *status = FYR__ERROR;
        reportError(" ", "Error creating the FITS file ^F  because it already exists.", status);
        fits_clear_errmsg();
    } else {
        fyr::fioer(fstat, " ", "FTINIT", "Error creating the output FITS file ^F.", status);
    }
}

// Creates the file named `completed` under *funit; false after a report.
bool createUnder(const std::string &completed, bool ovrwrt, int *funit, int *status) {
    CreateTarget target = targetOf(completed);
    bool onDisk = target.parsed && target.onDisk();
    if (target.parsed && (!target.templ.empty() || !target.compression.empty())) {
        int fstat = tryInMemory(target);
        if (fstat > FYR__FITSOK) return refuseUnmakeable(completed, target, fstat, status);
    }
    fyr::SetAside old;
    bool replaces = ovrwrt || target.clobber;
    if (onDisk && replaces && !old.take(completed, target.disk, status)) return false;
    if (onDisk && !replaces && !fyr::notALinkToNothing(completed, target.disk, status))
        return false;
    bool wasThere = onDisk && fileExists(target.disk.c_str());

    int fstat = FYR__FITSOK;
    fyr::createUnderUnit(*funit, target.name, &fstat);
    bool created = fstat == FYR__FITSOK;
    if (created) writePrimaryHeader(*funit, fstat);
    if (fstat <= FYR__FITSOK) {
        fitsfile *file = fyr::unitFile(*funit);
        if (fyr::lockForWriting(*funit, file, "FYR_NEW", status)) {
            old.keepUntilClose(*funit, fyr::cfitsio::sharedFile(file));
            if (onDisk) fyr::boundLeftovers(target.disk, "FYR_NEW_WARN");
            return true;
        }
        // Another process took the new file between its create and the lock.
        discardHalfMadeFile(funit);
        return false;
    }
    // CFITSIO may hold a file that it made before it failed; a disk file
    // that was not there before is none of the caller's.
    bool held = fyr::unitFile(*funit) != nullptr;
    if (held) discardHalfMadeFile(funit);
    if (onDisk && !wasThere && isRegularFile(target.disk)) std::remove(target.disk.c_str());
    // Only a disk file can be in the way; a name CFITSIO cannot parse makes
    // none, whatever files of similar names exist.
    reportFailedCreate(created || held || !onDisk, completed, target.disk, fstat, status);
    return false;
}

void createFile(const CharArg &path, bool ovrwrt, int *funit, int *status) {
    if (path.isBlank()) {
        *status = FYR__ERROR;
        reportError(" ", "FYR_NEW: Zero-length path supplied for new FITS file.", status);
        return;
    }
    if (!fyr::loadedCfitsioMatches("FYR_NEW", status)) return;
    fyr::finishAbandonedReplacements();
    int fstat = FYR__FITSOK;
    PathText file;
    int length = 0;
    if (!fyr::completePath(path, "FYR_NEW", file, length, fstat, status)) return;
    getUnit(funit, status);
    if (*status != 0) {
        *funit = FYR__NOLUN;
        return;
    }
    if (!createUnder(std::string(file.first(length)), ovrwrt, funit, status) && *status == 0)
        *status = FYR__ERROR;
    if (*status != 0) {
        releaseUnit(*funit, status);
        *funit = FYR__NOLUN;
    }
}

} // namespace

extern "C" void fyr_new_(const char *path, const int * /*blockf*/, const int *ovrwrt, int *funit,
                         int *status, fyr::FortranLength pathLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_NEW", status,
                    [&] { createFile(CharArg(path, pathLength), *ovrwrt != 0, funit, status); });
}
