/*
 * Kel object library: objects and their identifiers, object contexts, the
 * type codes of FitsTable columns and KeyMap entries, and the C binding's
 * conversions between identifiers and pointers.
 *
 * The rules every call of the object library follows (identifiers, the
 * inherited status, the reports every call can give, texts, object
 * contexts, threads) are those of <fyrenv/kel.h>, which includes this
 * header with the others of the library.
 */
#ifndef FYRENV_KEL_OBJECTS_H
#define FYRENV_KEL_OBJECTS_H

#include <fyrenv/errors.h>
#include <fyrenv/names.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KEL__ERROR ERR__GENERAL /* the environment's general error status */

/* Column type codes of FitsTable columns and KeyMap entries. */
#define KEL__BADTYPE 0
#define KEL__INTTYPE 1
#define KEL__DOUBLETYPE 2
#define KEL__STRINGTYPE 3
#define KEL__OBJECTTYPE 4
#define KEL__FLOATTYPE 5
#define KEL__SINTTYPE 7
#define KEL__UNDEFTYPE 8
#define KEL__BYTETYPE 9
#define KEL__KINTTYPE 10
#define KEL__UKINTTYPE 11    /* unsigned 64-bit: 'K' with TZEROn 9223372036854775808 */
#define KEL__LOGICALTYPE 12  /* 'L': one byte an element, 'T', 'F' or 0 (undefined) */
#define KEL__BITTYPE 13      /* 'X': bits packed eight to a byte, as a file holds them */
#define KEL__COMPLEXTYPE 14  /* 'C': (real, imaginary) pairs of floats */
#define KEL__DCOMPLEXTYPE 15 /* 'M': (real, imaginary) pairs of doubles */

/* Opaque pointer types for the C binding. */
typedef struct KelObject KelObject;
typedef struct KelFitsChan KelFitsChan;
typedef struct KelFitsTable KelFitsTable;
typedef struct KelKeyMap KelKeyMap;
/* New storage for a column's data, owned by the handle until it is put in
 * place (kelNewColumnData). */
typedef struct KelNewColumn KelNewColumn;

/* ---- Objects and contexts ---- */

/* kelBegin, kelEnd: start and end an object context.
 *
 * Given and returned:
 *   status  inherited status; kelEnd runs whatever it holds
 * Reports:
 *   "kelEnd: no object context has begun." (only while *status is 0)
 * Notes:
 *   1. kelEnd ends the innermost context of the calling thread: every
 *      object made in it since its kelBegin and not exported is annulled.
 */
void fyrenv_kelBegin(int *status);
void fyrenv_kelEnd(int *status);

/* kelExport: moves an object to the enclosing context.
 *
 * Given:
 *   object  the object; it moves from the current context to the
 *           enclosing one, so that the current context's kelEnd leaves it
 * Given and returned:
 *   status  inherited status; runs whatever it holds
 * Reports:
 *   a bad identifier, only while *status is 0
 * Notes:
 *   1. Outside any context, or for an object that does not belong to the
 *      current context, nothing is done and nothing is reported.
 */
void fyrenv_kelExport(int object, int *status);

/* kelAnnul: annuls an identifier.
 *
 * Given:
 *   object  the identifier; 0 does nothing. The object goes when nothing
 *           else (a KeyMap entry) holds it.
 * Given and returned:
 *   status  inherited status; runs whatever it holds
 * Reports:
 *   a bad identifier, only while *status is 0
 */
void fyrenv_kelAnnul(int object, int *status);

/* kelIsValid: whether an identifier names a live object.
 *
 * Given:
 *   object  the identifier
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 when `object` names a live object, else 0 (no report)
 */
int fyrenv_kelIsValid(int object, int *status);

/* kelObjectCount: the number of live objects.
 *
 * Returned (function value):
 *   the identifiers not yet annulled or ended, of every thread and
 *   context: what a caller checks for leaks. Cannot fail; takes no status.
 */
int fyrenv_kelObjectCount(void);

/* kelClassName: the class name of an object.
 *
 * Given:
 *   object  the object
 *   length  the size of `name` in bytes
 * Returned:
 *   name    "FitsChan", "KeyMap", "Wcs" or "FitsTable"
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelClassName(int object, char *name, int length, int *status);

/* kelLock, kelUnlock: hold an object for a run of calls.
 *
 * Given:
 *   object  the object: kelLock holds it for the calling thread,
 *           kelUnlock ends the thread's last hold of it
 * Given and returned:
 *   status  inherited status; kelUnlock runs whatever it holds
 * Reports:
 *   "kelUnlock: the object ^ID is not held by this thread." (only while
 *   *status is 0)
 * Notes:
 *   1. While a thread holds an object, the calls of other threads on it
 *      wait; the holder's own calls run. The run of calls between kelLock
 *      and kelUnlock sees the object, and leaves it, as one call would:
 *      no other thread's call comes between them on that object.
 *   2. Holds nest: each kelLock is ended by one kelUnlock, on the same
 *      thread. The hold keeps the object alive: kelUnlock ends it even
 *      after the identifier was annulled.
 *   3. A thread that holds an object must not, during the hold, wait for
 *      another object that another thread may hold while it waits for
 *      this one (two holds taken in opposite orders wait for ever).
 *      Calls that take other objects briefly are safe.
 */
void fyrenv_kelLock(int object, int *status);
void fyrenv_kelUnlock(int object, int *status);

/* ---- The C binding's conversions ---- */

/* kelGetStatusPtr: the object library's own status.
 *
 * Returned (function value):
 *   the calling thread's status, which the C binding passes to kelP2I and
 *   kelI2P and tests before it calls a routine. Cannot fail.
 */
int *fyrenv_kelGetStatusPtr(void);

/* kelP2I: the identifier that a pointer stands for.
 *
 * Given:
 *   pointer a pointer made by kelI2P; null gives 0
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the identifier; 0 for a null pointer or on failure
 * Reports:
 *   "kelP2I: the pointer names no live object."
 */
int fyrenv_kelP2I(const void *pointer, int *status);

/* kelI2P: the pointer that stands for an identifier.
 *
 * Given:
 *   object  the identifier; 0 gives null
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the pointer; null for 0 or on failure
 * Reports:
 *   a bad identifier (an identifier of no live object)
 */
void *fyrenv_kelI2P(int object, int *status);

#ifdef __cplusplus
}
#endif
#endif
