/*
 * Parameter service.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Applications name their files (and other inputs) through parameters:
 * named values that the user gives on the command line or when prompted.
 * A parameter's name is case-blind and ends at its first trailing blank; it
 * is a letter followed by letters, digits and underscores (IN, OUT_1). A
 * parameter comes into being the first time it is named, by any function
 * below.
 *
 * A request (getParameterString) obtains the value in this order:
 *   1. the parameter's current value, when an earlier request obtained one
 *      and it has not been cancelled since;
 *   2. a value that the application set (setParameter);
 *   3. a NAME=value word of the command line (setParameterArguments);
 *   4. otherwise the user's answer to a prompt.
 * After cancelParameter, the next request skips 2 and 3 and prompts.
 *
 * When standard input is a terminal, the prompt goes to standard error (to
 * standard output when only that is a terminal) and names the parameter,
 * its prompt text and its default:
 *     IN - Input FITS file [obs.fits] (? for help):
 * The answer is read from the terminal, a line at a time. When standard
 * input is not a terminal (a pipe, a file, closed) no one is asked and
 * nothing is read from it: its lines belong to the program's caller (a
 * shell loop's next file name), and the request fails with PARAM__NOVALUE.
 * An answer is trimmed of surrounding blanks, and then:
 *   - an empty answer takes the default, or asks again when there is none;
 *   - "?" shows the help (the prompt text, the default and the words
 *     below) and asks again;
 *   - ":null" (PARAM_NULL_WORD) is the null answer: no value; the request
 *     fails with PARAM__NULL and a report;
 *   - ":abort" (PARAM_ABORT_WORD) is the abort answer: the user stops the
 *     request; it fails with PARAM__ABORT and a report;
 *   - anything else is the value.
 * The two words are case-blind and mean the same as a command-line value
 * (IN=:null) or a value the application set.
 *
 * The service never blocks on a missing user and never invents a value:
 * when no terminal can answer (standard input is not one, or the user ends
 * its input), the request fails with PARAM__NOVALUE and a report that
 * names the parameter. A default is taken only by a user who
 * answers with an empty line.
 *
 * Status: every function that takes a status takes an inherited status
 * last and does nothing while it is set. Failures leave one report with
 * the error service (fyrenv/errors.h) and the statuses below. No call
 * throws; running out of memory is reported ("^ROUTINE: ran out of
 * memory.", ERR__GENERAL).
 *
 * Reports that every function which takes a parameter's name can give
 * (PARAM__UNKNOWN): "'^PARAM' is not a valid parameter name."
 *
 * Threads: see Threads in fyr.h. Of this service in particular: the
 * parameters are shared by the whole process and changed one call at a
 * time; a prompt holds the others back until the user has answered.
 */
#ifndef FYR_SERVICES_PARAMS_H
#define FYR_SERVICES_PARAMS_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The user answered with the null word. */
#define PARAM__NULL 146703163
/* The user answered with the abort word. */
#define PARAM__ABORT 146703171
/* No value can be obtained: no terminal answers a prompt, or
 * (parameterFileName) the parameter has no value. */
#define PARAM__NOVALUE 146703427
/* No such parameter: an invalid name, or a name or index never named. */
#define PARAM__UNKNOWN 146703435
/* The value does not fit the caller's buffer. */
#define PARAM__TOOLONG 146703443

/* The null and abort answers (compared without regard to case). */
#define PARAM_NULL_WORD ":null"
#define PARAM_ABORT_WORD ":abort"

/* setParameterArguments: hands the service the program's command line.
 *
 * Given:
 *   argc, argv  the program's arguments; every word argv[1] ..
 *               argv[argc - 1] of the form NAME=value (isParameterWord)
 *               gives parameter NAME that value, a later word for the same
 *               name winning. Other words are the application's own and
 *               are ignored.
 * Given and returned:
 *   status      inherited status
 * Notes:
 *   1. Called once at start; a second call adds its words to those of the
 *      first.
 *   2. A program that never calls it (a Fortran program, which has no
 *      argv to hand over) has its command line read from the process
 *      (/proc/self/cmdline) when its first parameter is named, with the
 *      same rule, so that "./prog IN=m31.fits" names IN's file there too.
 *      After clearParameters the command line is read so again.
 */
void fyrenv_setParameterArguments(int argc, const char *const *argv, int *status);

