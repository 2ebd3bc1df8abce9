// The old file of an overwrite; see replaced_file.h.
#include "replaced_file.h"

#include "cfitsio_private.h"
#include "checked_close.h"
#include "fitsio_units.h"
#include "hdu_moves.h"
#include "path_completion.h"
#include "scoped.h"
#include "write_lock.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace fyr {

namespace {

constexpr std::string_view ASIDE_MARK = ".fyr-old-";
constexpr std::size_t ASIDE_RANDOM_CHARACTERS = 6;
constexpr off_t BLOCK_BYTES = 2880;

// An overwrite whose new file is open: the process that made it, the new
// file's identity, and the old file's names.
struct Replacement {
    const void *handle = nullptr;
    pid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::string disk;
    std::string aside;
    std::string shownAside;
};

struct Replacements {
    std::mutex mutex;
    std::map<int, Replacement> byUnit;
};

Replacements &replacements() {
    static Replacements *table = new Replacements; // lives until the process ends
    return *table;
}

const char *kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a special file";
}

void refuse(const std::string &completed, const std::string &disk, const char *text, int *status) {
    *status = FYR__ERROR;
    setToken("F", completed.c_str());
    setToken("DISK", disk.c_str());
    reportError(" ", text, status);
}

void refuseKind(const std::string &completed, const std::string &disk, mode_t mode, int *status) {
    setToken("KIND", kindOf(mode));
    refuse(completed, disk,
           "Error creating the FITS file ^F: ^DISK is ^KIND, not a regular file, so it is "
           "not replaced.",
           status);
}

// A fresh name beside `disk` for it to be moved to; empty when none can
// be made. The name itself is taken (an empty file) so no one else takes
// it first.
std::string asideName(const std::string &disk) {
    std::string::size_type slash = disk.rfind('/');
    std::string folder = slash == std::string::npos ? "" : disk.substr(0, slash + 1);
    const std::string random(ASIDE_RANDOM_CHARACTERS, 'X');
    for (std::string aside :
         {disk + std::string(ASIDE_MARK) + random, folder + std::string(ASIDE_MARK) + random}) {
        int descriptor = mkstemp(aside.data());
        if (descriptor < 0) continue;
        close(descriptor);
        return aside;
    }
    return "";
}

// Whether the new file of `replaced` is open in this process other than
// through its write lock's descriptor: CFITSIO holds a descriptor of every
// file it has open. When the descriptors cannot be listed it counts as
// open.
bool stillOpen(const Replacement &replaced) {
    int lock = heldDescriptor(replaced.handle);
    DIR *descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr) return true;
    int listing = dirfd(descriptors);
    bool open = false;
    while (const dirent *entry = readdir(descriptors)) {
        char *end = nullptr;
        long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || descriptor == lock || descriptor == listing)
            continue;
        // By the descriptor's name, not the descriptor: other threads open
        // and close theirs meanwhile, and a descriptor is theirs to use.
        struct stat info;
        std::string name = "/proc/self/fd/" + std::string(entry->d_name);
        if (stat(name.c_str(), &info) == 0 && info.st_dev == replaced.device &&
            info.st_ino == replaced.inode) {
            open = true;
            break;
        }
    }
    closedir(descriptors);
    return open;
}

// At the end of the process, a new file still open under its unit is
// flushed and checked as its close would: whole, it needs the old file no
// more.
bool flushedWhole(int unit, const Replacement &replaced) {
    fitsfile *file = unitFile(unit);
    if (file == nullptr || cfitsio::sharedFile(file) != replaced.handle) return false;
    fits_write_errmark();
    bool whole = flushChecked(file) == FYR__FITSOK;
    fits_clear_errmark();
    return whole;
}

void finishAtExit() {
    Replacements &table = replacements();
    std::lock_guard guard(table.mutex);
    for (const auto &[unit, replaced] : table.byUnit)
        if (replaced.owner == getpid() && (!stillOpen(replaced) || flushedWhole(unit, replaced)))
            std::remove(replaced.aside.c_str());
    table.byUnit.clear();
}

bool waitsForItsClose(const Replacements &table, const std::string &aside) {
    for (const auto &[unit, replaced] : table.byUnit)
        if (replaced.owner == getpid() && replaced.aside == aside) return true;
    return false;
}

struct Leftover {
    std::string name;            // within its folder
    struct timespec made {};     // when it was moved aside
    struct timespec modified {}; // when its contents were written
    off_t size = 0;
    bool whole = false;
};

bool later(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Moved aside later, or at once (the clock of the change time is coarse)
// but written later.
bool newer(const Leftover &a, const Leftover &b) {
    if (later(a.made, b.made) || later(b.made, a.made)) return later(a.made, b.made);
    return later(a.modified, b.modified);
}

// Whether `path`, of `size` bytes, is a whole FITS file: every header can
// be read safely (hdu_moves.h), and the file ends where its last HDU ends.
// A new file that a crash cut short, moved aside by a later overwrite, is
// not; nor is a name taken but never moved to (empty).
bool isWholeFitsFile(const std::string &path, off_t size) {
    if (size <= 0 || size % BLOCK_BYTES != 0) return false;
    fitsfile *file = nullptr;
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_open_diskfile(&file, path.c_str(), READONLY, &fstat);
    bool whole = false;
    if (fstat == FYR__FITSOK) {
        int last = hduCount(file);
        whole = unreadableHdu(file) == FYR__FITSOK;
        LONGLONG headStart = 0;
        LONGLONG dataStart = 0;
        LONGLONG dataEnd = 0;
        fits_movabs_hdu(file, last, nullptr, &fstat);
        fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &fstat);
        whole = whole && fstat == FYR__FITSOK && dataEnd == size;
        int closed = FYR__FITSOK;
        fits_close_file(file, &closed);
    }
    fits_clear_errmark();
    return whole;
}

