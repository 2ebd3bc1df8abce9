/*
 * Kel object library: header channels (FitsChan), binary tables (FitsTable),
 * key maps (KeyMap) and the objects read from header cards, named by
 * identifiers.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Identifiers are positive 32-bit integers; 0 names no object.
 *
 * Status: every call takes an inherited status last and does nothing while
 * it is set, returning 0, false or null (kelAnnul, kelExport, kelEnd and
 * kelPutNewColumnData excepted: they run whatever the status). A failing
 * call sets the status to KEL__ERROR and leaves one report with the error service
 * (fyrenv/errors.h); the functions whose blocks name no other status can
 * give only 0 and KEL__ERROR.
 *
 * Reports that every call which takes an object can give (^ROUTINE is the
 * function's name):
 *   "^ROUTINE: no object was given (the identifier is 0)."
 *   "^ROUTINE: the identifier ^ID names no object (never made, or already
 *     annulled)."
 *   "^ROUTINE: the identifier ^ID names a ^CLASS, not a ^WANTED." (^CLASS
 *     and ^WANTED: FitsChan, KeyMap, Wcs, FitsTable)
 * and every call: "^ROUTINE: ran out of memory." (the objects the call
 * worked on stay whole and usable), "^ROUTINE: failed unexpectedly: WHAT."
 * or "^ROUTINE: failed unexpectedly.". No call throws or aborts.
 *
 * Texts passed in are C strings whose trailing blanks do not count. Texts
 * returned go into caller buffers of the stated size: blank padded and,
 * where the size allows, NUL terminated after the padding; a keyword's
 * string value (kelGetFitsS) is a C string, the NUL straight after it.
 *
 * Object contexts: kelBegin starts one, kelEnd annuls every object made
 * since the matching kelBegin except those passed to kelExport, which move
 * to the enclosing context.
 *
 * C callers that hold objects as pointers use kelP2I and kelI2P; the object
 * library keeps its own status for them behind kelGetStatusPtr().
 *
 * Threads: see Threads in fyr.h. Of the object library in particular: each
 * call is whole, as if made alone, under the locks of the objects it
 * works on (each object has its own, so calls on different objects run at
 * once), which kelPutColumnData and kelGetColumnData release while they
 * copy the data (the copy still sees one state of the column); a run of
 * calls is whole between kelLock and kelUnlock. The status behind
 * kelGetStatusPtr() and the object contexts are the calling thread's. An
 * object made inside a context belongs to that context of that thread:
 * only that thread's kelEnd releases it and only its kelExport moves it (a
 * thread that ends inside a context leaves those objects alive); an object
 * made outside any context belongs to no thread and lives until kelAnnul.
 */
#ifndef FYR_SERVICES_KEL_H
#define FYR_SERVICES_KEL_H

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

/* ---- FitsChan: an ordered list of 80-column header cards ---- */

/* kelFitsChan: a new, empty FitsChan.
 *
 * Given:
 *   source  must be null
 *   sink    must be null
 *   options must be blank
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the new FitsChan; 0 on failure
 * Reports:
 *   "kelFitsChan: cards cannot be read from a source function or written
 *     to a sink function; give null pointers."
 *   "kelFitsChan: the options "^OPTIONS" are not supported; give a blank
 *     string."
 */
int fyrenv_kelFitsChan(const void *source, const void *sink, const char *options, int *status);

/* kelEmptyFits: removes every card of a FitsChan.
 *
 * Given:
 *   fc      the FitsChan
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelEmptyFits(int fc, int *status);

/* kelReserveFits: takes room for a number of cards at once.
 *
 * Given:
 *   fc      the FitsChan, about to be filled with a header of known size
 *   ncards  the cards it is to hold in all; filling it to that makes no
 *           further allocation. The cards and the current card stay.
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelReserveFits(int fc, int ncards, int *status);

/* kelPutFits: puts a card into a FitsChan.
 *
 * Given:
 *   fc        the FitsChan
 *   card      printable ASCII (codes 32 to 126), at most 80 characters
 *             without trailing blanks; kept byte for byte, padded to 80
 *             (lower-case keywords, HIERARCH, CONTINUE, commentary and
 *             duplicate cards alike)
 *   overwrite non-zero: the card replaces the current card; 0: it goes
 *             before it. The current card then follows the new one.
 * Given and returned:
 *   status    inherited status
 * Reports (the channel is then unchanged):
 *   "kelPutFits: the card of keyword "^KEY" has a character outside
 *     printable ASCII (code ^CODE in column ^COLUMN); it is refused."
 *   "kelPutFits: the card "^START..." has ^LENGTH characters, more than the
 *     80 of a header card; it is refused."
 *   "kelPutFits: no card was given (a null pointer)."
 */
void fyrenv_kelPutFits(int fc, const char *card, int overwrite, int *status);

/* The writer of a run of cards for kelLoadFits: it writes the next `count`
 * cards, 80 columns each end to end without terminators, at `cards` and
 * returns 0, or non-zero when it cannot give them. */
typedef int (*KelCardSource)(char *cards, int count, void *context);

/* kelLoadFits: replaces the cards of a FitsChan by cards that a writer
 * gives, in runs.
 *
 * Given:
 *   ncards   the number of cards
 *   source   writes them, in runs, into room of the channel's own; called
 *            outside the object library's lock
 *   context  passed to every call of `source`
 * Returned:
 *   refused  the cards left out, without a report: each card is checked as
 *            kelPutFits checks it. 0 when *status is set on entry.
 * Given and returned:
 *   fc       the FitsChan; its first card is then current
 *   status   inherited status
 * Returned (function value):
 *   1; 0 (the channel then empty) when `source` failed, and on a report
 * Notes:
 *   1. A load that ends after another thread annulled the channel is lost
 *      with it.
 */
