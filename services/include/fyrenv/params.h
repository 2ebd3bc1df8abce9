/*
 * Parameter service.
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
 * Every function takes an inherited status last and does nothing while it
 * is set. Failures are reported to the error service (errors.h) with the
 * statuses below. No call throws; running out of memory is reported.
 *
 * Threads: any thread may call. The parameters are shared by the whole
 * process and changed one call at a time; a prompt holds the others back
 * until the user has answered. Reports go to the calling thread.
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

/* Hands the service the program's command line, once at start: every word
 * argv[1] .. argv[argc - 1] of the form NAME=value (isParameterWord) gives
 * parameter NAME that value; a later word for the same name wins. Other
 * words are the application's own and are ignored. A second call adds its
 * words to those of the first. */
void fyrenv_setParameterArguments(int argc, const char *const *argv, int *status);

/* 1 if `word` (a C string) is a NAME=value word that
 * setParameterArguments takes, else 0. */
int fyrenv_isParameterWord(const char *word);

/* 1 if a request that has to prompt can ask the user (standard input is
 * a terminal), else 0: a caller that would cancel a parameter to ask again
 * can first see whether anyone will answer. */
int fyrenv_parameterCanPrompt(void);

/* Gives the parameter `name` a prompt text and a default value (C strings;
 * null or "" for none); both replace earlier ones. Reports an invalid name
 * (PARAM__UNKNOWN). */
void fyrenv_declareParameter(const char *name, const char *prompt, const char *defaultValue,
                             int *status);

/* Sets the value of `name`, ahead of the command line: the next request
 * returns it, unless cancelParameter comes first. Reports an invalid name
 * (PARAM__UNKNOWN). */
void fyrenv_setParameter(const char *name, const char *value, int *status);

/* Obtains the value of `name` (see above) into `value`, `valueLength`
 * characters blank padded without a terminator; the value becomes the
 * parameter's current value. Fails, reporting and leaving `value` as it
 * was, with PARAM__NULL or PARAM__ABORT for those answers, PARAM__NOVALUE
 * when a prompt is needed and no terminal answers it, PARAM__UNKNOWN for an invalid name and
 * PARAM__TOOLONG for a value longer than `valueLength` (the value is not
 * kept, so the next request obtains another). */
void fyrenv_getParameterString(const char *name, char *value, int valueLength, int *status);

/* Forgets the current value of `name` and makes the next request prompt
 * the user, passing over the application's value and the command line.
 * Reports an invalid name (PARAM__UNKNOWN). */
void fyrenv_cancelParameter(const char *name, int *status);

/* The index (from 1) of the parameter `name` in *index. Reports
 * PARAM__UNKNOWN for an invalid name or one that nothing has named. */
void fyrenv_findParameter(const char *name, int *index, int *status);

/* The name of the file that the parameter of index `index` refers to: its
 * current value, the one a request would return without prompting, as
 * given (no extension is added), into `fileName`, `fileNameLength`
 * characters blank padded without a terminator. Reports PARAM__UNKNOWN for
 * an index that findParameter did not give, PARAM__NOVALUE when the
 * parameter has no value (or holds the null or abort word) and
 * PARAM__TOOLONG when the name does not fit. */
void fyrenv_parameterFileName(int index, char *fileName, int fileNameLength, int *status);

/* Forgets every parameter and the command line, as at the start of a
 * program. */
void fyrenv_clearParameters(void);

#ifdef __cplusplus
}
#endif
#endif
