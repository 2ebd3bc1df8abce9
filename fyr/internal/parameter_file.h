// The loop that fyr_assoc and fyr_creat share: a file name from the
// parameter service, an attempt to open or create the file, and on failure
// the reports shown and the user asked again, until a file is open or the
// user answers null or aborts.
#ifndef FYR_PARAMETER_FILE_H
#define FYR_PARAMETER_FILE_H

#include "text.h"

#include <functional>

namespace fyr {

// Opens or creates the file `name` (a whole 255-character buffer), leaving
// its unit in *funit, or FYR__NOLUN and a non-zero status on failure, and
// doing nothing while the status is set.
using FileAttempt = std::function<void(const PathText &name, int *funit, int *status)>;

// Runs the loop for the parameter `param`. `abortText` is the routine's
// report after an abort answer (with token PARAM).
//
// After a null or abort answer the parameter service's reports are annulled
// and one report is left: "Null FITS file specified for the '%^PARAM'
// parameter." or `abortText`, with PARAM__NULL or PARAM__ABORT.
//
// The loop never runs on without a user: a failed attempt is shown and
// asked again only when the service can prompt (standard input is a
// terminal); otherwise the loop ends with that attempt's status and its
// reports still pending, for the caller to show. When the service cannot
// obtain a value at all (no terminal to prompt on, an invalid or unknown
// name, an unforeseen failure), or cannot cancel the parameter, the loop
// ends with the service's status and reports, the reports of earlier
// attempts already shown. A value too long for the buffer counts as a
// failed attempt.
void fileThroughParameter(const CharArg &param, const FileAttempt &attempt, const char *abortText,
                          int *funit, int *status);

} // namespace fyr

#endif