int fyrenv_kelLoadFits(int fc, int ncards, KelCardSource source, void *context, int *refused,
                       int *status);

/* kelGetCards: copies a run of cards out of a FitsChan.
 *
 * Given:
 *   count   the most cards to copy
 * Returned:
 *   cards   up to `count` cards, from the current one on, 80 columns each
 *           end to end without terminators
 * Given and returned:
 *   fc      the FitsChan; the card after the last one copied becomes
 *           current
 *   status  inherited status
 * Returned (function value):
 *   the number copied; 0 at the end of the channel
 */
int fyrenv_kelGetCards(int fc, char *cards, int count, int *status);

/* kelClear: clears an attribute of an object.
 *
 * Given:
 *   object    the object
 *   attribute "Card" (any case) for a FitsChan: its first card becomes
 *             current. No other attribute is known.
 * Given and returned:
 *   status    inherited status
 * Reports:
 *   "kelClear: a ^CLASS has no attribute "^ATTRIBUTE" that can be cleared."
 */
void fyrenv_kelClear(int object, const char *attribute, int *status);

/* kelFindFits: finds the next card whose name matches a template.
 *
 * Given:
 *   fc      the FitsChan; the search starts at its current card
 *   name    a keyword template: "%d" stands for one or more digits, "%f"
 *           alone for any card; case does not matter
 *   inc     non-zero: the card after the one found becomes current
 * Returned:
 *   card    the card found, 80 columns and a NUL
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 when found, the card (or, with `inc`, the card after it) current; 0
 *   when not found, the channel at its end
 * Reports:
 *   "kelFindFits: "^TEMPLATE" is no keyword template: '%' must be followed
 *     by 'd', or be "%f" alone."
 */
int fyrenv_kelFindFits(int fc, const char *name, char card[81], int inc, int *status);

/* kelDelFits: deletes the current card; the next card becomes current.
 *
 * Given:
 *   fc      the FitsChan
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelDelFits(int fc, int *status);

/* kelPurgeFits: deletes every card that matches any of several templates,
 * in one pass.
 *
 * Given:
 *   names   `count` keyword templates, as for kelFindFits
 *   count   the number of templates
 * Given and returned:
 *   fc      the FitsChan; the pass starts at its current card and leaves
 *           the channel at its end
 *   status  inherited status
 * Returned (function value):
 *   the number of cards deleted
 * Reports:
 *   a template that is none, as for kelFindFits; then no card is deleted
 */
int fyrenv_kelPurgeFits(int fc, const char *const names[], int count, int *status);

/* kelGetFitsI, kelGetFitsK, kelGetFitsD, kelGetFitsL, kelGetFitsCD,
 * kelGetFitsS: the value of the first card that matches a template.
 *
 * Given:
 *   fc      the FitsChan, looked through whole; the current card does not
 *           move
 *   name    a keyword template, as for kelFindFits
 *   length  (kelGetFitsS) the size of `value` in bytes
 * Returned (nothing is written when no card matches or on failure):
 *   value   kelGetFitsI: a decimal integer ("3.0" and T are none);
 *           kelGetFitsK: a decimal integer of 64 bits;
 *           kelGetFitsD: an integer or a real, with E or D exponent;
 *           kelGetFitsL: 1 for T, 0 for F;
 *           kelGetFitsCD: a complex value "(re, im)" as value[0] and
 *           value[1]; an integer or a real gives (value, 0);
 *           kelGetFitsS: a string, quotes and '' undone, trailing blanks
 *           dropped, and a long string carried on by CONTINUE cards joined
 *           (while the part so far ends in '&' and the next card is a
 *           CONTINUE card with a string, the '&' gives way to it); a NUL
 *           follows it straight away, the string cut to length - 1
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 when found; 0 when no card matches (no report)
 * Reports (^ROUTINE the function's name; ^MEANT "an integer", "a 64-bit
 * integer", "a number", "a logical", "a complex number" or "a text"):
 *   "^ROUTINE: the keyword ^KEY has no value, so not ^MEANT."
 *   "^ROUTINE: the string value of the keyword ^KEY lacks its closing
 *     quote."
 *   "^ROUTINE: the keyword ^KEY has the text value '^VALUE', not ^MEANT."
 *   "^ROUTINE: the keyword ^KEY has the value ^VALUE, which is not ^MEANT."
 *   a template that is none, as for kelFindFits
 * Notes:
 *   1. All but kelGetFitsI and kelGetFitsS read the value as CFITSIO's own
 *      keyword readers do; a value beyond the range of the type is none of
 *      it.
 */
int fyrenv_kelGetFitsI(int fc, const char *name, int *value, int *status);
int fyrenv_kelGetFitsS(int fc, const char *name, char *value, int length, int *status);
int fyrenv_kelGetFitsK(int fc, const char *name, int64_t *value, int *status);
int fyrenv_kelGetFitsD(int fc, const char *name, double *value, int *status);
int fyrenv_kelGetFitsL(int fc, const char *name, int *value, int *status);
int fyrenv_kelGetFitsCD(int fc, const char *name, double value[2], int *status);

