// Path completion; see path_completion.h.
//
// The root name comes from CFITSIO's own parser, so that whatever CFITSIO
// reads as the extended-syntax suffix ([2], [events][col x], +1 ...) stays
// behind the added extension. Only the file name part of the root counts:
// a "." in a directory name (/data/run.1/m31) is no extension. A root
// name of "-" is CFITSIO's standard input or output, no file name: it
// stays as it is ("-", "-[1]").
#include "path_completion.h"

#include <fyrenv/errors.h>

#include <fitsio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace fyr {

namespace {

constexpr std::string_view DEFAULT_EXTENSION = ".fit";

bool hasExtension(std::string_view root) {
    int slash = lastOccurrence(root.data(), static_cast<int>(root.size()), '/');
    return root.substr(slash).find('.') != std::string_view::npos;
}

bool refuseLongPath(const char *routine, std::size_t length, int *status) {
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setTokenInt("N", static_cast<int>(length));
    setTokenInt("MAX", FYR__MXPTH);
    reportError(" ",
                "^ROUTINE: The FITS file name supplied would have ^N characters; at most ^MAX "
                "are allowed.",
                status);
    return false;
}

bool isRegularFile(const std::string &name) {
    struct stat facts {};
    return stat(name.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool exists(const std::string &name) {
    struct stat facts {};
    return stat(name.c_str(), &facts) == 0;
}

// Whether the root name is a file of its own and its completed name is
// none: a local file ("rawdata", "./rawdata", "file://rawdata") without a
// "rawdata.fit", nor the compressed forms of it that CFITSIO would open
// for that name.
bool namesAFileWithoutType(std::string_view rootName) {
    constexpr std::string_view LOCAL = "file://";
    std::string local(rootName.substr(0, LOCAL.size()) == LOCAL ? rootName.substr(LOCAL.size())
                                                                : rootName);
    if (local.find("://") != std::string::npos || !isRegularFile(local)) return false;
    std::string completed = local + std::string(DEFAULT_EXTENSION);
    for (const char *compressed : {"", ".gz", ".Z", ".z", ".zip"})
        if (exists(completed + compressed)) return false;
    return true;
}

} // namespace

bool completePath(const CharArg &path, const char *routine, PathText &file, int &length, int &fstat,
                  int *status, bool opening) {
    std::string used = path.usedString();
    char root[FLEN_FILENAME] = "";
    if (used.size() < FLEN_FILENAME) fits_parse_rootname(used.data(), root, &fstat);
    std::string_view rootName(root, static_cast<std::size_t>(usedLength(root, std::strlen(root))));

    if (fstat != 0 || rootName.empty() || rootName == "-" || hasExtension(rootName) ||
        used.compare(0, rootName.size(), rootName) != 0 ||
        (opening && namesAFileWithoutType(rootName))) {
        if (used.size() > static_cast<std::size_t>(FYR__MXPTH))
            return refuseLongPath(routine, used.size(), status);
        file.assign(used);
        length = static_cast<int>(used.size());
        return true;
    }

    std::string_view extra = std::string_view(used).substr(rootName.size());
    std::size_t completed = rootName.size() + DEFAULT_EXTENSION.size() + extra.size();
    if (completed > static_cast<std::size_t>(FYR__MXPTH))
        return refuseLongPath(routine, completed, status);
    length = 0;
    file.clear();
    file.append(rootName, length);
    file.append(DEFAULT_EXTENSION, length);
    file.append(extra, length);
    return true;
}

std::string absoluteName(const std::string &name) {
    if (name.empty() || name.front() == '/') return name;
    char *current = getcwd(nullptr, 0); // of the length it needs
    if (current == nullptr) return name;
    std::string folder(current);
    std::free(current);
    return folder + (folder.ends_with('/') ? "" : "/") + name;
}

} // namespace fyr
