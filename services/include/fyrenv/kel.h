/*
 * Kel object library: header channels (FitsChan), binary tables (FitsTable),
 * key maps (KeyMap) and the objects read from header cards, named by
 * identifiers.
 *
 * Identifiers are positive 32-bit integers; 0 names no object. Every call
 * takes an inherited status last and does nothing while it is set,
 * returning 0 or false (kelAnnul, kelExport, kelEnd and kelPutNewColumnData
 * excepted: they run whatever the status). A failing call sets the status
 * to KEL__ERROR and leaves a report with the error service.
 *
 * Texts passed in are C strings whose trailing blanks do not count. Texts
 * returned go into caller buffers of the stated size: blank padded and,
 * where the size allows, NUL terminated after the padding.
 *
 * Object contexts: kelBegin starts one, kelEnd annuls every object made
 * since the matching kelBegin except those passed to kelExport, which move
 * to the enclosing context.
 *
 * C callers that hold objects as pointers use kelP2I and kelI2P; the object
 * library keeps its own status for them behind kelGetStatusPtr().
 *
 * Threads: any thread may call, at any time, and may use any object; each
 * call is whole, as if made alone, under the library's own lock, which
 * kelPutColumnData and kelGetColumnData release while they copy the data
 * (the copy still sees one state of the column). Per thread: the status
 * behind kelGetStatusPtr() (each thread gets its own int, so one thread's
 * failure does not stop another's calls) and the object contexts. An
 * object made inside a context belongs to that context of that thread:
 * only that thread's kelEnd releases it and only its kelExport moves it (a
 * thread that ends inside a context leaves those objects alive); an object
 * made outside any context belongs to no thread and lives until kelAnnul.
 * Reports go to the calling thread's reports (errors.h).
 *
 * Failures: no call throws or aborts; running out of memory is reported as
 * "<routine>: ran out of memory." with KEL__ERROR, and the objects the
 * call worked on stay whole and usable.
 */
#ifndef FYR_SERVICES_KEL_H
#define FYR_SERVICES_KEL_H

#include <fyrenv/errors.h>
#include <fyrenv/names.h>

#include <stddef.h>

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

/* Opaque pointer types for the C binding. */
typedef struct KelObject KelObject;
typedef struct KelFitsChan KelFitsChan;
typedef struct KelFitsTable KelFitsTable;
typedef struct KelKeyMap KelKeyMap;
/* New storage for a column's data, owned by the handle until it is put in
 * place (kelNewColumnData). */
typedef struct KelNewColumn KelNewColumn;

/* ---- Objects and contexts ---- */

/* Starts an object context. kelEnd ends the innermost one: every object
 * made since its kelBegin and not exported is annulled. kelEnd runs
 * whatever *status holds; without a context begun it reports (only while
 * *status is 0). */
void fyrenv_kelBegin(int *status);
void fyrenv_kelEnd(int *status);

/* Moves `object` from the current context to the enclosing one, so the
 * current context's kelEnd leaves it alone. Runs whatever *status holds;
 * a bad identifier is reported only while *status is 0. */
void fyrenv_kelExport(int object, int *status);

/* Annuls the identifier `object`; the object goes when nothing else (a
 * KeyMap entry) holds it. 0 is accepted and does nothing. Runs whatever
 * *status holds; a bad identifier is reported only while *status is 0. */
void fyrenv_kelAnnul(int object, int *status);

/* 1 when `object` names a live object, else 0 (no report). */
int fyrenv_kelIsValid(int object, int *status);

/* The number of live objects (identifiers not yet annulled or ended) of
 * every thread and context: what a caller checks for leaks. Cannot fail. */
int fyrenv_kelObjectCount(void);

/* The class name of `object` ("FitsChan", "KeyMap", "Wcs", "FitsTable")
 * into `name`, a buffer of `length` bytes. */
void fyrenv_kelClassName(int object, char *name, int length, int *status);

/* ---- The C binding's conversions ---- */

/* The object library's own status, which the C binding passes to
 * kelP2I and kelI2P and tests before it calls a routine. */
int *fyrenv_kelGetStatusPtr(void);

/* The identifier that `pointer` stands for; 0 for a null pointer. A
 * pointer that names no live object is reported and gives 0. */
int fyrenv_kelP2I(const void *pointer, int *status);

/* The pointer that stands for the identifier `object`; null for 0. An
 * identifier of no live object is reported and gives null. */
