/*
 * An application that takes its file through a parameter, for the tests
 * that drive it as a user would (prompt_session.py):
 *
 *   prompted_files assoc MODE [DEFAULT] [NAME=value ...]
 *       fyrAssoc on parameter IN ("Input FITS file") with MODE
 *   prompted_files creat OVRWRT [DEFAULT] [NAME=value ...]
 *       fyrCreat on parameter OUT ("Output FITS file"), OVRWRT 0 or 1
 *
 * Afterwards it prints on standard output
 *   result: status=<status> file=<name of the open file, or none> pending=<count>
 * and one line "pending: <text>" for each report left pending, closes the
 * file and exits 0 on success, 1 otherwise.
 */
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include <stdio.h>
#include <string.h>

static int usage(void) {
    fputs("usage: prompted_files assoc MODE|creat OVRWRT [DEFAULT] [NAME=value ...]\n", stderr);
    return 2;
}

int main(int argc, char **argv) {
    int status = 0;
    int blockf = 0;
    int i;
    int assoc;
    const char *param;
    const char *defaultValue = NULL;
    fitsfile *fptr = NULL;
    char name[FLEN_FILENAME] = "none";

    if (argc < 3) return usage();
    assoc = strcmp(argv[1], "assoc") == 0;
    if (!assoc && strcmp(argv[1], "creat") != 0) return usage();
    if (argc > 3 && !isParameterWord(argv[3])) defaultValue = argv[3];
    param = assoc ? "IN" : "OUT";

    setParameterArguments(argc, (const char *const *)argv, &status);
    declareParameter(param, assoc ? "Input FITS file" : "Output FITS file", defaultValue, &status);
    if (assoc) {
        fyrAssoc(param, argv[2], &fptr, &blockf, &status);
    } else {
        fyrCreat(param, 1, strcmp(argv[2], "1") == 0, &fptr, &status);
    }

    if (fptr != NULL) {
        int fstat = 0;
        fits_file_name(fptr, name, &fstat);
    }
    printf("result: status=%d file=%s pending=%d\n", status, name, pendingErrorCount());
    for (i = 0; i < pendingErrorCount(); ++i)
        printf("pending: %s\n", pendingErrorText(i));
    fflush(stdout);
    fyrClose(&fptr, &status);
    return status == 0 ? 0 : 1;
}
