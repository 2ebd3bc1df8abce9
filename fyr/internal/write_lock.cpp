// The advisory write lock of a FITS file and the files held by this
// process; see write_lock.h.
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
constexpr std::string_view COMPRESSED_OUTPUT_DRIVER = "compressoutfile://";

// One record per CFITSIO handle, shared by the units that the handle
// serves. The process id tells a record of this process from one that a
// child inherited with its memory: a child must take its own. The file's
// identity tells the handle from a later one at the same address, after a
// caller closed a unit with CFITSIO's own close.
struct HeldFile {
    bool writing = false;
    int descriptor = -1; // a writer's, holding its lock where there are locks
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
    std::map<const void *, HeldFile> byHandle;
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

// Ends a record of this process: its lock is given back before its
// descriptor is closed, since a child made by fork shares the descriptor,
// and with it the lock, until the last copy is closed.
void endRecord(const HeldFile &held) {
    if (held.owner != getpid() || held.descriptor < 0) return;
    struct flock unlock = wholeFile(F_UNLCK);
    fcntl(held.descriptor, F_OFD_SETLK, &unlock);
    close(held.descriptor);
}

// Forgets `unit`; ends its handle's record when no other unit uses it. The
// caller holds the mutex.
void forget(Locks &table, int unit) {
    auto found = table.handleOfUnit.find(unit);
    if (found == table.handleOfUnit.end()) return;
    auto held = table.byHandle.find(found->second);
    table.handleOfUnit.erase(found);
    if (held == table.byHandle.end() || --held->second.units > 0) return;
    endRecord(held->second);
    table.byHandle.erase(held);
}

// Whether this process holds the file of `identity` for writing
// (`writing`) or for reading.
bool heldHere(Locks &table, const struct stat &identity, bool writing) {
    for (const auto &[handle, held] : table.byHandle)
        if (held.isFor(identity) && held.writing == writing) return true;
    return false;
}

// Adds `unit` to the record of `handle` when it is one of this file in this
// mode (true); otherwise ends a record that outlived its handle. The caller
// holds the mutex.
bool joinRecord(Locks &table, int unit, const void *handle, const struct stat &identity,
                bool writing) {
    auto held = table.byHandle.find(handle);
    if (held == table.byHandle.end()) return false;
    if (held->second.isFor(identity) && held->second.writing == writing) {
        ++held->second.units;
        table.handleOfUnit[unit] = handle;
        return true;
    }
    endRecord(held->second);
    table.byHandle.erase(held);
    return false;
}

void record(Locks &table, int unit, const void *handle, const struct stat &identity, bool writing,
            int descriptor) {
    table.byHandle[handle] =
        HeldFile{writing, descriptor, 1, getpid(), identity.st_dev, identity.st_ino};
    table.handleOfUnit[unit] = handle;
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

// The report of a file that this process holds in the other mode.
void reportHeldHere(const char *name, bool heldForWriting, const char *routine, int *status) {
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("F", name);
    reportError(" ",
                heldForWriting ? "^ROUTINE: The FITS file ^F is open for writing in this "
                                 "process, so it is not opened for reading."
                               : "^ROUTINE: The FITS file ^F is open for reading in this "
                                 "process, so it is not opened for writing.",
                status);
}

std::string nameOf(fitsfile *file) {
    char name[FLEN_FILENAME] = "";
    int fstat = FYR__FITSOK;
    fits_file_name(file, name, &fstat);
    return name;
}

// The disk file that `file` reads or writes in place, by the name it was
// opened by: a plain disk file, or for writing also a compressed one that
// its close writes from memory. Empty for other files and other modes.
std::string heldDiskFile(fitsfile *file, bool writing) {
    return writing ? diskFileOpenAs(file, READWRITE, {FILE_DRIVER, COMPRESSED_OUTPUT_DRIVER})
                   : diskFileOpenAs(file, READONLY, {FILE_DRIVER});
}

// The disk file that `name` opens, as CFITSIO's open reads the name; empty
// when it is none, or when the name cannot be read (for the open to
// report).
std::string diskFileOfName(const char *name) {
    char parts[8][FLEN_FILENAME] = {};
    char *driver = parts[0];
    char *disk = parts[1];
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_parse_input_url(const_cast<char *>(name), driver, disk, parts[2], parts[3], parts[4],
                         parts[5], parts[6], &fstat);
    fits_clear_errmark();
    return fstat == FYR__FITSOK && driver == FILE_DRIVER ? disk : "";
}

} // namespace

bool lockForWriting(int unit, fitsfile *file, const char *routine, int *status) {
    std::string disk = heldDiskFile(file, true);
    if (disk.empty()) return true;
    // Opened while the name still means the file that was opened.
    int descriptor = open(disk.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat identity;
    if (descriptor < 0 ? stat(disk.c_str(), &identity) != 0 : fstat(descriptor, &identity) != 0) {
        if (descriptor >= 0) close(descriptor);
        return true;
    }
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    forget(table, unit); // a unit closed without fyr_close held it before
    if (joinRecord(table, unit, cfitsio::sharedFile(file), identity, true)) {
        if (descriptor >= 0) close(descriptor);
        return true;
    }
    bool refused = heldHere(table, identity, false);
    if (refused) {
        reportHeldHere(nameOf(file).c_str(), false, routine, status);
    } else if (descriptor >= 0) {
        struct flock lock = wholeFile(F_WRLCK);
        if (fcntl(descriptor, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
            reportWriter(nameOf(file).c_str(), routine, status);
            refused = true;
        }
    }
    if (refused) {
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    record(table, unit, cfitsio::sharedFile(file), identity, true, descriptor);
    return true;
}

bool holdForReading(int unit, fitsfile *file, const char *routine, int *status) {
    std::string disk = heldDiskFile(file, false);
    struct stat identity;
    if (disk.empty() || stat(disk.c_str(), &identity) != 0) return true;
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    forget(table, unit);
    if (joinRecord(table, unit, cfitsio::sharedFile(file), identity, false)) return true;
    if (heldHere(table, identity, true)) {
        reportHeldHere(nameOf(file).c_str(), true, routine, status);
        return false;
    }
    record(table, unit, cfitsio::sharedFile(file), identity, false, -1);
    return true;
}

bool writeLockedElsewhere(const std::string &path) {
    struct stat identity;
    if (stat(path.c_str(), &identity) != 0) return false;
    {
        Locks &table = locks();
        std::lock_guard guard(table.mutex);
        if (heldHere(table, identity, true)) return false;
    }
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct flock lock = wholeFile(F_WRLCK);
    bool locked = fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(descriptor);
    return locked;
}

bool mayOpen(const char *name, int rwmode, const char *routine, int *status) {
    std::string disk = diskFileOfName(name);
    struct stat identity;
    if (disk.empty() || stat(disk.c_str(), &identity) != 0) return true;
    bool writing = rwmode == READWRITE;
    bool heldOtherwise = false;
    {
        Locks &table = locks();
        std::lock_guard guard(table.mutex);
        heldOtherwise = heldHere(table, identity, !writing);
    }
    if (heldOtherwise) {
        reportHeldHere(name, !writing, routine, status);
        return false;
    }
    if (!writing || !writeLockedElsewhere(disk)) return true;
    reportWriter(name, routine, status);
    return false;
}

bool notWrittenElsewhere(const char *name, const char *routine, int *status) {
    return mayOpen(name, READWRITE, routine, status);
}

int heldDescriptor(const void *handle) {
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    auto held = table.byHandle.find(handle);
    if (held == table.byHandle.end() || held->second.owner != getpid() || !held->second.writing)
        return -1;
    return held->second.descriptor;
}

void releaseWriteLock(int unit) {
    Locks &table = locks();
    std::lock_guard guard(table.mutex);
    forget(table, unit);
}

} // namespace fyr
