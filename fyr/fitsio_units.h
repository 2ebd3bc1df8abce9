// CFITSIO by unit number. Opening, creating and closing go through
// CFITSIO's unit-table routines, so that a file the library opens under a
// unit is the file that CUnit2FITS(unit) and CFITSIO's Fortran routines
// reach; every other call takes the unit's fitsfile pointer.
#ifndef FYR_FITSIO_UNITS_H
#define FYR_FITSIO_UNITS_H

#include <fitsio.h>

#include <cstddef>
#include <cstdint>

// CFITSIO's Fortran interface (no C prototypes): texts with a length.
// ftnopn is the open that honours the extended syntax as fits_open_file
// does ("m31.fit[2]" makes HDU 3 current); CFITSIO's plain Fortran open
// always stays on the primary HDU.
extern "C" {
void ftnopn_(int *unit, const char *name, int *rwmode, int *status, std::size_t nameLength);
void ftinit_(int *unit, const char *name, int *blocksize, int *status, std::size_t nameLength);
void ftclos_(int *unit, int *status);
// Close and delete; like the close, it leaves the unit reserved.
void ftdelt_(int *unit, int *status);
}

namespace fyr {

// The file CFITSIO holds under `unit`, or null when it holds none: a unit
// that is free, or only reserved by the allocator (CFITSIO marks those with
// the address 1 until a file is opened under them).
inline fitsfile *unitFile(int unit) {
    fitsfile *file = CUnit2FITS(unit);
    return reinterpret_cast<std::uintptr_t>(file) > 1 ? file : nullptr;
}

// The file open under `unit`, for routines that work on an open file.
// When CFITSIO holds none, "<routine>: No FITS file is open under unit N."
// is reported with FYR__ERROR and null returned: CFITSIO's C calls must
// never see a missing handle.
fitsfile *fileOfUnit(int unit, const char *routine, int *status);

} // namespace fyr

#endif
