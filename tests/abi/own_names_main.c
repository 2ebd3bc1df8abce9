/* Links with own_names.c, whose reportError, getUnit and toUpper are the
 * application's: fyr's reports must still arrive, fyr's and the services'
 * functions reached by their contract names must be ours, and the
 * application's functions must be called only by the application. */
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/string_helpers.h>
#include <fyrenv/units.h>

#include <stdio.h>
#include <string.h>

int ownCalls(void);
void useOwnFunctions(void);

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "own_names: %s\n", what);
        ++failures;
    }
}

int main(void) {
    int status = 0, blockf = 0, unit = 0;
    fitsfile *fptr = NULL;
    char text[4] = "abc";

    fyrOpen("no-such-file", "READ", &fptr, &blockf, &status);
    check(status == FYR__ERROR, "fyrOpen of a missing file did not fail");
    check(pendingErrorCount() > 0, "fyrOpen's reports did not arrive");
    check(strstr(pendingErrorText(0), "no-such-file") != NULL, "the first report names no file");
    annulErrors(&status);

    getUnit(&unit, &status);
    check(status == 0 && unit > 0, "getUnit gave no unit");
    releaseUnit(unit, &status);
    toUpper(text, 3);
    check(strcmp(text, "ABC") == 0, "toUpper did not fold the text");

    check(ownCalls() == 0, "fyr called one of the application's functions");
    useOwnFunctions();
    check(ownCalls() == 3, "the application's functions are not its own");
    return failures == 0 ? 0 : 1;
}
