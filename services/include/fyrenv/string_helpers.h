/*
 * String helpers for fixed-width, blank-padded texts.
 *
 * A text is a buffer of `length` characters, padded with blanks and without a
 * terminator; its used length leaves out the trailing blanks, so an all-blank
 * text is empty. Positions passed in and out are counts of characters
 * already used (0 means the buffer is empty); positions returned by searches
 * are 1-based, 0 meaning "not found".
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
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

/* usedLength: the length of a text without its trailing blanks.
 *
 * Given:
 *   text, length  the text and its length
 * Returned (function value):
 *   the used length
 */
int fyrenv_usedLength(const char *text, int length);

/* appendString: appends a text to a buffer.
 *
 * Given:
 *   text, textLength      the text; its trailing blanks are left out
 *   bufferLength          the size of `buffer`
 * Given and returned:
 *   buffer                the text goes after *position characters; it
 *                         stops at the end of the buffer (cut)
 *   position              advanced by the characters written
 */
void fyrenv_appendString(const char *text, int textLength, char *buffer, int bufferLength,
                         int *position);

/* putInteger: appendString for the decimal text of `value`.
 *
 * Given:
 *   value, bufferLength   as named
 * Given and returned:
 *   buffer, position      as for appendString
 */
void fyrenv_putInteger(int value, char *buffer, int bufferLength, int *position);

/* intToString: the decimal text of an integer.
 *
 * Given:
 *   value, length  the integer and the size of `text`
 * Returned:
 *   text           the decimal text, blank padded
 *   used           its length
 * Given and returned:
 *   status         inherited status; ERR__GENERAL, without a report, when
 *                  it does not fit
 */
void fyrenv_intToString(int value, char *text, int length, int *used, int *status);

/* stringToInt: reads a decimal integer.
 *
 * Given:
 *   text, length  the first `length` characters of `text`: an optional
 *                 sign and digits, surrounding blanks allowed
 * Returned:
 *   value         the integer
 * Given and returned:
 *   status        inherited status; ERR__GENERAL, without a report (so
 *                 that a caller may test and reset it), when they are not
 *                 an integer or out of range
 */
void fyrenv_stringToInt(const char *text, int length, int *value, int *status);

/* lastOccurrence: the position of the last of a character in a text.
 *
 * Given:
 *   text, length, c  the text and the character
 * Returned (function value):
 *   its 1-based position; 0 if there is none
 */
int fyrenv_lastOccurrence(const char *text, int length, char c);

/* ordinalSuffix: the English ordinal suffix of an integer.
 *
 * Given:
 *   value   the integer
 * Returned:
 *   suffix  two letters, no terminator: "st", "nd", "rd", or "th" (also
 *           for 11 to 13 and 111 ...)
 */
void fyrenv_ordinalSuffix(int value, char suffix[2]);

/* toUpper, toLower: change the case of a text in place, over the whole
 * buffer.
 *
 * Given:
 *   length  the size of `text`
 * Given and returned:
 *   text    the text
 */
void fyrenv_toUpper(char *text, int length);
void fyrenv_toLower(char *text, int length);

/* removeBlanks: removes every blank of a text, moving the rest left and
 * padding the end with blanks.
 *
 * Given:
 *   length  the size of `text`
 * Given and returned:
 *   text    the text
 */
void fyrenv_removeBlanks(char *text, int length);

#ifdef __cplusplus
}
#endif
#endif
