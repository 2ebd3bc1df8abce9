// FITS unit allocator on CFITSIO's unit table; see units.h.
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <fitsio.h>

// CFITSIO's unit-table allocator (its Fortran interface; no C prototype).
extern "C" void ftgiou_(int *unit, int *status);
extern "C" void ftfiou_(int *unit, int *status);

namespace {

// What CFITSIO's unit table holds for a unit reserved without a file.
fitsfile *const RESERVED = reinterpret_cast<fitsfile *>(1);

// CFITSIO reports a full unit table while it holds its own lock, which is
// re-entrant only once CFITSIO has initialised itself (its first open or
// create does that). Before then the report deadlocks, so initialise first.
void initialiseCfitsio() {
    static const int initialised = fits_init_cfitsio();
    (void)initialised;
}

} // namespace

extern "C" {

void getUnit(int *unit, int *status) {
    if (*status != 0) return;
    initialiseCfitsio();
    int fstat = 0;
    ftgiou_(unit, &fstat);
    if (fstat != 0) {
        fits_clear_errmsg();
        *status = ERR__GENERAL;
        reportError(" ", "No free FITS unit numbers are left.", status);
    }
}

void releaseUnit(int unit, int * /*status*/) {
    // Only a unit that is merely reserved goes back. CFITSIO reads -1 as
    // "free every unit", and freeing a unit under which a file is still open
    // (a C caller's own pointer's unit) would drop that file from the unit
    // table and hand its number out again. CFITSIO's close leaves the unit
    // reserved, so a closed file's unit does go back here.
    if (unit < 1 || CUnit2FITS(unit) != RESERVED) return;
    int fstat = 0;
    ftfiou_(&unit, &fstat);
    if (fstat != 0) fits_clear_errmsg();
}

} // extern "C"