void *fyrenv_kelI2P(int object, int *status);

/* ---- FitsChan: an ordered list of 80-column header cards ---- */

/* A new, empty FitsChan. `source` and `sink` must be null and `options`
 * blank; anything else is reported and gives 0. */
int fyrenv_kelFitsChan(const void *source, const void *sink, const char *options, int *status);

/* Removes every card of `fc`. */
void fyrenv_kelEmptyFits(int fc, int *status);

/* Takes room for `ncards` cards in all at once, for a channel about to be
 * filled with a header whose size is known, so that filling it makes no
 * further allocation; the cards and the current card stay. */
void fyrenv_kelReserveFits(int fc, int ncards, int *status);

/* Puts `card` (printable ASCII, at most 80 characters without trailing
 * blanks, kept byte for byte and padded to 80) before the current card,
 * or over it when `overwrite` is non-zero; the current card then follows
 * the new one. A card with other characters or more than 80 is reported
 * and the channel is left unchanged. */
void fyrenv_kelPutFits(int fc, const char *card, int overwrite, int *status);

/* The writer of a run of cards for kelLoadFits: it writes the next `count`
 * cards, 80 columns each end to end without terminators, at `cards` and
 * returns 0, or non-zero when it cannot give them. */
typedef int (*KelCardSource)(char *cards, int count, void *context);

/* Replaces the cards of `fc` by the `ncards` cards that `source` writes, in
 * runs, into room of the channel's own; `source` is called outside the
 * object library's lock. Each card is checked as kelPutFits checks it; one
 * it would refuse is left out without a report and counted in *refused.
 * The first card is then current. Returns 1; 0 (the channel then empty)
 * when `source` failed, and on a report. */
int kelLoadFits(int fc, int ncards, KelCardSource source, void *context, int *refused, int *status);

/* Copies up to `count` cards, from the current one on, into `cards`, 80
 * columns each end to end without terminators, and makes the card after
 * the last one copied current. Returns the number copied; 0 at the end of
 * the channel. */
int kelGetCards(int fc, char *cards, int count, int *status);

/* Clears an attribute of `object`: a FitsChan's "Card" (any case) makes
 * its first card current. Any other attribute is reported. */
void fyrenv_kelClear(int object, const char *attribute, int *status);

/* Looks for the next card, from the current one on, whose name matches
 * the template `name` ("%d" one or more digits, "%f" alone any card;
 * case does not matter). Found: 1, the card into `card` (80 columns and a
 * NUL) and the card made current, or the card after it when `inc` is
 * non-zero. Not found: 0, and the channel is at its end. */
int fyrenv_kelFindFits(int fc, const char *name, char card[81], int inc, int *status);

/* Deletes the current card; the next card becomes current. */
void fyrenv_kelDelFits(int fc, int *status);

/* The value of the first card, in the whole channel, whose name matches
 * the template `name`: kelGetFitsI a decimal integer into *value,
 * kelGetFitsS a string (quotes and '' undone, trailing blanks dropped, a
 * long string carried on by CONTINUE cards joined) into `value`, a buffer
 * of `length` bytes. 1 when found, 0 when no card
 * matches (no report); a card whose value is not of the kind asked for is
 * reported. The current card does not move. */
int fyrenv_kelGetFitsI(int fc, const char *name, int *value, int *status);
int fyrenv_kelGetFitsS(int fc, const char *name, char *value, int length, int *status);

/* Reads the first object that the cards of `chan` describe (a world
 * coordinate description with its distortions, a Wcs object: the primary
 * description first, then alternates A to Z), removes the cards it was
 * read from and returns its new identifier; 0 when the channel describes
 * none. A card whose value cannot be read is no failure: it stays, and the
 * description is read from the others. README.md lists the keywords. */
int fyrenv_kelRead(int chan, int *status);

/* The index (from 1) of the current card; kelNCard + 1 at the end. */
int fyrenv_kelGetCard(int fc, int *status);

/* Makes card `card` (from 1) current; below 1 gives the first card and
 * beyond the last the end of the channel. */
void fyrenv_kelSetCard(int fc, int card, int *status);

/* The number of cards in `fc`. */
int fyrenv_kelNCard(int fc, int *status);

