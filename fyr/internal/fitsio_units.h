// CFITSIO by unit number. A file the library opens or creates is put under
// its unit in CFITSIO's unit table, so that it is the file that
// CUnit2FITS(unit) and CFITSIO's Fortran routines reach; every other call
// takes the unit's fitsfile pointer.
#ifndef FYR_FITSIO_UNITS_H
#define FYR_FITSIO_UNITS_H

#include <fitsio.h>

#include <cstdint>

#include <string_view>

namespace fyr {

// What CFITSIO's Fortran open (the one that honours the extended syntax as
// fits_open_file does: "m31.fit[2]" makes HDU 3 current), create, close and
// close-and-delete do to a unit that getUnit reserved, with the file opened,
// created and closed by CFITSIO's C calls outside the unit table's lock:
// only the table's slot is changed under it (placeFileUnit), so files on
// many threads open and close at once. `name` loses its trailing blanks, as
// a Fortran text does. The close and the delete leave the unit reserved and
// do nothing for a unit that holds no file; a failed open or create leaves
// it reserved and holding none.
void openUnderUnit(int unit, std::string_view name, int rwmode, int *fstat);
void createUnderUnit(int unit, std::string_view name, int *fstat);
void closeUnit(int unit, int *fstat);
void deleteUnit(int unit, int *fstat);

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
