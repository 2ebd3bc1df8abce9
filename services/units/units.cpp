// FITS unit allocator on CFITSIO's unit table; see units.h.
//
// Every change to which units are free goes through here under unitLock:
// reserving and giving back units, entering a C caller's file, and putting
// an opened file under its unit or taking it off before its close. So the
// probe in unitOfFile (which unit is free before the table is searched)
// cannot be overtaken by another thread of the library, and the files
// themselves are opened and closed outside the lock, in parallel.
#include "support/boundary.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <fitsio.h>

#include <mutex>

// CFITSIO's unit-table allocator (its Fortran interface; no C prototype).
extern "C" void ftgiou_(int *unit, int *status);
extern "C" void ftfiou_(int *unit, int *status);
// The table itself, behind CFITSIO's Fortran interface (no C declaration).
// CFITSIO's Fortran open writes its slot twice, null while the file opens,
// so an open through it, run outside unitLock, would show a reserved unit
// as free to a search; and its close frees the file before it marks the
// slot reserved again. placeFileUnit writes the slot once, under the lock.
extern "C" fitsfile *gFitsFiles[];

namespace {

// What CFITSIO's unit table holds for a unit reserved without a file.
fitsfile *const RESERVED = reinterpret_cast<fitsfile *>(1);

std::mutex unitLock;

// CFITSIO reports a full unit table while it holds its own lock, which is
// re-entrant only once CFITSIO has initialised itself (its first open or
// create does that). Before then the report deadlocks, so initialise first.
void initialiseCfitsio() {
    static const int initialised = fits_init_cfitsio();
    (void)initialised;
}

// The unit CFITSIO would reserve next, or 0 when none is free.
int nextFreeUnit() {
    int unit = 0;
    int fstat = 0;
    ftgiou_(&unit, &fstat);
    if (fstat != 0) {
        fits_clear_errmsg();
        return 0;
    }
    ftfiou_(&unit, &fstat);
    return unit;
}

} // namespace

extern "C" {

void getUnit(int *unit, int *status) {
    if (*status != 0) return;
    env::atBoundary("getUnit", status, [&] {
        initialiseCfitsio();
        int fstat = 0;
        {
            std::lock_guard<std::mutex> hold(unitLock);
            ftgiou_(unit, &fstat);
        }
        if (fstat != 0) {
            fits_clear_errmsg();
            *status = ERR__GENERAL;
            reportError(" ", "No free FITS unit numbers are left.", status);
        }
    });
}

void releaseUnit(int unit, int * /*status*/) {
    // Only a unit that is merely reserved goes back. CFITSIO reads -1 as
    // "free every unit", and freeing a unit under which a file is still open
    // (a C caller's own pointer's unit) would drop that file from the unit
    // table and hand its number out again. CFITSIO's close leaves the unit
    // reserved, so a closed file's unit does go back here.
    env::atBoundary("releaseUnit", [&] {
        std::lock_guard<std::mutex> hold(unitLock);
        if (unit < 1 || CUnit2FITS(unit) != RESERVED) return;
        int fstat = 0;
        ftfiou_(&unit, &fstat);
        if (fstat != 0) fits_clear_errmsg();
    });
}

int unitOfFile(fitsfile *file, int *entered) {
    *entered = 0;
    if (file == nullptr) return 0;
    return env::atBoundary("unitOfFile", [&] {
        initialiseCfitsio();
        std::lock_guard<std::mutex> hold(unitLock);
        // CFITS2Unit gives the unit that holds the file, or enters it under
        // the unit CFITSIO would reserve next; that unit was free a moment
        // ago, so getting it back means the file was entered now.
        int next = nextFreeUnit();
        int unit = CFITS2Unit(file);
        if (unit == 0) fits_clear_errmsg();
        *entered = unit != 0 && unit == next ? 1 : 0;
        return unit;
    });
}

void releaseFileUnit(int unit, fitsfile *file) {
    env::atBoundary("releaseFileUnit", [&] {
        std::lock_guard<std::mutex> hold(unitLock);
        if (unit < 1 || file == nullptr || CUnit2FITS(unit) != file) return;
        int fstat = 0;
        ftfiou_(&unit, &fstat);
        if (fstat != 0) fits_clear_errmsg();
    });
}

int placeFileUnit(int unit, fitsfile *file) {
    return env::atBoundary("placeFileUnit", [&] {
        std::lock_guard<std::mutex> hold(unitLock);
        // CUnit2FITS gives null for a number beyond the table.
        fitsfile *held = unit < 1 ? nullptr : CUnit2FITS(unit);
        bool wanted = file != nullptr ? held == RESERVED : held != nullptr && held != RESERVED;
        if (!wanted) return 0;
        gFitsFiles[unit] = file != nullptr ? file : RESERVED;
        return 1;
    });
}

} // extern "C"
