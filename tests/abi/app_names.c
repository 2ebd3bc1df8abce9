/* A C application that includes every installed header and keeps a
 * variable of its own called usedLength, and functions toUpper and getUnit
 * with other signatures: a header that renamed them would clash with the
 * services' own declarations (or rename them silently). */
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

#include <stdio.h>

int usedLength = 7;

static double toUpper(double x) {
    return x + 1;
}

static int getUnit(void) {
    return 42;
}

int main(void) {
    char text[] = "ab  ";
    int failures = 0;
    usedLength = fyrenv_usedLength(text, 4);
    if (usedLength != 2 || toUpper(1.0) != 2.0 || getUnit() != 42) {
        fprintf(stderr, "app_names_c: the application's own names were not its own\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