// The old files that overwrites of the file `base` left in `folder`:
// regular files named for it, none that waits for a close of this process.
std::vector<Leftover> leftoversOf(const std::string &folder, const std::string &base) {
    const std::string prefix = base + std::string(ASIDE_MARK);
    std::vector<Leftover> found;
    DIR *entries = opendir(folder.c_str());
    if (entries == nullptr) return found;
    {
        Replacements &table = replacements();
        std::lock_guard guard(table.mutex);
        while (const dirent *entry = readdir(entries)) {
            std::string_view name(entry->d_name);
            if (!name.starts_with(prefix) || name.size() != prefix.size() + ASIDE_RANDOM_CHARACTERS)
                continue;
            std::string path = folder + std::string(name);
            struct stat info;
            if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                waitsForItsClose(table, path))
                continue;
            // A leftover is made by a rename, which sets its change time.
            found.push_back(
                Leftover{std::string(name), info.st_ctim, info.st_mtim, info.st_size, false});
        }
    }
    closedir(entries);
    for (Leftover &leftover : found)
        leftover.whole = isWholeFitsFile(folder + leftover.name, leftover.size);
    return found;
}

void warnOfLeftover(const std::string &disk, const std::string &kept, const char *warningName) {
    env::ErrorMark mark;
    int status = FYR__ERROR;
    setToken("F", disk.c_str());
    setToken("OLD", kept.c_str());
    reportError(warningName,
                "WARNING: An earlier write of ^F did not finish; the file it replaced is kept as "
                "^OLD.",
                &status);
    flushErrors(&status);
}

} // namespace

bool SetAside::take(const std::string &completed, const std::string &disk, int *status) {
    struct stat info;
    if (lstat(disk.c_str(), &info) != 0) return true; // nothing there to replace
    if (!S_ISREG(info.st_mode)) {
        refuseKind(completed, disk, info.st_mode, status);
        return false;
    }
    if (writeLockedElsewhere(disk)) {
        refuse(completed, disk,
               "Error creating the FITS file ^F: another process is writing ^DISK, so it is not "
               "replaced.",
               status);
        return false;
    }
    std::string aside = asideName(disk);
    if (aside.empty()) return true;
    if (std::rename(disk.c_str(), aside.c_str()) != 0) {
        std::remove(aside.c_str());
        return true;
    }
    disk_ = absoluteName(disk);
    aside_ = absoluteName(aside);
    shownAside_ = aside;
    mode_ = info.st_mode & 07777;
    return true;
}

void SetAside::restore() {
    if (!aside_.empty()) std::rename(aside_.c_str(), disk_.c_str());
    aside_.clear();
}

void SetAside::keepUntilClose(int unit, const void *handle) {
    if (aside_.empty()) return;
    chmod(disk_.c_str(), mode_);
    struct stat made {};
    stat(disk_.c_str(), &made);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(finishAtExit); });
    Replacements &table = replacements();
    std::lock_guard guard(table.mutex);
    table.byUnit[unit] =
        Replacement{handle, getpid(), made.st_dev, made.st_ino, disk_, aside_, shownAside_};
    aside_.clear();
}

bool notALinkToNothing(const std::string &completed, const std::string &disk, int *status) {
    struct stat info;
    if (lstat(disk.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || stat(disk.c_str(), &info) == 0)
        return true;
    refuseKind(completed, disk, S_IFLNK, status);
    return false;
}

void finishReplacement(int unit, const void *handle, bool closedWell, int *status) {
    Replacement replaced;
    {
        Replacements &table = replacements();
        std::lock_guard guard(table.mutex);
        auto found = table.byUnit.find(unit);
        if (found == table.byUnit.end() || found->second.handle != handle) return;
        replaced = found->second;
        table.byUnit.erase(found);
    }
    if (closedWell) {
        std::remove(replaced.aside.c_str());
        return;
    }
    *status = FYR__ERROR;
    setToken("OLD", replaced.shownAside.c_str());
    reportError(" ", "The file it replaces is kept as ^OLD.", status);
}

void finishAbandonedReplacements() {
    Replacements &table = replacements();
    std::vector<std::pair<int, Replacement>> waiting;
    {
        std::lock_guard guard(table.mutex);
        for (const auto &[unit, replaced] : table.byUnit)
            if (replaced.owner == getpid()) waiting.emplace_back(unit, replaced);
    }
    // Looked at without the table's lock, so that opens and closes of
    // other threads do not wait for the listing of descriptors.
    for (const auto &[unit, replaced] : waiting) {
        if (stillOpen(replaced)) continue;
        std::lock_guard guard(table.mutex);
        auto found = table.byUnit.find(unit);
        if (found == table.byUnit.end() || found->second.aside != replaced.aside) continue;
        std::remove(replaced.aside.c_str());
        table.byUnit.erase(found);
    }
}

void boundLeftovers(const std::string &disk, const char *warningName) {
    const std::string whole = absoluteName(disk);
    const std::string::size_type slash = whole.rfind('/');
    const std::string folder = whole.substr(0, slash + 1);
    const std::string base = whole.substr(slash + 1);
    std::vector<Leftover> found = leftoversOf(folder, base);
    const Leftover *kept = nullptr;
    for (const Leftover &leftover : found)
        if (leftover.whole && (kept == nullptr || newer(leftover, *kept))) kept = &leftover;
    for (const Leftover &leftover : found)
        if (&leftover != kept) std::remove((folder + leftover.name).c_str());
    if (kept != nullptr) warnOfLeftover(disk, disk + kept->name.substr(base.size()), warningName);
}

} // namespace fyr
