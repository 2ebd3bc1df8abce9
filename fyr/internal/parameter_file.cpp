// The loop of fyr_assoc and fyr_creat; see parameter_file.h.
#include "parameter_file.h"

#include "fyr_routines.h"
#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include <string>

namespace fyr {

namespace {

bool isNullOrAbort(int status) {
    return status == PARAM__NULL || status == PARAM__ABORT;
}

// Whether a failed request for a value ends the loop: only a value that
// did not fit is worth asking again for; after any other failure the
// service would fail again without asking anyone.
bool requestEndsLoop(int status) {
    return status != 0 && !isNullOrAbort(status) && status != PARAM__TOOLONG;
}

} // namespace

void fileThroughParameter(const CharArg &param, const FileAttempt &attempt, const char *abortText,
                          int *funit, int *status) {
    // The service ignores the name's trailing blanks.
    const std::string name(param.whole());
    PathText value;
    for (;;) {
        value.clear();
        getParameterString(name.c_str(), value.data(), value.size, status);
        if (requestEndsLoop(*status)) return;
        attempt(value, funit, status);
        if (*status == 0) return;
        if (isNullOrAbort(*status)) break;
        // Asking again would need a prompt that no one can answer: the
        // attempt's own reports and status are the routine's.
        if (parameterCanPrompt() == 0) return;
        flushErrors(status);
        cancelParameter(name.c_str(), status);
        if (*status != 0) return;
    }

    // Only the routine's own report stays, under the service's status,
    // which the caller can test.
    const int answer = *status;
    annulErrors(status);
    *status = answer;
    setToken("PARAM", name.c_str());
    reportError(" ",
                answer == PARAM__ABORT ? abortText
                                       : "Null FITS file specified for the '%^PARAM' parameter.",
                status);
    fyr_close_(funit, status);
}

} // namespace fyr
