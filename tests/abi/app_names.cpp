// A C++ application that includes every installed header and then uses its
// own class with methods getUnit and toUpper, defined in a file that
// includes none: a header that renamed the calls here would leave them
// unresolved at link time. It reaches the services by their real names.
#include <fyr.h>
#include <fyrenv/bridge.h>
#include <fyrenv/errors.h>
#include <fyrenv/files.h>
#include <fyrenv/history.h>
#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>
#include <fyrenv/params.h>
#include <fyrenv/string_helpers.h>
#include <fyrenv/units.h>
#include <fyrenv/vox.h>

#include "app_tape.h"

#include <cstdio>

int main() {
    Tape tape("m31");
    int failures = 0;
    if (tape.getUnit() != 3 || tape.toUpper() != "M31") {
        std::fprintf(stderr, "app_names: the application's own methods were not called\n");
        ++failures;
    }
    char text[] = "m31  ";
    fyrenv_toUpper(text, 5);
    int status = 0;
    int unit = 0;
    fyrenv_getUnit(&unit, &status);
    fyrenv_releaseUnit(unit, &status);
    if (fyrenv_usedLength(text, 5) != 3 || text[0] != 'M' || status != 0) {
        std::fprintf(stderr, "app_names: the services' functions by their real names failed\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
