// Fortran-callable entry points of the error and message service: what a
// Fortran application needs to show, discard and inspect pending reports.
//
//   CALL FLUSHERRORS( STATUS )      show pending reports, STATUS = 0
//   CALL ANNULERRORS( STATUS )      discard them, STATUS = 0
//   CALL MARKERRORS                 start a new mark
//   CALL RELEASEERRORS              end it
//   N = PENDINGERRORCOUNT()         INTEGER function: reports pending
//   CALL PENDINGERRORTEXT( I, TEXT )  text of report I (from 1), blank padded
//   CALL SETMESSAGEFILTER( LEVEL, STATUS )  1 quiet, 2 normal, 3 verbose
#include "support/fortran_length.h"
#include <fyrenv/errors.h>

#include <cstring>

extern "C" {

void flusherrors_(int *status) {
    flushErrors(status);
}
void annulerrors_(int *status) {
    annulErrors(status);
}
void markerrors_() {
    markErrors();
}
void releaseerrors_() {
    releaseErrors();
}
int pendingerrorcount_() {
    return pendingErrorCount();
}
void setmessagefilter_(const int *level, int *status) {
    setMessageFilter(*level, status);
}

void pendingerrortext_(const int *index, char *text, env::FortranLength length) {
    const char *report = pendingErrorText(*index - 1);
    std::size_t count = std::strlen(report);
    if (count > length) count = length;
    std::memcpy(text, report, count);
    std::memset(text + count, ' ', length - count);
}

} // extern "C"