/* kelSetFitsI, kelSetFitsK, kelSetFitsD, kelSetFitsL, kelSetFitsCD,
 * kelSetFitsS: set the value of a keyword.
 *
 * Given:
 *   fc      the FitsChan
 *   name    the keyword (not a template): 8 characters or fewer for an
 *           ordinary card, upper-cased; a longer one, one with blanks or
 *           one given as "HIERARCH name" makes a HIERARCH card, its name
 *           as given
 *   value   an integer, a 64-bit integer, a double (finite), a flag (T for
 *           non-zero), a complex value (value[0] real, value[1] imaginary,
 *           both finite) or a text (its trailing blanks dropped)
 *   comment the card's comment, cut to what fits; blank for none; null
 *           keeps the comment of the card replaced
 * Given and returned:
 *   status  inherited status
 * Reports (^ROUTINE the function's name; the channel is then unchanged):
 *   "^ROUTINE: "^KEY" is no keyword that a header card can have."
 *   "^ROUTINE: the text given for ^KEY has a character outside printable
 *     ASCII (code ^CODE)."
 *   "^ROUTINE: the value given for ^KEY is not finite, which FITS cannot
 *     write."
 *   "^ROUTINE: no card can be made for the keyword ^KEY."
 *   "kelSetFitsS: no text was given (a null pointer)."
 * Notes:
 *   1. The first card of the keyword (with the CONTINUE cards of its long
 *      string) is replaced in its place; without one the card goes at the
 *      end of the channel. The current card stays on the card it was on,
 *      or on the first new card when it was one of those replaced.
 *   2. Values are written as CFITSIO writes them, a double as the
 *      shortest text that reads back exactly. A string that does not fit
 *      on one card is written whole across CONTINUE cards, each part but
 *      the last ending in '&', the comment on the last card; kelGetFitsS
 *      and CFITSIO's long-string reader read it back joined.
 */
void fyrenv_kelSetFitsI(int fc, const char *name, int value, const char *comment, int *status);
void fyrenv_kelSetFitsK(int fc, const char *name, int64_t value, const char *comment, int *status);
void fyrenv_kelSetFitsD(int fc, const char *name, double value, const char *comment, int *status);
void fyrenv_kelSetFitsL(int fc, const char *name, int value, const char *comment, int *status);
void fyrenv_kelSetFitsCD(int fc, const char *name, const double value[2], const char *comment,
                         int *status);
void fyrenv_kelSetFitsS(int fc, const char *name, const char *value, const char *comment,
                        int *status);

/* kelRead: reads the first object that the cards of a FitsChan describe.
 *
 * Given and returned:
 *   chan    the FitsChan; the cards the object was read from are removed
 *   status  inherited status
 * Returned (function value):
 *   the new Wcs object (a world coordinate description with its
 *   distortions); 0 when the channel describes none, the channel then as
 *   it was
 * Reports:
 *   none for the cards themselves: a card that cannot be read is no
 *   failure (note 3).
 * Notes:
 *   1. The whole channel is looked at, whatever its current card. The
 *      primary description is read when it has a card that can be read,
 *      otherwise the first such alternate in letter order (A to Z). Exactly
 *      the cards of that description that were read are removed; every
 *      other card stays in order, and the current card stays on its card
 *      or moves to the next card left.
 *   2. The keywords a read takes (a: the alternate letter, blank or A to Z;
 *      i, j: axis numbers from 1 to 99; m, p, q: numbers from 0 to 99;
 *      written without leading zeros unless said; in upper case):
 *        FITS WCS: WCSAXESa CTYPEia CUNITia CRPIXja CRVALia CDELTia
 *          CNAMEia CRDERia CSYERia CZPHSia CPERIia PCi_ja CDi_ja PVi_ma
 *          PSi_ma LONPOLEa LATPOLEa RADESYSa EQUINOXa WCSNAMEa RESTFRQa
 *          RESTWAVa SPECSYSa SSYSOBSa SSYSSRCa VELOSYSa VELANGLa ZSOURCEa
 *          (TPV's polynomial is carried by PVi_ma)
 *        older and informal forms: CROTAia EPOCHa VELREFa VSOURCEa; for
 *          the primary RADECSYS RESTFREQ PC00i00j CD00i00j PROJPm; the
 *          double-indexed keywords with leading zeros (PC01_02 is PC1_2)
 *        distortion conventions: CPDISja CQDISia DPja DQia (record-valued,
 *          'field: number', one card per field) CPERRja CQERRia DVERRa;
 *          for the primary D2IMDISj D2IMERRj D2IMj (record-valued)
 *        SIP (primary): A_ORDER B_ORDER AP_ORDER BP_ORDER A_DMAX B_DMAX
 *          A_p_q B_p_q AP_p_q BP_p_q
 *        Digitized Sky Survey plate solution (primary): PLTRAH PLTRAM
 *          PLTRAS PLTDECSN PLTDECD PLTDECM PLTDECS XPIXELSZ YPIXELSZ PPO3
 *          PPO6 AMDXm AMDYm CNPIXj (PLATEID, PLTSCALE and the other PPOn
 *          stay)
 *        IRAF TNX and ZPX polynomials (primary): WATi_nnn with i from 1
 *          (WAT0_nnn, the pixel system, stays)
 *      Not part of any description, and so never taken: keywords in lower
 *      case or with other leading zeros ("ctype1", "CTYPE01"), HIERARCH
 *      cards, and the observation and time metadata that all descriptions
 *      share (DATE-OBS, DATE-AVG, DATE-BEG, DATE-END, MJD-OBS and the other
 *      MJD-, TIMESYS, MJDREF, DATEREF, TSTART, TSTOP, OBSGEO-X/Y/Z ...).
 *   3. A card is read when its value is of its keyword's kind: WCSAXES an
 *      integer from 0 to 99; the orders and VELREF integers from 0; CTYPE,
 *      CUNIT, CNAME, RADESYS, RADECSYS, WCSNAME, SPECSYS, SSYSOBS, SSYSSRC,
 *      PS, CPDIS, CQDIS and D2IMDIS strings; EQUINOX and EPOCH a number or
 *      one of 'J2000', 'J2000.0', 'B1950' (a J or B and a number); every
 *      other one a finite number, with E or D exponent. A card without a
 *      value or with a value of another kind stays, and the description is
 *      read from its other cards (CRVAL1 = 'ten', RADESYS = 2000).
 *   4. A keyword that appears twice keeps its first value; both cards go.
 *      A string carried on by CONTINUE cards is read joined, and its
 *      CONTINUE cards go with its card.
 */
