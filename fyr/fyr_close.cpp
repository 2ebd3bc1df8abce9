// fyr_close: closes the FITS file open under a unit and gives the unit back.
//
// Given and returned:
//   funit   int   the unit; FYR__NOLUN on return in every case
//   status  int   inherited status; NOT tested on entry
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
#include "fyr_routines.h"

#include "boundary.h"
#include "fitsio_units.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

namespace {

using fyr::PathText;

void closeFile(int *funit, int *status) {
    fitsfile *file = fyr::unitFile(*funit);
    if (file == nullptr) return;
    int fstat = FYR__FITSOK;
    char nameBuffer[FLEN_FILENAME] = "";
    fits_file_name(file, nameBuffer, &fstat);
    PathText name(nameBuffer);
    ftclos_(funit, &fstat);
    if (fstat > FYR__FITSOK) {
        if (!name.isBlank()) {
            setToken("P", name.c_str());
            fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file ^P.", status);
        } else {
            fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file.", status);
        }
    }
}

} // namespace

extern "C" void fyr_close_(int *funit, int *status) {
    if (*funit == FYR__NOLUN) return;
    fyr::ErrorContext context(status);
    fyr::atBoundary("FYR_CLOSE", status, [&] {
        closeFile(funit, status);
        releaseUnit(*funit, status);
        *funit = FYR__NOLUN;
    });
}
