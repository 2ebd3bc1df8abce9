// The steps of the C binding; see cbinding.h.
#include "cbinding.h"

#include "cfitsio_private.h"
#include "internal/fitsio_units.h"
#include <fyrenv/bridge.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/units.h>

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// A file's lock and the number of calls that hold or wait for it; it goes
// when the last of them does.
struct FileMutex {
    std::mutex mutex;
    int users = 0;
};

std::mutex fileTableLock;
// Keyed by CFITSIO's file structure. The address of a file closed and
// freed may come back for another file while a call still holds the first
// one's lock: the second file then waits for that call, which is safe.
std::unordered_map<const void *, FileMutex> fileMutexes;

std::mutex &enterFile(const void *file) {
    std::lock_guard<std::mutex> hold(fileTableLock);
    FileMutex &entry = fileMutexes[file];
    ++entry.users;
    return entry.mutex;
}

void leaveFile(const void *file) {
    std::lock_guard<std::mutex> hold(fileTableLock);
    auto found = fileMutexes.find(file);
    if (--found->second.users == 0) fileMutexes.erase(found);
}

} // namespace

namespace fyr::cbinding {

FileLock::FileLock(fitsfile *fptr)
    : file_(fptr != nullptr ? cfitsio::sharedFile(fptr) : nullptr),
      mutex_(file_ != nullptr ? &enterFile(file_) : nullptr) {
    if (mutex_ != nullptr) mutex_->lock();
}

FileLock::~FileLock() {
    if (mutex_ == nullptr) return;
    mutex_->unlock();
    leaveFile(file_);
}

CallUnit unitOf(fitsfile *fptr, int *status) {
    if (fptr == nullptr) return CallUnit(FYR__NOLUN, nullptr);
    // A close takes its file off the table before it frees it (closeUnit),
    // so a search never meets the address of a freed file, which another
    // thread's new file may have got.
    int entered = 0;
    int unit = unitOfFile(fptr, &entered);
    if (unit == 0 && *status == 0) {
        *status = FYR__ERROR;
        reportError(" ", "Failed to export a fitsfile pointer", status);
    }
    return CallUnit(unit, entered != 0 ? fptr : nullptr);
}

CallUnit::~CallUnit() {
    if (entered_ != nullptr && number == enteredUnit_) releaseFileUnit(enteredUnit_, entered_);
}

CharArgument::CharArgument(const char *cstring) : text_(bridgeCharArgument(cstring, &count_)) {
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
