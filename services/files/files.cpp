// The platform's file-existence inquiry; see files.h.
#include <fyrenv/files.h>

#include <sys/stat.h>

extern "C" int fileExists(const char *name) {
    struct stat info;
    return stat(name, &info) == 0 ? 1 : 0;
}
