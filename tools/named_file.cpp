// The kind of a named file; see named_file.h.
#include "named_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace tools {

bool openableName(const char *tool, const char *name) {
    struct stat facts {};
    if (stat(name, &facts) != 0 || S_ISREG(facts.st_mode)) return true;
    // "m31" may be a folder beside the file "m31.fit" that the name means.
    struct stat completed {};
    if (stat((std::string(name) + ".fit").c_str(), &completed) == 0) return true;
    std::fprintf(stderr, "%s: %s is %s.\n", tool, name,
                 S_ISDIR(facts.st_mode) ? "a directory" : "not a regular file");
    return false;
}

} // namespace tools
