/*
 * Kel object library: KeyMap, named values in the order their keys were
 * first put.
 *
 * The rules every call of the object library follows (identifiers, the
 * inherited status, the reports every call can give, texts, object
 * contexts, threads) are those of <fyrenv/kel.h>, which includes this
 * header with the others of the library.
 */
#ifndef FYRENV_KEL_KEYMAP_H
#define FYRENV_KEL_KEYMAP_H

#include <fyrenv/kel_objects.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- KeyMap: named values in the order their keys were first put ----
 *
 * Keys are 1 to 200 characters without trailing blanks, case-sensitive.
 * Reports that every call which takes a key can give:
 *   "^ROUTINE: a KeyMap key may not be blank."
 *   "^ROUTINE: the KeyMap key "^START..." has ^LENGTH characters, more than
 *     the 200 a key may have." */

/* kelKeyMap: a new, empty KeyMap.
 *
 * Given:
 *   options must be blank
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the new KeyMap; 0 on failure
 * Reports:
 *   "kelKeyMap: the options "^OPTIONS" are not supported; give a blank
 *     string."
 */
int fyrenv_kelKeyMap(const char *options, int *status);

/* kelMapSize, kelMapKey: the number of entries, and the key of one.
 *
 * Given:
 *   map     the KeyMap
 *   index   (kelMapKey) the entry, from 1, in order
 * Returned:
 *   key     the key, 200 characters and a NUL
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   (kelMapSize) the number of entries
 * Reports:
 *   "kelMapKey: the index ^INDEX is outside 1 to ^SIZE, the entries of the
 *     KeyMap."
 */
int fyrenv_kelMapSize(int map, int *status);
void fyrenv_kelMapKey(int map, int index, char key[201], int *status);

/* kelMapHasKey, kelMapLength, kelMapType: what a key holds.
 *
 * Given:
 *   map     the KeyMap
 *   key     the key
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   kelMapHasKey: 1 when the key is there, else 0;
 *   kelMapLength: the number of values (1 for a scalar), 0 when absent;
 *   kelMapType: KEL__INTTYPE (a logical too), KEL__KINTTYPE,
 *   KEL__DOUBLETYPE, KEL__STRINGTYPE or KEL__OBJECTTYPE, KEL__BADTYPE when
 *   absent
 */
int fyrenv_kelMapHasKey(int map, const char *key, int *status);
int fyrenv_kelMapLength(int map, const char *key, int *status);
int fyrenv_kelMapType(int map, const char *key, int *status);

/* kelMapPut0I ... kelMapPut1K: put a scalar (0) or a vector (1) under a
 * key.
 *
 * Given:
 *   map     the KeyMap
 *   key     the key; one already there takes the new value, of any type,
 *           and keeps its place
 *   value   the scalar: an integer, a double, a text (it loses its
 *           trailing blanks), an object (the entry holds a reference of
 *           its own, so the object outlives the caller's identifier), a
 *           64-bit integer (K) or a flag (L: held as the integer 1 or 0)
 *   count   the number of values of a vector (may be 0)
 *   values  the vector
 *   comment kept, but not read back
 * Given and returned:
 *   status  inherited status
 * Reports (^ROUTINE the function's name):
 *   "^ROUTINE: no vector of ^COUNT values can be put in a KeyMap."
 *   "^ROUTINE: no text was given (a null pointer)."
 *   a bad object (kelMapPut0A)
 * Notes:
 *   1. A KeyMap put into itself, directly or not, is never released.
 */
void fyrenv_kelMapPut0I(int map, const char *key, int value, const char *comment, int *status);
void fyrenv_kelMapPut0D(int map, const char *key, double value, const char *comment, int *status);
void fyrenv_kelMapPut0C(int map, const char *key, const char *value, const char *comment,
                        int *status);
void fyrenv_kelMapPut0A(int map, const char *key, int object, const char *comment, int *status);
void fyrenv_kelMapPut1I(int map, const char *key, int count, const int *values, const char *comment,
                        int *status);
void fyrenv_kelMapPut1D(int map, const char *key, int count, const double *values,
                        const char *comment, int *status);
void fyrenv_kelMapPut1C(int map, const char *key, int count, const char *const *values,
                        const char *comment, int *status);
void fyrenv_kelMapPut0K(int map, const char *key, int64_t value, const char *comment, int *status);
void fyrenv_kelMapPut0L(int map, const char *key, int value, const char *comment, int *status);
void fyrenv_kelMapPut1K(int map, const char *key, int count, const int64_t *values,
                        const char *comment, int *status);

/* kelMapGet0I ... kelMapGet1K: get the value under a key.
 *
 * Given:
 *   map     the KeyMap
 *   key     the key
 *   length  (kelMapGet0C) the size of `value` in bytes
 *   room    (kelMapGet1*) the values `values` has room for
 * Returned (nothing is written when the key is not there):
 *   value   the scalar; kelMapGet0A gives a new identifier in the current
 *           context, which the caller annuls
 *   count   (kelMapGet1*) the number of values written
 *   values  (kelMapGet1*) the values
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 when the key is there; 0 (no report) when it is not
 * Reports (^ROUTINE the function's name; ^MEANT "an integer", "a number",
 * "a text", "an object", "a 64-bit integer" or "a logical"):
 *   "^ROUTINE: the KeyMap entry ^KEY holds ^HELD, which cannot be read as
 *     ^MEANT." (^HELD "an integer", "a double", "a text", "an object",
 *     "a 64-bit integer")
 *   "^ROUTINE: the KeyMap entry ^KEY holds the text "^TEXT", which is not
 *     ^MEANT."
 *   "^ROUTINE: the KeyMap entry ^KEY holds ^VALUE, which is beyond the
 *     range of ^MEANT." (an integer, a 64-bit integer)
 *   "^ROUTINE: the KeyMap entry ^KEY holds ^COUNT values, not one."
 *   "^ROUTINE: the KeyMap entry ^KEY holds ^COUNT values, more than the
 *     room for ^ROOM." (kelMapGet1*)
 * Notes:
 *   1. Values convert where they can: an integer to a double (exactly) or
 *      a text (decimal), a double to the nearest integer in range or to the
 *      shortest text that reads back exactly, a text to an integer or a
 *      double it holds; a 64-bit integer to an integer in range, to the
 *      nearest double or a text, and each of the others to it as to an
 *      integer; an integer of either width to a logical (non-zero is
 *      true). An object converts to nothing, and nothing to an object.
 *   2. A scalar reads as a vector of one value, and a vector of one value
 *      as a scalar.
 */
int fyrenv_kelMapGet0I(int map, const char *key, int *value, int *status);
int fyrenv_kelMapGet0D(int map, const char *key, double *value, int *status);
int fyrenv_kelMapGet0C(int map, const char *key, char *value, int length, int *status);
int fyrenv_kelMapGet0A(int map, const char *key, int *object, int *status);
int fyrenv_kelMapGet1I(int map, const char *key, int room, int *count, int *values, int *status);
int fyrenv_kelMapGet1D(int map, const char *key, int room, int *count, double *values, int *status);
int fyrenv_kelMapGet0K(int map, const char *key, int64_t *value, int *status);
int fyrenv_kelMapGet0L(int map, const char *key, int *value, int *status);
int fyrenv_kelMapGet1K(int map, const char *key, int room, int *count, int64_t *values,
                       int *status);

#ifdef __cplusplus
}
#endif
#endif
