/*
 * Kel object library: FitsChan, an ordered list of 80-column header cards,
 * its cards' typed values, and kelRead, which reads the objects (Wcs) the
 * cards describe.
 *
 * The rules every call of the object library follows (identifiers, the
 * inherited status, the reports every call can give, texts, object
 * contexts, threads) are those of <fyrenv/kel.h>, which includes this
 * header with the others of the library.
 */
#ifndef FYRENV_KEL_FITSCHAN_H
#define FYRENV_KEL_FITSCHAN_H

#include <fyrenv/kel_objects.h>

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif
#endif
