/*
 * Error and message service.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Error reports stay pending, in the order made, until they are flushed
 * (shown on the error stream) or annulled (discarded). Marks and contexts
 * nest: annulErrors and flushErrors touch only the reports made since the
 * innermost mark or context began.
 *
 * Texts may refer to message tokens as ^NAME (or %^NAME, shown the same).
 * A token is set just before the call whose text uses it; every call that
 * expands a text (reportError, loadMessage, outputMessage, outputMessageIf)
 * clears all tokens afterwards. A reference to a token that is not set is
 * left in the text as it stands. Trailing blanks of reports, messages and
 * token values are dropped.
 *
 * Messages go to the output stream. outputMessageIf passes them through the
 * message filter: 1 quiet, 2 normal (the default), 3 verbose; a message of
 * level L is shown when L <= the filter level.
 *
 * Output goes through one seam: by default errors to standard error and
 * messages to standard output, or to a sink set with setOutputSink.
 *
 * Threads: see Threads in fyr.h. Of this service in particular: one
 * thread's annulErrors or flushErrors never touches another's reports, and
 * what a thread leaves pending when it ends is discarded with it. Lines
 * are written one at a time, so each comes out whole and a sink is never
 * called by two threads at once (a sink must not itself show messages
 * through this service).
 *
 * Failures: no call throws or aborts. A call with a status that runs out
 * of memory reports "<routine>: ran out of memory." and sets *status to
 * ERR__GENERAL (unless it is set already). A call without a status
 * (setToken, setTokenInt, markErrors, ...) cannot say so itself: its
 * failure is kept, without memory, and reported by the calling thread's
 * next call that takes a status, which also sets that status; a token
 * that could not be set is left unset. A report that cannot be stored
 * itself is counted, and the count ("N error reports could not be kept:
 * memory ran out.") becomes a report, or is shown by flushErrors, as soon
 * as memory allows. Marks and contexts need no memory: up to 256 nest
 * apart, deeper ones share the 256th; a deeper context is reported as
 * "beginErrorContext: marks and contexts are nested too deeply.", and the
 * status is then not set aside.
 */
#ifndef FYR_SERVICES_ERRORS_H
#define FYR_SERVICES_ERRORS_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The environment's general error status. */
#define ERR__GENERAL 148013867

/* reportError: makes a pending report.
 *
 * Given:
 *   name    the error name (blank for most reports)
 *   text    the text, its tokens expanded (then cleared)
 * Given and returned:
 *   status  the report's status: a caller sets it first; 0 becomes
 *           ERR__GENERAL. Not tested on entry.
 * Notes:
 *   1. A report that cannot be stored is counted instead (see Failures);
 *      the status is set either way.
 */
void fyrenv_reportError(const char *name, const char *text, int *status);

/* markErrors, releaseErrors: start and end a mark.
 *
 * Notes:
 *   1. releaseErrors keeps the mark's reports pending in the enclosing
 *      level. Neither allocates or can fail.
 */
void fyrenv_markErrors(void);
void fyrenv_releaseErrors(void);

/* beginErrorContext, endErrorContext: start and end an error context.
 *
 * Given and returned:
 *   status  beginErrorContext sets it aside and to 0; endErrorContext makes
 *           it the status set aside when that was non-zero, otherwise
 *           leaves the status set inside. Not tested on entry.
 * Reports:
 *   "beginErrorContext: marks and contexts are nested too deeply." (see
 *     Failures)
 * Notes:
 *   1. The reports made inside stay pending when the context ends.
 */
void fyrenv_beginErrorContext(int *status);
void fyrenv_endErrorContext(int *status);

/* annulErrors, flushErrors: discard, or show, the reports of the innermost
 * level.
 *
 * Returned:
 *   status  0; ERR__GENERAL after a flush that could not show them all.
 *           Not tested on entry.
 * Reports:
 *   flushErrors: the report of what stopped the showing; the reports not
 *   shown stay pending behind it.
 * Notes:
 *   1. flushErrors writes each report to the error stream as "! TEXT",
 *      then, when reports were lost, "! N error reports could not be kept:
 *      memory ran out.". What has been shown goes, even when showing the
 *      rest fails.
 */
void fyrenv_annulErrors(int *status);
void fyrenv_flushErrors(int *status);