/* isParameterWord: whether a word is one that setParameterArguments takes.
 *
 * Given:
 *   word    a C string
 * Returned (function value):
 *   1 for a NAME=value word with a valid name, else 0. Cannot fail.
 */
int fyrenv_isParameterWord(const char *word);

/* parameterCanPrompt: whether a request that has to prompt can ask the
 * user.
 *
 * Returned (function value):
 *   1 when standard input is a terminal, else 0: a caller that would
 *   cancel a parameter to ask again can first see whether anyone will
 *   answer. Cannot fail.
 */
int fyrenv_parameterCanPrompt(void);

/* declareParameter: gives a parameter a prompt text and a default.
 *
 * Given:
 *   name          the parameter
 *   prompt        the prompt text; null or "" for none
 *   defaultValue  the default; null or "" for none
 * Given and returned:
 *   status        inherited status
 * Notes:
 *   1. Both replace earlier ones.
 */
void fyrenv_declareParameter(const char *name, const char *prompt, const char *defaultValue,
                             int *status);

/* setParameter: sets the value of a parameter, ahead of the command line.
 *
 * Given:
 *   name    the parameter
 *   value   the value: the next request returns it, unless
 *           cancelParameter comes first
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_setParameter(const char *name, const char *value, int *status);

/* getParameterString: obtains the value of a parameter.
 *
 * Given:
 *   name         the parameter
 *   valueLength  the size of `value`
 * Returned:
 *   value        the value, as obtained in the order above, blank padded
 *                without a terminator; it becomes the parameter's current
 *                value. Left as it was on failure.
 * Given and returned:
 *   status       inherited status
 * Status:
 *   0; PARAM__NULL, PARAM__ABORT, PARAM__NOVALUE, PARAM__UNKNOWN or
 *   PARAM__TOOLONG.
 * Reports:
 *   "Null value given for parameter ^PARAM." (PARAM__NULL)
 *   "The request for parameter ^PARAM was aborted." (PARAM__ABORT)
 *   "No value for parameter ^PARAM: standard input is not a terminal, so
 *     no one can answer its prompt (give ^PARAM=value on the command
 *     line)." (PARAM__NOVALUE: a prompt was needed)
 *   "No value for parameter ^PARAM: the terminal's input has ended."
 *     (PARAM__NOVALUE)
 *   "The value of parameter ^PARAM is too long: ^LENGTH characters where at
 *     most ^MAX fit." (PARAM__TOOLONG: the value is not kept, so the next
 *     request obtains another)
 */
void fyrenv_getParameterString(const char *name, char *value, int valueLength, int *status);

/* cancelParameter: makes the next request of a parameter prompt the user.
 *
 * Given:
 *   name    the parameter; its current value is forgotten, and the next
 *           request passes over the application's value and the command
 *           line
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_cancelParameter(const char *name, int *status);

/* findParameter: the index of a parameter.
 *
 * Given:
 *   name    the parameter
 * Returned:
 *   index   its index, from 1
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "There is no parameter ^PARAM." (PARAM__UNKNOWN: nothing has named it)
 */
void fyrenv_findParameter(const char *name, int *index, int *status);

/* parameterFileName: the name of the file that a parameter refers to.
 *
 * Given:
 *   index           an index that findParameter gave
 *   fileNameLength  the size of `fileName`
 * Returned:
 *   fileName        the parameter's current value, the one a request would
 *                   return without prompting, as given (no extension is
 *                   added), blank padded without a terminator
 * Given and returned:
 *   status          inherited status
 * Status:
 *   0; PARAM__UNKNOWN, PARAM__NOVALUE or PARAM__TOOLONG.
 * Reports:
 *   "There is no parameter of index ^INDEX." (PARAM__UNKNOWN)
 *   "Parameter ^PARAM does not refer to a file: it has no value."
 *     (PARAM__NOVALUE: no value, or the null or abort word)
 *   "The value of parameter ^PARAM is too long: ^LENGTH characters where at
 *     most ^MAX fit." (PARAM__TOOLONG)
 */
void fyrenv_parameterFileName(int index, char *fileName, int fileNameLength, int *status);

/* clearParameters: forgets every parameter and the command line, as at
 * the start of a program. Cannot fail.
 */
void fyrenv_clearParameters(void);

#ifdef __cplusplus
}
#endif
#endif