int fyrenv_kelRead(int chan, int *status);

/* kelGetCard: the index of the current card.
 *
 * Given:
 *   fc      the FitsChan
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the index, from 1; kelNCard + 1 at the end of the channel
 */
int fyrenv_kelGetCard(int fc, int *status);

/* kelSetCard: makes a card current.
 *
 * Given:
 *   fc      the FitsChan
 *   card    the index, from 1; below 1 gives the first card, beyond the
 *           last the end of the channel
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelSetCard(int fc, int card, int *status);

/* kelNCard: the number of cards in a FitsChan.
 *
 * Given:
 *   fc      the FitsChan
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the number of cards
 */
int fyrenv_kelNCard(int fc, int *status);

/* ---- FitsTable ----
 *
 * A table of named columns (names compared without regard to case) and the
 * header cards that go with them. Each column has a type code (KEL__INTTYPE,
 * KEL__DOUBLETYPE, KEL__STRINGTYPE, KEL__FLOATTYPE, KEL__SINTTYPE,
 * KEL__BYTETYPE, KEL__KINTTYPE, KEL__UKINTTYPE, KEL__LOGICALTYPE,
 * KEL__BITTYPE, KEL__COMPLEXTYPE and KEL__DCOMPLEXTYPE hold data; a column
 * of another FITS type, KEL__UNDEFTYPE, only describes the header), a
 * number of elements per cell ("ColumnLength"; for a string column the
 * number of strings, for a bit column the bits) and, for strings, their
 * length ("ColumnLenC"). Column data are elements end to end in row order,
 * native byte order; strings are fixed-width fields, blank padded, without
 * terminators. The elements of the types beyond the first six:
 *   KEL__KINTTYPE      signed 64-bit integers ('K')
 *   KEL__UKINTTYPE     unsigned 64-bit integers ('K' with TZEROn
 *                      9223372036854775808), held exactly; Fortran, which
 *                      has no unsigned type, sees the same bits as a signed
 *                      64-bit integer
 *   KEL__LOGICALTYPE   one byte each, as the file has it: 'T', 'F', or 0
 *                      for an undefined element
 *   KEL__BITTYPE       bits packed as the file packs them, the first one
 *                      the highest bit of a byte: a cell of ColumnLength
 *                      bits is (ColumnLength + 7) / 8 bytes, and its
 *                      padding bits are written as zeros
 *   KEL__COMPLEXTYPE   (real, imaginary) pairs of floats ('C');
 *   KEL__DCOMPLEXTYPE  of doubles ('M'): ColumnLength counts pairs, and
 *                      each keeps its bits (a NaN is not replaced)
 *
 * The table has as many rows ("NRow") as the longest column put into it;
 * a column with fewer rows reads as if its missing elements were
 * undefined. A column whose cells hold no bytes (TFORMn '0J') has the rows
 * of the NAXIS2 of the header the table was made from, whatever is put
 * into it. A float or double element is undefined when it is a NaN or the
 * most negative finite value of its type.
 *
 * Reports that every call which names a column can give:
 *   "^ROUTINE: the table has no column named "^NAME"." */

/* kelFitsTable: a new table from a binary-table header.
 *
 * Given:
 *   header  a FitsChan holding a binary-table header, left as it is; 0: an
 *           empty table without cards
 *   options must be blank
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the new FitsTable, its columns holding no data yet; 0 on failure
 * Reports (^N the column number):
 *   "kelFitsTable: TFIELDS is not a number of columns from 0 to 999."
 *   "kelFitsTable: the header gives no TFORM^N for column ^N."
 *   "kelFitsTable: TFORM^N = '^TFORM' is no binary-table column format
 *     that can be read."
 *   "kelFitsTable: TDIM^N = '^TDIM' is no list of axis lengths."
 *   "kelFitsTable: TDIM^N = '^TDIM' does not hold the elements of TFORM^N =
 *     '^TFORM'."
 *   "kelFitsTable: column ^N has the name "^NAME" of an earlier column."
 *   "kelFitsTable: the options "^OPTIONS" are not supported; give a blank
 *     string."
 * Notes:
 *   1. The columns come from TFIELDS, TTYPEn, TFORMn (read by CFITSIO's
 *      own TFORM parser), TDIMn and TUNITn; a header without TFIELDS gives
 *      no columns. Those cards and the other structural ones (XTENSION,
 *      BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, THEAP, END) are not kept;
 *      every other card is, in its order.
 *   2. B, I, J, E, D, A, K, L, X, C and M give the types that carry data;
 *      'K' with TZEROn 9223372036854775808 (and no TSCALn but 1) gives
 *      KEL__UKINTTYPE, its TZEROn and TSCALn then not kept among the other
 *      cards (kelGetTableHeader writes TZEROn again). A variable-length
 *      array ('1P' or '1Q' and one of those letters) gives a
 *      variable-length column of its elements' type (see Variable-length
 *      columns below), 'PK' with that TZEROn one of KEL__UKINTTYPE; one of
 *      another repeat count gives KEL__UNDEFTYPE.
 *   3. A string column's cell holds ColumnLength strings of ColumnLenC
 *      characters: the first TDIMn axis is the string length, the others
 *      give the strings per cell; without TDIMn, 'rAw' holds r/w strings of
 *      w (when w divides r, else one string of r) and 'rA' one string of r.
 */
