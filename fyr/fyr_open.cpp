// fyr_open: opens an existing FITS file for reading or update.
//
// Given:
//   path    character  the file, with optional CFITSIO extended syntax;
//                      completed with ".fit" when its file name has no
//                      extension ("m31[2]" opens "m31.fit[2]")
//   mode    character  "READ" or "UPDATE": upper-cased, blanks removed,
//                      only the start counts (READONLY, "Read Only",
//                      UPDATES ...); READ is tested first
// Returned:
//   funit   int        the file's unit; FYR__NOLUN on any failure (set
//                      before the status is looked at)
//   blockf  int        CFITSIO's blocking factor (1 with today's CFITSIO);
//                      defined on success only
// Given and returned:
//   status  int        inherited status
//                      (statuses as fyrOpen, fyr.h)
//
// Reports (blank names):
//   "FYR_OPEN: fyr was built against CFITSIO ^BUILT, but CFITSIO ^LOADED is
//     loaded; rebuild fyr against the CFITSIO it runs with." first, when
//     the CFITSIO loaded has another major or minor version.
//   "FYR_OPEN: Zero-length path supplied for the FITS file to open."
//   "FYR_OPEN: Illegal mode '^M' supplied: must be 'READ' or 'UPDATE'."
//   an over-long path (see path_completion.h), the allocator's own report,
//   or the fyr_fioer chain for "Error opening FITS file ^F." with "FTOPEN".
//   "FYR_OPEN: Another process is writing the FITS file ^F, so it is not
//     opened for writing." for UPDATE (note 4).
//   "FYR_OPEN: The FITS file ^F is open for writing in this process, so it
//     is not opened for reading." for READ, and "FYR_OPEN: The FITS file ^F
//     is open for reading in this process, so it is not opened for
//     writing." for UPDATE (note 5).
//   "FYR_OPEN: The FITS file name ^F selects a copy of the file in memory,
//     so nothing written would reach the disk." for UPDATE (note 6).
//   "WARNING: An earlier write of ^D did not finish; the file it replaced
//     is kept as ^OLD." (name "FYR_OPEN_WARN"), shown at once, for UPDATE
//     (note 7); the open succeeds.
//
// Notes:
// 1. A blank path is reported before the mode is looked at, so a blank
//    path with an illegal mode gives only the zero-length report.
// 2. After a failure nothing stays open and the unit is back with the
//    allocator (fyr_close gives it back).
// 3. A name that makes CFITSIO move beyond the primary HDU as it opens (an
//    extension, a filter, a binning) has every header of its disk file
//    checked first (hdu_moves.h): one that CFITSIO could not hold makes the
//    open fail with NO_QUOTE, in the FTOPEN chain. When the name only
//    chooses an HDU, the file opened for the check is moved there and is
//    the open file, so that CFITSIO does not read its headers twice. The
//    check never writes: for UPDATE the file is held without write access
//    until it is on the HDU the name chooses, so that CFITSIO does not
//    rewrite the fill of the HDUs it passes (and change what their
//    checksums cover); only the HDU the caller then writes changes.
// 4. A file opened for UPDATE is locked for writing until fyr_close
//    (write_lock.h); a file that another process holds so is refused,
//    before the open (it may be a file the other process has only begun to
//    create) or, when the other process took it meanwhile, after it. READ
//    takes no lock and is never held up by another process.
// 5. Within the process a file is held in one mode at a time: CFITSIO
//    shares its buffers only between handles open for writing, and a
//    reader beside a writer would read what the writer's buffers have
//    moved on the disk. So READ of a file the process holds for writing,
//    and UPDATE of one it holds for reading, are refused, under any name
//    of the file (write_lock.h).
// 6. For UPDATE, a name that opens a copy of the file in memory (a filter
//    or a row or column selection: "out.fits[EVENTS][col A]") is refused
//    (write_access.h): its writes would be lost at the close.
// 7. For UPDATE, old files that overwrites of the file left behind after a
//    crash are bounded to the newest whole one (replaced_file.h).
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/cfitsio_version.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/open_mode.h"
#include "internal/path_completion.h"
#include "internal/replaced_file.h"
#include "internal/write_access.h"
#include "internal/write_lock.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <string>

namespace {

using fyr::CharArg;

// CFITSIO no longer blocks records: its open always reports a factor of 1.
constexpr int BLOCKING_FACTOR = 1;

// Holds the file open under `unit` in its mode for the process, or
// refuses it; false after a report.
bool holdOpenFile(int unit, const std::string &name, int rwmode, const char *routine, int *status) {
    fitsfile *opened = fyr::unitFile(unit);
    if (rwmode == READONLY) return fyr::holdForReading(unit, opened, "FYR_OPEN", status);
    if (!fyr::notAMemoryCopy(opened, name.c_str(), routine, status) ||
        !fyr::lockForWriting(unit, opened, "FYR_OPEN", status))
        return false;
    std::string disk = fyr::writableDiskFile(opened);
    if (!disk.empty()) fyr::boundLeftovers(disk, "FYR_OPEN_WARN");
    return true;
}

} // namespace

namespace fyr {

void openNamedFile(const CharArg &path, const CharArg &mode, const char *routine, int *funit,
                   int *blockf, int *status) {
    finishAbandonedReplacements();
    if (path.isBlank()) {
        *status = FYR__ERROR;
        reportError(" ", "FYR_OPEN: Zero-length path supplied for the FITS file to open.", status);
        return;
    }
    if (!fyr::loadedCfitsioMatches("FYR_OPEN", status)) return;
    int fstat = FYR__FITSOK;
    PathText file;
    int length = 0;
    if (!completePath(path, "FYR_OPEN", file, length, fstat, status, true)) return;
    int rwmode = READONLY;
    if (!accessMode(mode, rwmode, status)) return;

    getUnit(funit, status);
    if (*status != 0) {
        *funit = FYR__NOLUN;
        return;
    }
    const std::string name(file.first(length));
    bool allowed = mayOpen(name.c_str(), rwmode, "FYR_OPEN", status);
    HeldRoot root;
    if (allowed && fstat == FYR__FITSOK)
        root = checkHeadersBeforeOpen(name.c_str(), rwmode, &fstat);
    if (allowed && fstat == FYR__FITSOK && !root.openUnder(*funit, name.c_str()))
        openUnderUnit(*funit, file.first(length), rwmode, &fstat);
    if (fstat == FYR__FITSOK) *blockf = BLOCKING_FACTOR;
    if (fstat > FYR__FITSOK) {
        setToken("F", name.c_str());
        fioer(fstat, " ", "FTOPEN", "Error opening FITS file ^F.", status);
    }
    if (*status == 0) holdOpenFile(*funit, name, rwmode, routine, status);
    if (*status != 0) fyr_close_(funit, status);
}

} // namespace fyr

extern "C" void fyr_open_(const char *path, const char *mode, int *funit, int *blockf, int *status,
                          fyr::FortranLength pathLength, fyr::FortranLength modeLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_OPEN", status, [&] {
        fyr::openNamedFile(CharArg(path, pathLength), CharArg(mode, modeLength), "FYR_OPEN", funit,
                           blockf, status);
    });
}
