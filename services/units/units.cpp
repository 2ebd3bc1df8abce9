// FITS unit allocator on CFITSIO's unit table; see units.h.
#include "units.h"
#include "errors.h"

#include <fitsio.h>

// CFITSIO's unit-table allocator (its Fortran interface; no C prototype).
extern "C" void ftgiou_(int *unit, int *status);
extern "C" void ftfiou_(int *unit, int *status);

extern "C" {

void getUnit(int *unit, int *status) {
    if (*status != 0) return;
    int fstat = 0;
    ftgiou_(unit, &fstat);
    if (fstat != 0) {
        fits_clear_errmsg();
        *status = ERR__GENERAL;
        reportError(" ", "No free FITS unit numbers are left.", status);
    }
}

void releaseUnit(int unit, int * /*status*/) {
    // CFITSIO reads -1 as "free every unit": only real unit numbers go on.
    if (unit < 1) return;
    int fstat = 0;
    ftfiou_(&unit, &fstat);
    if (fstat != 0) fits_clear_errmsg();
}

} // extern "C"
