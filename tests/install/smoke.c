/* Built against an installed fyr: creates DIR/smoke.fit, closes it, opens
 * it again read-only and checks its primary header through CFITSIO.
 * Exits 0 on success. Every installed header is included, so that each is
 * proved self-contained and clean C99. */
#define FYRENV_SHORT_NAMES
#include <fyr.h>
#include <fyrenv/bridge.h>
#include <fyrenv/errors.h>
#include <fyrenv/files.h>
#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>
#include <fyrenv/string_helpers.h>
#include <fyrenv/units.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    char path[1024];
    fitsfile *fptr = NULL;
    int blockf = 0;
    int status = 0;
    int fstat = 0;
    int naxis = -1;

    if (argc != 2) return 2;
    snprintf(path, sizeof path, "%s/smoke", argv[1]);

    fyrNew(path, 1, 1, &fptr, &status);
    fyrClose(&fptr, &status);
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    if (status != 0 || fptr == NULL) {
        flushErrors(&status);
        return 1;
    }
    fits_read_key(fptr, TINT, "NAXIS", &naxis, NULL, &fstat);
    fyrClose(&fptr, &status);
    if (status != 0 || fstat != 0 || naxis != 0 || fptr != NULL || pendingErrorCount() != 0) {
        fprintf(stderr, "status %d, fstat %d, NAXIS %d\n", status, fstat, naxis);
        return 1;
    }
    return 0;
}
