/*
 * Kel object library: header channels (FitsChan), key maps (KeyMap) and the
 * objects read from header cards, named by identifiers.
 *
 * Identifiers are positive 32-bit integers; 0 names no object. Every call
 * takes an inherited status last and does nothing while it is set,
 * returning 0 or false (kelAnnul, kelExport and kelEnd excepted: they run
 * whatever the status). A failing call sets the status to KEL__ERROR and
 * leaves a report with the error service.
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
 */
#ifndef FYR_SERVICES_KEL_H
#define FYR_SERVICES_KEL_H

#include <fyrenv/errors.h>
#include <fyrenv/names.h>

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

/* ---- Objects and contexts ---- */
void kelBegin(int *status);
void kelEnd(int *status);
void kelExport(int object, int *status);
void kelAnnul(int object, int *status);
int kelIsValid(int object, int *status);
/* The object's class name ("FitsChan", "KeyMap", "Wcs") into a buffer. */
void kelClassName(int object, char *name, int length, int *status);

/* ---- The C binding's conversions ---- */
int *kelGetStatusPtr(void);
int kelP2I(const void *pointer, int *status);
void *kelI2P(int object, int *status);

/* ---- FitsChan ---- */
int kelFitsChan(const void *source, const void *sink, const char *options, int *status);
void kelEmptyFits(int fc, int *status);
void kelPutFits(int fc, const char *card, int overwrite, int *status);
void kelClear(int object, const char *attribute, int *status);
int kelFindFits(int fc, const char *name, char card[81], int inc, int *status);
void kelDelFits(int fc, int *status);
int kelGetFitsI(int fc, const char *name, int *value, int *status);
int kelGetFitsS(int fc, const char *name, char *value, int length, int *status);
int kelRead(int chan, int *status);
int kelGetCard(int fc, int *status);
void kelSetCard(int fc, int card, int *status);
int kelNCard(int fc, int *status);

/* ---- KeyMap ---- */
int kelKeyMap(const char *options, int *status);
int kelMapSize(int map, int *status);
void kelMapKey(int map, int index, char key[201], int *status);
int kelMapHasKey(int map, const char *key, int *status);
int kelMapLength(int map, const char *key, int *status);
int kelMapType(int map, const char *key, int *status);
void kelMapPut0I(int map, const char *key, int value, const char *comment, int *status);
void kelMapPut0D(int map, const char *key, double value, const char *comment, int *status);
void kelMapPut0C(int map, const char *key, const char *value, const char *comment, int *status);
void kelMapPut0A(int map, const char *key, int object, const char *comment, int *status);
void kelMapPut1I(int map, const char *key, int count, const int *values, const char *comment,
                 int *status);
void kelMapPut1D(int map, const char *key, int count, const double *values, const char *comment,
                 int *status);
void kelMapPut1C(int map, const char *key, int count, const char *const *values,
                 const char *comment, int *status);
int kelMapGet0I(int map, const char *key, int *value, int *status);
int kelMapGet0D(int map, const char *key, double *value, int *status);
int kelMapGet0C(int map, const char *key, char *value, int length, int *status);
int kelMapGet0A(int map, const char *key, int *object, int *status);
int kelMapGet1I(int map, const char *key, int room, int *count, int *values, int *status);
int kelMapGet1D(int map, const char *key, int room, int *count, double *values, int *status);

/* ---- Objects read from cards (kelRead) ---- */
int kelWcsGetC(int wcs, const char *keyword, char *value, int length, int *status);
int kelWcsGetD(int wcs, const char *keyword, double *value, int *status);
int kelWcsNAxis(int wcs, int *status);
void kelWcsAlternate(int wcs, char *letter, int *status);

#ifdef __cplusplus
}
#endif
#endif
