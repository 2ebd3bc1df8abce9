// fyr_fioer: turns a failed CFITSIO call into a chain of error reports.
//
// Given:
//   fstat   int        FITSIO status of the failed call (expected positive)
//   param   character  error name of the first report (usually blank)
//   routin  character  CFITSIO routine that failed ("FTOPEN"), or blank
//   messge  character  what the caller was doing; may use tokens the caller
//                      set just before the call
// Given and returned:
//   status  int        not tested on entry; always FYR__ERROR on return
//                      (statuses as fyrFioer, fyr.h)
//
// Reports, in order: the caller's message ("^ROUTINE: ^MESSG   Error was: ",
// or "^MESSG   Error was:" without a routine), then one "FITSIO_ERR" report
// per message on CFITSIO's stack, oldest first, or, with the stack empty,
// one describing the status code: CFITSIO's text for it, or "Error number
// ^FSTAT.  See the FITSIO User's Guide (VEM/16) for details." for a code
// that CFITSIO does not describe (its text is blank or "unknown error
// status"). When the stack's messages cannot be known to be the call's own
// (note 4), the description of the code instead, followed by "CFITSIO's
// messages are left out: another call was inside CFITSIO at the same
// time." (also FITSIO_ERR).
//
// Notes:
// 1. The caller's message is expanded inside an error context, so it is
//    expanded (and cut to 80 characters) even when status was set on entry.
// 2. The stack is drained completely: messages left by an earlier failure
//    that nobody reported come out here too, after the caller's report.
// 3. A non-positive fstat is a programming error, reported as such alone.
// 4. CFITSIO's stack is one for the process. Its messages are the call's
//    own when no other routine was inside CFITSIO while the calling
//    routine ran (cfitsio_messages.h); otherwise they may be another
//    thread's, naming its file, and are drained without being reported.
//    The description always comes from the call's own fstat.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "scoped.h"
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <vector>

namespace {

using fyr::Card;
using fyr::CharArg;

void reportCallersMessage(const CharArg &param, const CharArg &routin, const CharArg &messge,
                          int *status) {
    Card buffer;
    int length = 0;
    {
        env::ErrorContext context(status);
        std::string text(messge.whole());
        loadMessage(" ", text.c_str(), buffer.data(), Card::size, &length, status);
    }
    setToken("MESSG", std::string(buffer.first(length)).c_str());
    *status = FYR__ERROR;
    std::string name = param.usedString();
    if (!routin.isBlank()) {
        setToken("ROUTINE", routin.usedString().c_str());
        reportError(name.c_str(), "^ROUTINE: ^MESSG   Error was: ", status);
    } else {
        reportError(name.c_str(), "^MESSG   Error was:", status);
    }
}

// Every message on CFITSIO's stack, oldest first; the stack is left empty.
std::vector<Card> drainedMessages() {
    std::vector<Card> messages;
    for (;;) {
        Card message;
        fits_read_errmsg(message.data());
        message.padFromTerminator();
        if (message.isBlank()) return messages;
        messages.push_back(message);
    }
}

// What CFITSIO's description gives for a code it does not know: no
// description at all, so the code's number is reported instead.
constexpr std::string_view UNDESCRIBED = "unknown error status";

void reportStatusCode(int fstat, int *status) {
    Card description;
    fits_get_errstatus(fstat, description.data());
    description.padFromTerminator();
    if (!description.isBlank() && description.used() != UNDESCRIBED) {
        reportError("FITSIO_ERR", description.c_str(), status);
    } else {
        setTokenInt("FSTAT", fstat);
        reportError("FITSIO_ERR",
                    "Error number ^FSTAT.  See the FITSIO User's Guide (VEM/16) for details.",
                    status);
    }
}

} // namespace

extern "C" void fyr_fioer_(const int *fstat, const char *param, const char *routin,
                           const char *messge, int *status, fyr::FortranLength paramLength,
                           fyr::FortranLength routinLength, fyr::FortranLength messgeLength) {
    env::atBoundary("FYR_FIOER", status, [&] {
        if (*fstat <= 0) {
            *status = FYR__ERROR;
            reportError("FYR_FIOER", "FYR_FIOER: No FITSIO error to report (programming error).",
                        status);
            return;
        }
        reportCallersMessage(CharArg(param, paramLength), CharArg(routin, routinLength),
                             CharArg(messge, messgeLength), status);
        // Drained first, then judged: a routine that enters meanwhile
        // makes them not the call's own (note 4).
        const std::vector<Card> messages = drainedMessages();
        if (!fyr::cfitsioMessagesAreOwn()) {
            reportStatusCode(*fstat, status);
            reportError("FITSIO_ERR",
                        "CFITSIO's messages are left out: another call was inside CFITSIO at the "
                        "same time.",
                        status);
        } else if (messages.empty()) {
            reportStatusCode(*fstat, status);
        } else {
            for (const Card &message : messages)
                reportError("FITSIO_ERR", message.c_str(), status);
        }
    });
}