int fyrenv_kelFitsTable(int header, const char *options, int *status);

/* kelGetTableHeader: the whole binary-table header of a table as it is.
 *
 * Given:
 *   table   the FitsTable
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   a new FitsChan, which the caller annuls: XTENSION, BITPIX, NAXIS,
 *   NAXIS1, NAXIS2 (NRow), PCOUNT, GCOUNT, TFIELDS, then TTYPEn, TFORMn,
 *   TDIMn (for a cell of more than one axis) and TUNITn of each column,
 *   then the table's other cards in their order; 0 on failure
 * Reports:
 *   "kelGetTableHeader: the card ^KEY = ^VALUE cannot be made."
 */
int fyrenv_kelGetTableHeader(int table, int *status);

/* kelGetI: an integer attribute of a table.
 *
 * Given:
 *   table     the FitsTable
 *   attribute "NRow", "NColumn", or "ColumnType(", "ColumnLength(",
 *             "ColumnLenC(" (string length, 0 for other columns),
 *             "ColumnNdim(" (axes of a cell) or "ColumnVariable(" (1 for a
 *             variable-length column, else 0) followed by a column name and
 *             ")"
 * Given and returned:
 *   status    inherited status
 * Returned (function value):
 *   the value; 0 on failure
 * Reports:
 *   "kelGetI: the table has no column named "^NAME"."
 *   "kelGetI: a FitsTable has no integer attribute "^ATTRIBUTE"."
 */
int fyrenv_kelGetI(int table, const char *attribute, int *status);

/* kelColumnName, kelColumnUnit: the name of a column by its index, and
 * the unit of a column by its name.
 *
 * Given:
 *   table   the FitsTable
 *   index   (kelColumnName) the column's index, from 1
 *   column  (kelColumnUnit) the column's name
 *   length  (kelColumnUnit) the size of `unit` in bytes
 * Returned:
 *   name    the name, 200 characters and a NUL
 *   unit    the unit; blank when the column has none
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelColumnName: there is no column ^INDEX in a table of ^NCOL columns."
 *   a column not there (kelColumnUnit)
 */
void fyrenv_kelColumnName(int table, int index, char name[201], int *status);
void fyrenv_kelColumnUnit(int table, const char *column, char *unit, int length, int *status);

/* kelColumnSize: the bytes of a column's data.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the bytes for all NRow rows as kelGetColumnData gives them (a string
 *   column: elements times the string length); 0 for a column that holds
 *   no data
 * Reports:
 *   "kelColumnSize: the column "^NAME" has more bytes than memory can
 *     address."
 */
size_t fyrenv_kelColumnSize(int table, const char *column, int *status);

/* kelGetColumnData: copies a column's data out.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   fnull   the value given for undefined float elements
 *   dnull   the value given for undefined double elements
 *   size    the bytes at `data`
 * Returned:
 *   data    as many whole elements of all NRow rows as `size` bytes hold;
 *           missing integer elements are 0, missing strings blank
 *   nelem   the elements copied; 0 for a column that holds no data
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelGetColumnData: the column "^NAME" has more bytes than memory can
 *     address."
 */
void fyrenv_kelGetColumnData(int table, const char *column, float fnull, double dnull, size_t size,
                             void *data, size_t *nelem, int *status);

/* The stored data of one column, as kelHoldColumns sees it. */
typedef struct KelColumnData {
    int type;         /* the column's type code */
    int nel;          /* elements (strings, for a string column) per cell */
    int clen;         /* string length; 0 for other columns */
    int rows;         /* rows stored: those up to NRow past them are undefined */
    const void *data; /* rows x the cell's bytes, native order; null when none */
} KelColumnData;

/* What kelHoldColumns gives: NRow and every column, columns[i] being
 * column i + 1, as they were at the time of the hold. */
typedef struct KelHeldColumns {
    int nrow;
    int ncol;
    const KelColumnData *columns;
    void *hold; /* what keeps them; for kelReleaseColumns alone */
} KelHeldColumns;

/* kelHoldColumns: holds the stored data of every column of a table as it
 * is now, so that a whole table can be read out without a copy of each
 * column.
 *
 * Given:
 *   table   the FitsTable
 * Returned:
 *   held    NRow, the columns and their data; all zero after a failure
 * Given and returned:
 *   status  inherited status
 * Notes:
 *   1. What *held gives stays alive and unchanged until
 *      kelReleaseColumns(held), whatever is put into the table (or
 *      annulled) meanwhile, and is read without the library's lock, on any
 *      thread.
 *   2. A column that holds no data gives rows 0 and null.
 */
void fyrenv_kelHoldColumns(int table, KelHeldColumns *held, int *status);

