// fyrVersion: the version of the library that a program runs with.
//
// Returned: the version as "MAJOR.MINOR.PATCH", a static string; compare it
// with FYR_VERSION_STRING, the version of the headers a program was built
// with.
#include <fyr.h>

extern "C" const char *fyrVersion(void) {
    return FYR_VERSION_STRING;
}
