/*
 * Error and message service.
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
 * Threads: any thread may call, at any time. Each thread has its own
 * pending reports, marks, contexts and tokens: a report stays with the
 * thread that made it, and one thread's annulErrors or flushErrors never
 * touches another's reports; what a thread leaves pending when it ends is
 * discarded with it. The message filter and the output seam are
 * shared by all threads; lines are written one at a time, so each comes
 * out whole and a sink is never called by two threads at once (a sink must
 * not itself show messages through this service).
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
 * apart, deeper ones share the 256th (a deeper context is reported).
 */
#ifndef FYR_SERVICES_ERRORS_H
#define FYR_SERVICES_ERRORS_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The environment's general error status. */
#define ERR__GENERAL 148013867

/* Makes a pending report of `text`, its tokens expanded, under the error
 * name `name` (blank for most reports) with the status *status. A caller
 * sets *status first; when it is 0 it is set to ERR__GENERAL. A report
 * that cannot be stored is counted instead (see Failures above); the
 * status is set either way. */
void fyrenv_reportError(const char *name, const char *text, int *status);

/* Starts a new mark; releaseErrors ends it, keeping its reports pending in
 * the enclosing level. Neither allocates or can fail. */
void fyrenv_markErrors(void);
void fyrenv_releaseErrors(void);

/* Sets *status aside and to 0 and starts a new level. endErrorContext ends
 * it: the reports made inside stay pending, and *status becomes the status
 * set aside when that was non-zero, otherwise the status set inside. */
void fyrenv_beginErrorContext(int *status);
void fyrenv_endErrorContext(int *status);

/* Discards, or shows, the reports of the innermost level; *status becomes
 * 0. A flush that cannot show them all leaves the rest pending, reports
 * that and returns ERR__GENERAL. */
void fyrenv_annulErrors(int *status);
void fyrenv_flushErrors(int *status);

/* Message tokens. setToken drops trailing blanks of `text`. A token that
 * cannot be kept (memory ran out) is left unset, and the failure is
 * reported by the thread's next call that takes a status. */
void fyrenv_setToken(const char *token, const char *text);
void fyrenv_setTokenInt(const char *token, int value);

/* Expands `text` into `buffer` (blank padded, cut to `bufferLength`) and
 * sets *length to the characters written. Does nothing while *status is
 * set, but still clears the tokens. */
void fyrenv_loadMessage(const char *name, const char *text, char *buffer, int bufferLength,
                        int *length, int *status);

/* Shows the expanded text; outputMessageIf only when the filter admits
 * `level`. outputBlank shows an empty line. Nothing while *status is set. */
void fyrenv_outputMessage(const char *name, const char *text, int *status);
void fyrenv_outputMessageIf(int level, const char *name, const char *text, int *status);
void fyrenv_outputBlank(int *status);

/* Outputs `count` texts of `length` characters each, end to end in
 * `texts`, one line each, unconditionally: a text ends at its first NUL or
 * after `length` characters, trailing blanks dropped, control characters
 * shown as \xNN, and no token is expanded. The lines go out together, in
 * one write, with no other thread's line between them: for listings. */
void outputTexts(const char *texts, int count, int length, int *status);

/* The message filter level, 1 to 3. Another value is reported and refused. */
void fyrenv_setMessageFilter(int level, int *status);
int fyrenv_messageFilter(void);

/* What the service holds for the calling thread: its pending reports of
 * all levels, oldest first, indexed from 0. The strings stay valid until
 * the thread's next call that changes its pending reports. These never
 * allocate or fail. */
int fyrenv_pendingErrorCount(void);
const char *fyrenv_pendingErrorName(int index);
const char *fyrenv_pendingErrorText(int index);
int fyrenv_pendingErrorStatus(int index);

/* The output seam. `stream` is OUTPUT_MESSAGES or OUTPUT_ERRORS; `line` is
 * one line without its newline, each control character in it (codes 0-31
 * and 127, from a damaged file or a CFITSIO message) shown as \xNN, so that
 * one report or message is always one line. Standard output is flushed
 * before each line to standard error, not after each message. A null sink
 * restores the standard streams. */
#define OUTPUT_MESSAGES 1
#define OUTPUT_ERRORS 2
typedef void (*OutputSink)(int stream, const char *line, void *context);
void fyrenv_setOutputSink(OutputSink sink, void *context);

#ifdef __cplusplus
}
#endif
#endif