/* kelReleaseColumns: ends a hold of kelHoldColumns.
 *
 * Given and returned:
 *   held    the hold; zeroed. One all zero is left as it is.
 * Notes:
 *   1. Cannot fail; takes no status.
 */
void fyrenv_kelReleaseColumns(KelHeldColumns *held);

/* kelPutColumnData: replaces a column's data with a copy.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   clen    for a string column the length of each string (at least 1),
 *           which becomes the column's string length; otherwise ignored
 *   size    the bytes at `data`: whole rows, at most 2147483647 of them
 *   data    the elements; null is accepted when `size` is 0
 * Given and returned:
 *   status  inherited status
 * Reports (^ROUTINE kelPutColumnData, or kelNewColumnData for its checks):
 *   "^ROUTINE: the column "^NAME" (type ^TYPE) cannot hold data."
 *   "^ROUTINE: the strings of column "^NAME" cannot be ^CLEN characters
 *     long."
 *   "^ROUTINE: a cell of column "^NAME" would pass 2^31 bytes."
 *   "^ROUTINE: ^SIZE bytes are no whole number of rows (of at most
 *     2147483647) for column "^NAME", whose cells have ^CELL bytes."
 *   "kelPutColumnData: no data were given for column "^NAME"."
 */
void fyrenv_kelPutColumnData(int table, const char *column, int clen, size_t size, const void *data,
                             int *status);

/* kelNewColumnData: new storage, not yet filled, for a column's data.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   clen     as for kelPutColumnData
 *   size     the bytes of storage, under the checks of kelPutColumnData
 * Returned:
 *   storage  its address; null when `size` is 0, and on failure
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the handle that owns the storage; null on failure
 * Reports:
 *   those of kelPutColumnData's checks, under kelNewColumnData
 * Notes:
 *   1. The storage is not the column's yet: the caller fills all of it,
 *      holding no lock of the library so that other threads' calls go on
 *      meanwhile, then ends the handle with kelPutNewColumnData or
 *      kelFreeNewColumnData. Nothing else sees the storage before it is put
 *      in place.
 */
KelNewColumn *fyrenv_kelNewColumnData(int table, const char *column, int clen, size_t size,
                                      void **storage, int *status);

/* kelPutNewColumnData: puts a handle's storage in place as the column's
 * data.
 *
 * Given:
 *   data    the handle, released on return; null does nothing
 * Given and returned:
 *   status  runs whatever it holds
 * Notes:
 *   1. The storage replaces the column's data whole and without a copy, as
 *      kelPutColumnData would with a copy of it. A table annulled since
 *      kelNewColumnData takes nothing: the put is lost with it.
 */
void fyrenv_kelPutNewColumnData(KelNewColumn *data, int *status);

/* kelFreeNewColumnData: releases a handle and its storage unused (a
 * filling that failed).
 *
 * Given:
 *   data    the handle; null is accepted. Cannot fail.
 */
void fyrenv_kelFreeNewColumnData(KelNewColumn *data);

/* kelAddColumn: adds a column without data at the end of a table.
 *
 * Given:
 *   table   the FitsTable
 *   name    1 to 68 characters, not yet in the table
 *   type    one of the codes that hold data (a bit column's axes count
 *           its bits)
 *   ndim    the axes of a cell (0: one element)
 *   dims    their lengths, dims[0..ndim-1]
 *   clen    for a string column the length of its strings (the axes then
 *           count the strings)
 *   unit    the unit; blank or null for none
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelAddColumn: a column name must have 1 to 68 characters ("^NAME")."
 *   "kelAddColumn: the table already has a column named "^NAME"."
 *   "kelAddColumn: ^TYPE is no column type a table can hold data of."
 *   "kelAddColumn: strings cannot be ^CLEN characters long."
 *   "kelAddColumn: the cell shape needs 0 or more axes, with their
 *     lengths."
 *   "kelAddColumn: the cell shape has a negative axis or more than 2^31
 *     bytes."
 */
void fyrenv_kelAddColumn(int table, const char *name, int type, int ndim, const int *dims, int clen,
                         const char *unit, int *status);

/* ---- A table's header, changed before it is written ----
 *
 * A table's header is the cards it makes from its columns and rows
 * (XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS, THEAP, END,
 * TTYPEn, TFORMn, TDIMn, TUNITn: kelGetTableHeader makes them afresh for
 * the columns and rows it holds then) and its ordinary cards, every other
 * card, in their order, which fyrFt2bt writes as they are (TSCALn, TZEROn
 * and TNULLn among them: a column with TSCALn or TZEROn is written scaled).
 * The calls below change the ordinary cards; a card the table makes is not
 * edited as a card (its column is), and an edit that would touch one is
 * refused with a report, the table left as it was. */

/* kelSetTableHeader: replaces a table's ordinary cards by those of a
 * FitsChan.
 *
 * Given:
 *   table   the FitsTable
 *   header  a FitsChan, as kelGetTableHeader gives one and the caller
 *           changed: its cards but the ones the table makes become the
 *           table's ordinary cards, in its order; END cards are passed
 *           over. It is only read.
 * Given and returned:
 *   status  inherited status
 * Reports (the table is then unchanged):
 *   "kelSetTableHeader: ^KEY = ^VALUE is not what the table's columns and
 *     rows make of it (^OWN); the table's header is left as it was." -- a
 *     card the table makes that says otherwise than the table's own, or
 *     that the table has none of (^OWN "none"). Such a card agrees when it
 *     gives the same text, the same number ("2", "2.0") or, for TFORMn,
 *     the same format as CFITSIO reads it ('1J', 'J').
 */
