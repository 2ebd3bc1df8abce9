// The old file of an overwrite; see replaced_file.h.
#include "replaced_file.h"

#include "write_lock.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace fyr {

namespace {

struct Replacement {
    const void *handle;
    std::string disk;
    std::string aside;
    mode_t mode;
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

// A fresh name beside `disk` for it to be moved to; empty when none can
// be made. The name itself is taken (an empty file) so no one else takes
// it first.
std::string asideName(const std::string &disk) {
    std::string::size_type slash = disk.rfind('/');
    std::string folder = slash == std::string::npos ? "" : disk.substr(0, slash + 1);
    for (std::string aside : {disk + ".fyr-old-XXXXXX", folder + ".fyr-old-XXXXXX"}) {
        int descriptor = mkstemp(aside.data());
        if (descriptor < 0) continue;
        close(descriptor);
        return aside;
    }
    return "";
}

} // namespace

bool SetAside::take(const std::string &completed, const std::string &disk, int *status) {
    struct stat info;
    if (lstat(disk.c_str(), &info) != 0) return true; // nothing there to replace
    if (!S_ISREG(info.st_mode)) {
        setToken("KIND", kindOf(info.st_mode));
        refuse(completed, disk,
               "Error creating the FITS file ^F: ^DISK is ^KIND, not a regular file, so it is "
               "not replaced.",
               status);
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
    disk_ = disk;
    aside_ = aside;
    mode_ = info.st_mode & 07777;
    return true;
}

void SetAside::restore() {
    if (!aside_.empty()) std::rename(aside_.c_str(), disk_.c_str());
    aside_.clear();
}

void SetAside::keepUntilClose(int unit, const void *handle) {
    if (aside_.empty()) return;
    Replacements &table = replacements();
    std::lock_guard guard(table.mutex);
    table.byUnit[unit] = Replacement{handle, disk_, aside_, mode_};
    aside_.clear();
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
    chmod(replaced.disk.c_str(), replaced.mode);
    if (closedWell) {
        std::remove(replaced.aside.c_str());
        return;
    }
    *status = FYR__ERROR;
    setToken("OLD", replaced.aside.c_str());
    reportError(" ", "The file it replaces is kept as ^OLD.", status);
}

} // namespace fyr
