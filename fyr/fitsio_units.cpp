// Unit lookup for the routines that work on an open file; see fitsio_units.h.
#include "fitsio_units.h"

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

} // namespace fyr
