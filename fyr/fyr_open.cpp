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
//    the open file, so that CFITSIO does not read its headers twice.
// 4. A file opened for UPDATE is locked for writing until fyr_close
//    (write_lock.h); a file that another process holds so is refused,
//    before the open (it may be a file the other process has only begun to
//    create) or, when the other process took it meanwhile, after it. READ
//    takes no lock and is never held up.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/cfitsio_version.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/open_mode.h"
#include "internal/path_completion.h"
#include "internal/write_lock.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

namespace {

using fyr::CharArg;

// CFITSIO no longer blocks records: its open always reports a factor of 1.
constexpr int BLOCKING_FACTOR = 1;

void openFile(const CharArg &path, const CharArg &mode, int *funit, int *blockf, int *status) {
    if (path.isBlank()) {
        *status = FYR__ERROR;
        reportError(" ", "FYR_OPEN: Zero-length path supplied for the FITS file to open.", status);
        return;
    }
    if (!fyr::loadedCfitsioMatches("FYR_OPEN", status)) return;
    int fstat = FYR__FITSOK;
    fyr::PathText file;
    int length = 0;
    if (!fyr::completePath(path, "FYR_OPEN", file, length, fstat, status, true)) return;
    int rwmode = READONLY;
    if (!fyr::accessMode(mode, rwmode, status)) return;

    getUnit(funit, status);
    if (*status != 0) {
        *funit = FYR__NOLUN;
        return;
    }
    fyr::HeldRoot root;
    if (fstat == FYR__FITSOK)
        root = fyr::checkHeadersBeforeOpen(std::string(file.first(length)).c_str(), rwmode, &fstat);
    bool unlocked =
        rwmode == READONLY ||
        fyr::notWrittenElsewhere(std::string(file.first(length)).c_str(), "FYR_OPEN", status);
    if (unlocked && fstat == FYR__FITSOK &&
        !root.openUnder(*funit, std::string(file.first(length)).c_str()))
        fyr::openUnderUnit(*funit, file.first(length), rwmode, &fstat);
    if (fstat == FYR__FITSOK) *blockf = BLOCKING_FACTOR;
    if (fstat > FYR__FITSOK) {
        setToken("F", std::string(file.first(length)).c_str());
        fyr::fioer(fstat, " ", "FTOPEN", "Error opening FITS file ^F.", status);
    }
    if (*status == 0 && rwmode == READWRITE)
        fyr::lockForWriting(*funit, fyr::unitFile(*funit), "FYR_OPEN", status);
    if (*status != 0) fyr_close_(funit, status);
}

} // namespace

extern "C" void fyr_open_(const char *path, const char *mode, int *funit, int *blockf, int *status,
                          fyr::FortranLength pathLength, fyr::FortranLength modeLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_OPEN", status, [&] {
        openFile(CharArg(path, pathLength), CharArg(mode, modeLength), funit, blockf, status);
    });
}
