/* Links fyr::fyr from a build that took fyr in as a subproject: creates a
 * file, closes it and checks the run-time version against the headers. */
#define FYRENV_SHORT_NAMES
#include <fyr.h>
#include <fyrenv/errors.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    int status = 0;
    fitsfile *fptr = NULL;
    if (strcmp(fyrVersion(), FYR_VERSION_STRING) != 0) {
        fprintf(stderr, "consumer: library %s, headers %s\n", fyrVersion(), FYR_VERSION_STRING);
        return 1;
    }
    fyrNew("consumer", 0, 1, &fptr, &status);
    fyrClose(&fptr, &status);
    if (status != 0) {
        flushErrors(&status);
        return 1;
    }
    return 0;
}
