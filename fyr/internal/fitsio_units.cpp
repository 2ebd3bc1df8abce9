// Unit lookup for the routines that work on an open file; see fitsio_units.h.
#include "fitsio_units.h"

#include "extension_names.h"

#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <string>

namespace {

std::string withoutTrailingBlanks(std::string_view name) {
    std::size_t used = name.find_last_not_of(' ');
    return std::string(name.substr(0, used == std::string_view::npos ? 0 : used + 1));
}

// Puts a file just opened or created under `unit`. A unit that is not
// reserved and free (never the case for one from getUnit) gets no file:
// the file is closed again and the open fails, as CFITSIO's Fortran open
// fails on a unit in use.
void placeOpened(int unit, fitsfile *file, int *fstat) {
    if (*fstat > 0 || placeFileUnit(unit, file) != 0) return;
    int ignored = 0;
    fits_close_file(file, &ignored);
    *fstat = FILE_NOT_OPENED;
    ffpmsg("The unit for the file is not a reserved free unit.");
}

} // namespace

namespace fyr {

void openUnderUnit(int unit, std::string_view name, int rwmode, int *fstat) {
    fitsfile *file = nullptr;
    fits_open_file(&file, withoutTrailingBlanks(name).c_str(), rwmode, fstat);
    placeOpened(unit, file, fstat);
}

void createUnderUnit(int unit, std::string_view name, int *fstat) {
    fitsfile *file = nullptr;
    fits_create_file(&file, withoutTrailingBlanks(name).c_str(), fstat);
    placeOpened(unit, file, fstat);
}

// The record of a file's names goes with the file, so that a file opened
// later at the same address does not meet it.
void closeUnit(int unit, int *fstat) {
    fitsfile *file = unitFile(unit);
    if (file == nullptr) return;
    forgetExtensions(file);
    if (placeFileUnit(unit, nullptr) != 0) fits_close_file(file, fstat);
}

void deleteUnit(int unit, int *fstat) {
    fitsfile *file = unitFile(unit);
    if (file == nullptr) return;
    forgetExtensions(file);
    if (placeFileUnit(unit, nullptr) != 0) fits_delete_file(file, fstat);
}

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
