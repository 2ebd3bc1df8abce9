// The advisory write lock of a FITS file; see write_lock.h.
#include "write_lock.h"

#include "cfitsio_private.h"
#include "disk_room.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>

namespace fyr {

namespace {

constexpr std::string_view FILE_DRIVER = "file://";

// One lock per CFITSIO handle, shared by the units that the handle serves.
// The process id tells a lock of this process from one that a child
// inherited with its memory: a child must take its own. The file's
// identity tells the handle from a later one at the same address, after a
// caller closed a unit with CFITSIO's own close.
struct HeldLock {
    int descriptor = -1;
    int units = 0;
    pid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;

    bool isFor(const struct stat &file) const {
        return owner == getpid() && device == file.st_dev && inode == file.st_ino;
    }
};

struct Locks {
    std::mutex mutex;
    std::map<const void *, HeldLock> byHandle;
    std::map<int, const void *> handleOfUnit;
};

Locks &locks() {
    static Locks *table = new Locks; // lives until the process ends
    return *table;
}

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Forgets `unit`; closes its handle's descriptor, and so ends the lock,
// when no other unit uses it. The caller holds the mutex.
void forget(Locks &table, int unit) {
    auto found = table.handleOfUnit.find(unit);
    if (found == table.handleOfUnit.end()) return;
    auto held = table.byHandle.find(found->second);
    table.handleOfUnit.erase(found);
    if (held == table.byHandle.end() || --held->second.units > 0) return;
    if (held->second.owner == getpid()) close(held->second.descriptor);
    table.byHandle.erase(held);
}

// Whether this process holds a lock on the file of `identity`.
bool heldHere(Locks &table, const struct stat &identity) {
    for (const auto &[handle, held] : table.byHandle)
        if (held.isFor(identity)) return true;
    return false;
}

void reportWriter(const char *name, const char *routine, int *status) {
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("F", name);
    reportError(" ",
                "^ROUTINE: Another process is writing the FITS file ^F, so it is not opened for "
                "writing.",
                status);
}

} // namespace

bool lockForWriting(int unit, fitsfile *file, const char *routine, int *status) {
    std::string disk = writableDiskFile(file);
    if (disk.empty()) return true;
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    forget(table, unit); // a unit closed without fyr_close held it before
    struct stat identity;
    if (stat(disk.c_str(), &identity) != 0) return true;
    auto held = table.byHandle.find(cfitsio::sharedFile(file));
    if (held != table.byHandle.end() && held->second.isFor(identity)) {
        ++held->second.units;
        table.handleOfUnit[unit] = cfitsio::sharedFile(file);
        return true;
    }
    if (held != table.byHandle.end()) {
        if (held->second.owner == getpid()) close(held->second.descriptor);
        table.byHandle.erase(held);
    }
    int descriptor = open(disk.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return true;
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        int failure = errno;
        close(descriptor);
        if (failure != EAGAIN && failure != EACCES) return true;
        char name[FLEN_FILENAME] = "";
        int fstat = FYR__FITSOK;
        fits_file_name(file, name, &fstat);
        reportWriter(name, routine, status);
        return false;
    }
    table.byHandle[cfitsio::sharedFile(file)] =
        HeldLock{descriptor, 1, getpid(), identity.st_dev, identity.st_ino};
    table.handleOfUnit[unit] = cfitsio::sharedFile(file);
    return true;
}

bool writeLockedElsewhere(const std::string &path) {
    struct stat identity;
    if (stat(path.c_str(), &identity) != 0) return false;
    {
        Locks &table = locks();
        std::lock_guard guard(table.mutex);
        if (heldHere(table, identity)) return false;
    }
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct flock lock = wholeFile(F_WRLCK);
    bool locked = fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(descriptor);
    return locked;
}

bool notWrittenElsewhere(const char *name, const char *routine, int *status) {
    // The parts of the name as CFITSIO's open reads them; only the driver
    // and the disk file are wanted. A name it cannot read is its open's to
    // report.
    char parts[8][FLEN_FILENAME] = {};
    char *driver = parts[0];
    char *disk = parts[1];
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_parse_input_url(const_cast<char *>(name), driver, disk, parts[2], parts[3], parts[4],
                         parts[5], parts[6], &fstat);
    fits_clear_errmark();
    if (fstat != FYR__FITSOK || driver != FILE_DRIVER || !writeLockedElsewhere(disk)) return true;
    reportWriter(name, routine, status);
    return false;
}

void releaseWriteLock(int unit) {
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    forget(table, unit);
}

} // namespace fyr
