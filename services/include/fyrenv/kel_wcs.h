/*
 * Kel object library: Wcs, a world coordinate system read by kelRead
 * (<fyrenv/kel_fitschan.h>) from a FitsChan's cards.
 *
 * The rules every call of the object library follows (identifiers, the
 * inherited status, the reports every call can give, texts, object
 * contexts, threads) are those of <fyrenv/kel.h>, which includes this
 * header with the others of the library.
 */
#ifndef FYRENV_KEL_WCS_H
#define FYRENV_KEL_WCS_H

#include <fyrenv/kel_objects.h>

#ifdef __cplusplus
extern "C" {
#endif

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
