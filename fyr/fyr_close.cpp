// fyr_close: closes the FITS file open under a unit and gives the unit back.
//
// Given and returned:
//   funit   int   the unit; FYR__NOLUN on return in every case
//   status  int   inherited status; NOT tested on entry
//                 (statuses as fyrClose, fyr.h)
//
// The one routine that works whatever the status, so that callers can
// release a file on their way out of an error. Its work runs inside an
// error context: a non-zero entry status comes back unchanged and the
// reports already pending stay, with any close failure reported behind
// them. Otherwise the status is 0, or FYR__ERROR after a failed close.
//
// Reports: the fyr_fioer chain for "Error closing FITS file ^P." with
// routine "FTCLOS" (or "Error closing FITS file." when CFITSIO gives no
// name).
//
// Notes:
// 1. funit already FYR__NOLUN: nothing at all is done.
// 2. A unit under which CFITSIO holds no file (an open that failed, a unit
//    only reserved) is given back without any CFITSIO call through its
//    missing handle, and without a report.
// 3. The unit goes back to the allocator even after a failed close; units
//    that a C caller's pointer received from CFITSIO are accepted too.
// 4. The file's buffers are flushed, and the result tested, before it is
//    closed: a write the system refuses (a full disk) is a failed close,
//    reported as above, never a success (checked_close.h).
// 5. The close gives back the file's write lock (or what was held for
//    reading) and finishes an overwrite made by fyr_new: the old file, kept
//    aside until now, is removed after a good close; after a failed one it
//    is kept and "The file it replaces is kept as ^OLD." follows the
//    close's reports. The disk file is the one the open found, whatever
//    its name means after a change of folder.
// 6. Overwrites whose new file CFITSIO's own close closed are finished
//    first: their old files are removed (replaced_file.h).
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/checked_close.h"
#include "internal/fitsio_units.h"
#include "internal/replaced_file.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

namespace {

using fyr::PathText;

void reportCloseFailure(int fstat, const PathText &name, int *status) {
    if (!name.isBlank()) {
        setToken("P", name.c_str());
        fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file ^P.", status);
    } else {
        fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file.", status);
    }
}

void closeFile(int *funit, int *status) {
    fitsfile *file = fyr::unitFile(*funit);
    if (file == nullptr) return;
    int fstat = FYR__FITSOK;
    char nameBuffer[FLEN_FILENAME] = "";
    fits_file_name(file, nameBuffer, &fstat);
    PathText name(nameBuffer);
    fyr::closeChecked(
        *funit, [&](int failure) { reportCloseFailure(failure, name, status); }, status);
}

} // namespace

extern "C" void fyr_close_(int *funit, int *status) {
    if (*funit == FYR__NOLUN) return;
    env::ErrorContext context(status);
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_CLOSE", status, [&] {
        fyr::finishAbandonedReplacements();
        closeFile(funit, status);
        releaseUnit(*funit, status);
        *funit = FYR__NOLUN;
    });
}
