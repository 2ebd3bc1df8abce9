/*
 * String helpers for fixed-width, blank-padded texts.
 *
 * A text is a buffer of `length` characters, padded with blanks and without a
 * terminator; its used length leaves out the trailing blanks, so an all-blank
 * text is empty. Positions passed in and out are counts of characters
 * already used (0 means the buffer is empty); positions returned by searches
 * are 1-based, 0 meaning "not found".
 *
 * The helpers keep no state and allocate nothing: any thread may call them,
 * and none can fail but as stated.
 */
#ifndef FYR_SERVICES_STRINGS_H
#define FYR_SERVICES_STRINGS_H

#include <fyrenv/names.h>

#include <fyrenv/errors.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Length of `text` without its trailing blanks. */
int fyrenv_usedLength(const char *text, int length);

/* Copies `text` without its trailing blanks into `buffer` after *position
 * characters and advances *position; stops at the end of the buffer (a text
 * that does not fit is cut). */
void fyrenv_appendString(const char *text, int textLength, char *buffer, int bufferLength,
                         int *position);

/* appendString for the decimal text of `value`. */
void fyrenv_putInteger(int value, char *buffer, int bufferLength, int *position);

/* Writes the decimal text of `value` into `text`, blank padded, and its
 * length into *used. Sets *status to ERR__GENERAL when it does not fit
 * (nothing is reported). Does nothing while *status is set. */
void fyrenv_intToString(int value, char *text, int length, int *used, int *status);

/* Reads a decimal integer (optional sign, surrounding blanks allowed) from
 * the first `length` characters of `text`. Sets *status to ERR__GENERAL
 * when they are not an integer or out of range, without a report, so that a
 * caller may test and reset it. Does nothing while *status is set. */
void fyrenv_stringToInt(const char *text, int length, int *value, int *status);

/* 1-based position of the last `c` in `text`, 0 if there is none. */
int fyrenv_lastOccurrence(const char *text, int length, char c);

/* The two-letter English ordinal suffix of `value` ("st", "nd", "rd", "th"). */
void fyrenv_ordinalSuffix(int value, char suffix[2]);

/* In place, over the whole buffer. */
void fyrenv_toUpper(char *text, int length);
void fyrenv_toLower(char *text, int length);

/* Removes every blank, moving the rest left and padding the end with blanks. */
void fyrenv_removeBlanks(char *text, int length);

#ifdef __cplusplus
}
#endif
#endif