void fyrenv_kelSetTableHeader(int table, int header, int *status);

/* kelSetTableCard: adds or changes one ordinary card of a table.
 *
 * Given:
 *   table   the FitsTable
 *   card    the card, as kelPutFits takes one (printable ASCII, at most 80
 *           characters without trailing blanks)
 * Given and returned:
 *   status  inherited status
 * Reports (the table is then unchanged):
 *   "kelSetTableCard: ^KEY is a card the table makes from its columns and
 *     rows; it is not edited as a card."
 *   the reports of kelPutFits about the card, naming kelSetTableCard
 * Notes:
 *   1. A card replaces the first ordinary card of its keyword (of its name,
 *      for a HIERARCH card), in its place, or is added after the last one
 *      when there is none. A COMMENT, HISTORY or blank card is always
 *      added after the last.
 */
void fyrenv_kelSetTableCard(int table, const char *card, int *status);

/* kelDelTableCard: deletes ordinary cards of a table by keyword.
 *
 * Given:
 *   table    the FitsTable
 *   keyword  the keyword, or a keyword template as kelFindFits takes one
 *            ("TDISP%d"); every ordinary card that matches goes
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the number of cards deleted (0 when none matched); 0 on failure
 * Reports (the table is then unchanged):
 *   "kelDelTableCard: ^KEY is a card the table makes from its columns and
 *     rows; it is not edited as a card." -- the keyword or template
 *     matches one ("NAXIS2", "TFORM%d", "%f")
 *   "kelDelTableCard: "^TEMPLATE" is no keyword template: '%' must be
 *     followed by 'd', or be "%f" alone."
 */
int fyrenv_kelDelTableCard(int table, const char *keyword, int *status);

/* ---- Variable-length columns ----
 *
 * A variable-length column (TFORMn 'PJ(12)', 'QD(500)', 'PA(80)' ...) has
 * the type code of its elements (KEL__INTTYPE for 'PJ', KEL__STRINGTYPE for
 * 'PA', any type that holds data) and the attribute "ColumnVariable" 1;
 * each row holds its own number of elements, 0 included. Its
 * "ColumnLength" is the most elements of any row (the TFORMn's maximum for
 * a column without data yet), its "ColumnLenC" 0: a row of a string
 * column is one string of its length in characters, a row of a bit column
 * counts bits. A row past those put into the column, up to NRow, holds no
 * elements. kelColumnSize and kelGetColumnData give no data of such a
 * column; its rows are read by the calls below, and its elements are
 * undefined as those of a fixed column are (a NaN float, a logical 0, an
 * integer equal to the TNULLn among the table's cards).
 *
 * kelGetTableHeader writes such a column as '1P' (or '1Q') and its letter,
 * with the most elements of a row: '1PJ(12)'; PCOUNT is the bytes of the
 * elements of every variable-length column, which fyrFt2bt lays out as
 * one heap after the rows, column after column, without gaps. A column
 * read with 'Q' descriptors, or added with them, is written with 'Q', and
 * so is a 'P' column whose elements would lie past 2^31 - 1 bytes into
 * the heap.
 *
 * Reports that every call below that names a column can give:
 *   "^ROUTINE: the column "^NAME" is not of variable length." */

/* Where a row's elements lie: `offset` bytes from the column's first
 * element, `length` elements (bits of a bit column, characters of a string
 * column). */
typedef struct KelRowExtent {
    int64_t offset;
    int64_t length;
} KelRowExtent;

/* kelAddVariableColumn: adds a variable-length column without data at the
 * end of a table.
 *
 * Given:
 *   table       the FitsTable
 *   name        1 to 68 characters, not yet in the table
 *   type        one of the codes that hold data, the elements' type
 *   descriptor  'P' (32-bit descriptors) or 'Q' (64-bit) for the file
 *   unit        the unit; blank or null for none
 * Given and returned:
 *   status      inherited status
 * Reports:
 *   those of kelAddColumn about the name and the type, under
 *   kelAddVariableColumn
 *   "kelAddVariableColumn: '^DESCRIPTOR' is no array descriptor; give 'P'
 *     or 'Q'."
 */
void fyrenv_kelAddVariableColumn(int table, const char *name, int type, char descriptor,
                                 const char *unit, int *status);

/* kelPutVariableRows: replaces the rows of a variable-length column with a
 * copy.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   nrow     the rows given, from 0 to 2147483647
 *   lengths  the elements of each row, lengths[0..nrow-1]
 *   size     the bytes at `data`: the elements of every row
 *   data     the elements of the rows end to end in row order, native byte
 *            order (a row of a bit column padded to whole bytes); null is
 *            accepted when `size` is 0
 * Given and returned:
 *   status   inherited status
 * Reports (^ROUTINE kelPutVariableRows, or kelNewVariableRows and
 * kelNewVariableElements for their checks):
 *   "^ROUTINE: ^NROW is no number of rows (0 to 2147483647)."
 *   "^ROUTINE: row ^ROW of column "^NAME" has a negative length (^LENGTH)."
 *   "^ROUTINE: the rows of column "^NAME" have more elements than memory
 *     can address."
 *   "kelPutVariableRows: ^SIZE bytes are not the ^BYTES bytes of the
 *     elements of the rows given for column "^NAME"."
 */
void fyrenv_kelPutVariableRows(int table, const char *column, int nrow, const int64_t *lengths,
                               size_t size, const void *data, int *status);