/* ---- FitsTable ----
 *
 * A table of named columns (names compared without regard to case) and the
 * header cards that go with them. Each column has a type code (KEL__INTTYPE,
 * KEL__DOUBLETYPE, KEL__STRINGTYPE, KEL__FLOATTYPE, KEL__SINTTYPE,
 * KEL__BYTETYPE hold data; a column of another FITS type, KEL__KINTTYPE or
 * KEL__UNDEFTYPE, only describes the header), a number of elements per
 * cell ("ColumnLength"; for a string column the number of strings) and,
 * for strings, their length ("ColumnLenC"). Column data are elements end
 * to end in row order, native byte order; strings are fixed-width fields,
 * blank padded, without terminators.
 *
 * The table has as many rows ("NRow") as the longest column put into it;
 * a column with fewer rows reads as if its missing elements were
 * undefined. A float or double element is undefined when it is a NaN or the
 * most negative finite value of its type. */

/* A new table whose columns are those that the binary-table header in the
 * FitsChan `header` describes (TFIELDS, TTYPEn, TFORMn, TDIMn, TUNITn),
 * none holding data yet, and whose header keeps every other card of
 * `header` in order; `header` itself is left as it is. A header without
 * TFIELDS gives no columns; `header` 0 gives an empty table without cards.
 * `options` must be blank. Reports a missing TFORMn, a TFORMn or TDIMn
 * that cannot be read or that disagree, and two columns of one name. */
int fyrenv_kelFitsTable(int header, const char *options, int *status);

/* A new FitsChan holding the whole header of a binary-table extension for
 * the table as it is: XTENSION, BITPIX, NAXIS, NAXIS1, NAXIS2 (NRow),
 * PCOUNT, GCOUNT, TFIELDS, then TTYPEn, TFORMn, TDIMn (for a cell of more
 * than one axis) and TUNITn of each column, then the table's other cards
 * in their order. The caller annuls it. */
int fyrenv_kelGetTableHeader(int table, int *status);

/* An integer attribute of a table: "NRow", "NColumn", or "ColumnType(",
 * "ColumnLength(", "ColumnLenC(" (string length, 0 for other columns) or
 * "ColumnNdim(" (axes of a cell) followed by a column name and ")". An
 * unknown attribute or column is reported. */
int fyrenv_kelGetI(int table, const char *attribute, int *status);

/* The name of column `index` (from 1) into name[201]; the unit of the
 * column named `column` into a buffer of `length` bytes (blank when it has
 * none). A column that is not there is reported. */
void fyrenv_kelColumnName(int table, int index, char name[201], int *status);
void fyrenv_kelColumnUnit(int table, const char *column, char *unit, int length, int *status);

/* Bytes of the column's data for all NRow rows as kelGetColumnData gives
 * them (a string column: elements times the string length); 0 for a column
 * that holds no data. */
size_t fyrenv_kelColumnSize(int table, const char *column, int *status);

/* Copies the column's data for all NRow rows into `data`, as many whole
 * elements as `size` bytes hold, and sets *nelem to the elements copied.
 * Undefined float elements become `fnull`, undefined double elements
 * `dnull`; missing integer elements are 0 and missing strings blank. A
 * column that holds no data copies nothing. */
void fyrenv_kelGetColumnData(int table, const char *column, float fnull, double dnull, size_t size,
                             void *data, size_t *nelem, int *status);

/* Replaces the column's data with a copy of the `size` bytes at `data`
 * (null is accepted when `size` is 0), which must be whole rows, at most
 * 2147483647 of them. For a string column `clen` is the length of each
 * string (at least 1) and becomes the column's string length; otherwise it
 * is ignored. A column that holds no data is reported. */
void fyrenv_kelPutColumnData(int table, const char *column, int clen, size_t size, const void *data,
                             int *status);

/* Makes `size` bytes of new storage, not yet filled, for the column's data,
 * under the checks of kelPutColumnData, and returns the handle that owns it
 * with its address in *storage (null when `size` is 0); after a report the
 * handle and *storage are null. The storage is not the column's yet: the
 * caller fills all of it, holding no lock of the library so that other
 * threads' calls go on meanwhile, then ends the handle with one of the two
 * calls below. Nothing else sees the storage before it is put in place. */
KelNewColumn *kelNewColumnData(int table, const char *column, int clen, size_t size, void **storage,
                               int *status);

/* Replaces the column's data with the handle's storage, whole and without
 * a copy, as kelPutColumnData would with a copy of it, and releases the
 * handle. Runs whatever *status holds; a null handle does nothing. A table
 * annulled since kelNewColumnData takes nothing: the put is lost with it. */
