/* The services still work from an atexit handler, which runs after the
 * main thread's own per-thread state is gone: the handler closes a file
 * (whose header was damaged, so the close fails and reports), makes and
 * annuls a report with a token and ends an object context. Under the
 * sanitizers a use of freed per-thread state fails this program. */
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <stdio.h>
#include <stdlib.h>

static fitsfile *left_open = NULL;

static void close_on_exit(void) {
    int status = 0;
    fyrClose(&left_open, &status);
    setToken("WHEN", "at exit");
    reportError(" ", "Reported ^WHEN.", &status);
    if (pendingErrorCount() < 1) {
        fprintf(stderr, "exit_handler: the report made at exit is not pending\n");
        _Exit(1);
    }
    annulErrors(&status);
    kelBegin(&status);
    kelFitsChan(NULL, NULL, " ", &status);
    kelEnd(&status);
    if (status != 0) {
        fprintf(stderr, "exit_handler: status %d at exit\n", status);
        _Exit(1);
    }
}

int main(void) {
    int status = 0;
    fyrNew("exit_handler", 0, 1, &left_open, &status);
    if (status != 0) return 1;
    atexit(close_on_exit);
    return 0;
}