/* setToken, setTokenInt: set a message token.
 *
 * Given:
 *   token   the token's name, referred to in texts as ^NAME
 *   text    (setToken) its value; trailing blanks dropped
 *   value   (setTokenInt) its value, in decimal
 * Notes:
 *   1. A token that cannot be kept (memory ran out) is left unset, and the
 *      failure is reported by the thread's next call that takes a status.
 */
void fyrenv_setToken(const char *token, const char *text);
void fyrenv_setTokenInt(const char *token, int value);

/* loadMessage: expands a text into a buffer.
 *
 * Given:
 *   name         the message name (not used in the text)
 *   text         the text, its tokens expanded
 *   bufferLength the size of `buffer`
 * Returned:
 *   buffer       the expansion, blank padded and cut to bufferLength
 *   length       the characters written
 * Given and returned:
 *   status       inherited status; while it is set nothing is written, but
 *                the tokens are still cleared
 */
void fyrenv_loadMessage(const char *name, const char *text, char *buffer, int bufferLength,
                        int *length, int *status);

/* outputMessage, outputMessageIf, outputBlank: show a message.
 *
 * Given:
 *   level   (outputMessageIf) 1 quiet, 2 normal, 3 verbose: the message is
 *           shown when level <= the filter level
 *   name    the message name
 *   text    the text, its tokens expanded (then cleared)
 * Given and returned:
 *   status  inherited status; nothing is shown while it is set, but the
 *           tokens are still cleared
 * Notes:
 *   1. outputBlank shows an empty line.
 */
void fyrenv_outputMessage(const char *name, const char *text, int *status);
void fyrenv_outputMessageIf(int level, const char *name, const char *text, int *status);
void fyrenv_outputBlank(int *status);

/* outputTexts: shows a run of fixed-width texts, one line each, for
 * listings.
 *
 * Given:
 *   texts   `count` texts of `length` characters each, end to end; a text
 *           ends at its first NUL or after `length` characters, trailing
 *           blanks dropped, control characters shown as \xNN, and no token
 *           is expanded
 *   count   the number of texts; 0 or less shows nothing
 *   length  the length of each
 * Given and returned:
 *   status  inherited status; nothing is shown while it is set
 * Notes:
 *   1. The lines are shown unconditionally (no filter), together, in one
 *      write, with no other thread's line between them.
 */
void fyrenv_outputTexts(const char *texts, int count, int length, int *status);

/* setMessageFilter, messageFilter: set and get the message filter level.
 *
 * Given:
 *   level   1 to 3
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   (messageFilter) the level; cannot fail
 * Reports:
 *   "Message filter level ^LEVEL is not 1 (quiet), 2 (normal) or 3
 *     (verbose)." (the level is not changed)
 */
void fyrenv_setMessageFilter(int level, int *status);
int fyrenv_messageFilter(void);

/* pendingErrorCount, pendingErrorName, pendingErrorText,
 * pendingErrorStatus: what the service holds for the calling thread.
 *
 * Given:
 *   index   a pending report of any level, oldest first, from 0
 * Returned (function value):
 *   the number of pending reports; the report's name, text (strings valid
 *   until the thread's next call that changes its pending reports) or
 *   status; "", "" and 0 for an index out of range. These never allocate
 *   or fail.
 */
int fyrenv_pendingErrorCount(void);
const char *fyrenv_pendingErrorName(int index);
const char *fyrenv_pendingErrorText(int index);
int fyrenv_pendingErrorStatus(int index);

/* setOutputSink: the output seam.
 *
 * Given:
 *   sink    called as sink(stream, line, context) for each line: `stream`
 *           OUTPUT_MESSAGES or OUTPUT_ERRORS, `line` one line without its
 *           newline, each control character in it (codes 0-31 and 127, from
 *           a damaged file or a CFITSIO message) shown as \xNN, so that one
 *           report or message is always one line. Null restores the
 *           standard streams.
 *   context passed to every call of `sink`
 * Notes:
 *   1. On the standard streams, standard output is flushed before each
 *      line to standard error, not after each message.
 */
#define OUTPUT_MESSAGES 1
#define OUTPUT_ERRORS 2
typedef void (*OutputSink)(int stream, const char *line, void *context);
void fyrenv_setOutputSink(OutputSink sink, void *context);

#ifdef __cplusplus
}
#endif
#endif
