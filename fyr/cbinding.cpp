// The steps of the C binding; see cbinding.h.
#include "cbinding.h"

#include "fitsio_units.h"
#include <fyrenv/bridge.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/units.h>

#include <new>

namespace fyr::cbinding {

CallUnit unitOf(fitsfile *fptr, int *status) {
    if (fptr == nullptr) return CallUnit(FYR__NOLUN, nullptr);
    int entered = 0;
    int unit = 0;
    {
        // While a routine closes a file under the global lock, CFITSIO's
        // unit table still holds the file's pointer for a moment after the
        // file has been freed, and a file that another thread opens in that
        // moment may get the same address. The table is therefore searched
        // only while no routine runs.
        GlobalLock lock;
        unit = unitOfFile(fptr, &entered);
    }
    if (unit == 0 && *status == 0) {
        *status = FYR__ERROR;
        reportError(" ", "Failed to export a fitsfile pointer", status);
    }
    return CallUnit(unit, entered != 0 ? fptr : nullptr);
}

CallUnit::~CallUnit() {
    if (entered_ != nullptr && number == enteredUnit_) releaseFileUnit(enteredUnit_, entered_);
}

CharArgument::CharArgument(const char *cstring) : text_(bridgeCharArgument(cstring, &length_)) {
    if (text_ == nullptr) throw std::bad_alloc();
}

CharArgument::~CharArgument() {
    bridgeFreeCharArgument(text_);
}

int objectId(const void *pointer) {
    return kelP2I(pointer, kelGetStatusPtr());
}

bool objectLibraryFailed() {
    return *kelGetStatusPtr() != 0;
}

void writeBackFile(int unit, fitsfile **fptr, int *status) {
    if (unit == FYR__NOLUN) {
        *fptr = nullptr;
        return;
    }
    *fptr = unitFile(unit);
    if (*fptr == nullptr && *status == 0) {
        *status = FYR__ERROR;
        reportError(" ", "Failed to import a fitsfile pointer", status);
    }
}

} // namespace fyr::cbinding