void kelPutNewColumnData(KelNewColumn *data, int *status);

/* Releases the handle and its storage unused (a filling that failed); null
 * is accepted. */
void kelFreeNewColumnData(KelNewColumn *data);

/* Adds a column without data at the end: `name` of 1 to 68 characters, not
 * yet in the table; `type` one of the six codes that hold data; a cell of
 * `ndim` axes of lengths dims[0..ndim-1] (0 axes: one element); for a
 * string column `clen`, the length of its strings, and the axes count the
 * strings. `unit` may be blank or null. */
void fyrenv_kelAddColumn(int table, const char *name, int type, int ndim, const int *dims, int clen,
                         const char *unit, int *status);

/* ---- KeyMap: named values in the order their keys were first put ---- */

/* A new, empty KeyMap; `options` must be blank (otherwise reported, 0). */
int fyrenv_kelKeyMap(const char *options, int *status);

/* The number of entries, and the key of entry `index` (from 1, in order)
 * into `key` (200 characters and a NUL); an index out of range is
 * reported. */
int fyrenv_kelMapSize(int map, int *status);
void fyrenv_kelMapKey(int map, int index, char key[201], int *status);

/* Whether `key` is there (1 or 0); the number of values it holds (1 for a
 * scalar) and its type code (KEL__INTTYPE, KEL__DOUBLETYPE,
 * KEL__STRINGTYPE, KEL__OBJECTTYPE), 0 and KEL__BADTYPE when absent. */
int fyrenv_kelMapHasKey(int map, const char *key, int *status);
int fyrenv_kelMapLength(int map, const char *key, int *status);
int fyrenv_kelMapType(int map, const char *key, int *status);

/* Put a scalar (0) or a vector of `count` values (1) under `key`, which is
 * 1 to 200 characters without trailing blanks and case-sensitive. A key
 * already there takes the new value of any type and keeps its place. A
 * text loses its trailing blanks; an object entry holds a reference of its
 * own, so the object outlives the caller's identifier. `comment` is kept
 * but not read back. A blank or too long key is reported. */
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

/* Get the value under `key`: 1 when it is there, 0 (no report, nothing
 * written) when it is not. Values convert where they can: an integer to a
 * double or a text, a double to the nearest integer in range or to the
 * shortest text that reads back exactly, a text to an integer or a double
 * it holds; a value that does not convert is reported. kelMapGet0C writes
 * into `value`, a buffer of `length` bytes; kelMapGet0A gives a new
 * identifier in the current context for the caller to annul. A vector of
 * one value reads as a scalar, any other length is reported. kelMapGet1*
 * write up to `room` values and their number into *count; a longer vector
 * is reported. */
int fyrenv_kelMapGet0I(int map, const char *key, int *value, int *status);
int fyrenv_kelMapGet0D(int map, const char *key, double *value, int *status);
int fyrenv_kelMapGet0C(int map, const char *key, char *value, int length, int *status);
int fyrenv_kelMapGet0A(int map, const char *key, int *object, int *status);
int fyrenv_kelMapGet1I(int map, const char *key, int room, int *count, int *values, int *status);
int fyrenv_kelMapGet1D(int map, const char *key, int room, int *count, double *values, int *status);

/* ---- Wcs: a world coordinate system read by kelRead ---- */

/* The value of `keyword` (any case; an alternate letter answers only for
 * the Wcs's own alternate; a record-valued card's field as keyword.field,
 * "DP1.NAXES"): kelWcsGetC as text (a string unquoted, a number as
 * written) into `value` of `length` bytes, kelWcsGetD as a number (a
 * string value is reported). 1 when the Wcs holds it, else 0. */
int fyrenv_kelWcsGetC(int wcs, const char *keyword, char *value, int length, int *status);
int fyrenv_kelWcsGetD(int wcs, const char *keyword, double *value, int *status);

/* The number of axes: WCSAXES or the largest axis number of the
 * description's keywords, whichever is larger. */
int fyrenv_kelWcsNAxis(int wcs, int *status);

/* The alternate letter of the description into *letter: ' ' for the
 * primary one, 'A' to 'Z' otherwise. */
void fyrenv_kelWcsAlternate(int wcs, char *letter, int *status);

#ifdef __cplusplus
}
#endif
#endif