/* kelNewVariableRows: new rows, not yet filled, for a variable-length
 * column: the rows' extents first, then (kelNewVariableElements) the
 * storage of their elements.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   nrow     the rows, from 0 to 2147483647
 * Returned:
 *   extents  nrow extents, lengths 0; the caller sets each length and may
 *            use each offset as it likes until the handle is put in place.
 *            Null when nrow is 0, and on failure.
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the handle, which kelPutNewColumnData puts in place or
 *   kelFreeNewColumnData frees; null on failure
 * Notes:
 *   1. As for kelNewColumnData, the storage is the caller's alone until it
 *      is put in place, and is filled holding no lock of the library.
 *      kelPutNewColumnData sets the offsets: each row's elements straight
 *      after those of the row before.
 */
KelNewColumn *fyrenv_kelNewVariableRows(int table, const char *column, int nrow,
                                        KelRowExtent **extents, int *status);

/* kelNewVariableElements: the storage of the elements of new rows.
 *
 * Given:
 *   data     a handle of kelNewVariableRows whose lengths are set
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   storage for the elements of every row end to end in row order (a row of
 *   a bit column padded to whole bytes), for the caller to fill; null when
 *   they have no bytes, and on failure (the handle is then still to be
 *   freed)
 * Reports:
 *   "kelNewVariableElements: the handle is not one of new variable-length
 *     rows, or has its elements already."
 *   the reports of kelPutVariableRows about lengths, under
 *   kelNewVariableElements
 * Notes:
 *   1. kelPutNewColumnData refuses a handle of kelNewVariableRows without
 *      its elements: "kelPutNewColumnData: the rows of column "^NAME" were
 *      given no elements (kelNewVariableElements)."
 */
void *fyrenv_kelNewVariableElements(KelNewColumn *data, int *status);

/* kelRowLength: the elements of one row of a column.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   row     the row, from 1 to NRow
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the row's elements (bits, characters); ColumnLength for a column of
 *   fixed length; 0 on failure
 * Reports:
 *   "^ROUTINE: there is no row ^ROW in a table of ^NROW rows."
 */
int64_t fyrenv_kelRowLength(int table, const char *column, int row, int *status);

/* kelGetRowData: copies one row of a variable-length column out.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   row     the row, from 1 to NRow
 *   fnull   the value given for undefined float elements
 *   dnull   the value given for undefined double elements
 *   size    the bytes at `data`
 * Returned:
 *   data    as many whole elements of the row as `size` bytes hold (of a
 *           bit column whole bytes of bits)
 *   nelem   the elements copied (bits, characters)
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "^ROUTINE: there is no row ^ROW in a table of ^NROW rows."
 */
void fyrenv_kelGetRowData(int table, const char *column, int row, float fnull, double dnull,
                          size_t size, void *data, int64_t *nelem, int *status);

/* What kelHeldVariableRows gives of a held variable-length column: row r
 * (from 0, below `rows`) holds extents[r].length elements at
 * (const char *) elements + extents[r].offset. */
typedef struct KelVariableColumn {
    int type;                    /* the elements' type code */
    int rows;                    /* rows stored: those up to NRow hold none */
    const KelRowExtent *extents; /* null when rows is 0 */
    const void *elements;        /* null when no row holds an element */
} KelVariableColumn;

/* kelHeldVariableRows: the rows of a variable-length column of a hold,
 * without a copy.
 *
 * Given:
 *   held    a hold of kelHoldColumns; its entry of a variable-length
 *           column has rows 0 and null data
 *   column  the column's index, from 1 to held->ncol
 * Returned:
 *   rows    the column's rows, alive and unchanged as long as the hold;
 *           all zero for a column of fixed length or an index out of range
 * Returned (function value):
 *   1 for a variable-length column, else 0
 * Notes:
 *   1. Cannot fail; takes no status, and no lock: it reads the hold.
 */
int fyrenv_kelHeldVariableRows(const KelHeldColumns *held, int column, KelVariableColumn *rows);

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

/* ---- Wcs: a world coordinate system read by kelRead ---- */

/* kelWcsGetC, kelWcsGetD: the value of a keyword of a Wcs.
 *
 * Given:
 *   wcs     the Wcs
 *   keyword any case; a keyword with an alternate letter answers only for
 *           the Wcs's own alternate; a record-valued card's field as
 *           keyword.field ("DP1.NAXES")
 *   length  (kelWcsGetC) the size of `value` in bytes
 * Returned:
 *   value   kelWcsGetC: as text (a string unquoted, a number as written);
 *           kelWcsGetD: as a number
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 when the Wcs holds the keyword, else 0
 * Reports:
 *   "kelWcsGetD: the WCS keyword ^KEY holds the text '^VALUE', not a
 *     number."
 */
int fyrenv_kelWcsGetC(int wcs, const char *keyword, char *value, int length, int *status);
int fyrenv_kelWcsGetD(int wcs, const char *keyword, double *value, int *status);

/* kelWcsNAxis: the number of axes of a Wcs.
 *
 * Given:
 *   wcs     the Wcs
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   WCSAXES or the largest axis number of the description's keywords,
 *   whichever is larger
 */
int fyrenv_kelWcsNAxis(int wcs, int *status);

/* kelWcsAlternate: the alternate letter of a Wcs.
 *
 * Given:
 *   wcs     the Wcs
 * Returned:
 *   letter  ' ' for the primary description, 'A' to 'Z' otherwise
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_kelWcsAlternate(int wcs, char *letter, int *status);

#ifdef __cplusplus
}
#endif
#endif
