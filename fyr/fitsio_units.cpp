// Unit lookup for the routines that work on an open file, and the look past
// the HDUs that CFITSIO counts; see fitsio_units.h.
#include "fitsio_units.h"

#include "hdu_moves.h"

#include <fyr.h>
#include <fyrenv/errors.h>

namespace fyr {

fitsfile *fileOfUnit(int unit, const char *routine, int *status) {
    fitsfile *file = unitFile(unit);
    if (file == nullptr) {
        *status = FYR__ERROR;
        setToken("ROUTINE", routine);
        setTokenInt("UNIT", unit);
        reportError(" ", "^ROUTINE: No FITS file is open under unit ^UNIT.", status);
    }
    return file;
}

int unreadableHdu(fitsfile *file) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    int next = hduCount(file) + 1;
    int moved = FYR__FITSOK;
    int hdutype = 0;
    fits_write_errmark();
    moveToHdu(file, next, &hdutype, &moved);
    if (moved == END_OF_FILE) {
        fits_clear_errmark();
        moved = FYR__FITSOK;
    }
    int back = FYR__FITSOK;
    fits_movabs_hdu(file, current, &hdutype, &back);
    return moved;
}

} // namespace fyr
