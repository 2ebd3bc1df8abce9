/*
 * FITS unit allocator.
 *
 * Units come from CFITSIO's own unit table, the one behind its Fortran
 * routines and CFITS2Unit/CUnit2FITS, so a unit handed out here never
 * collides with one that CFITSIO gives a C caller's fitsfile pointer, and a
 * file opened under it is reachable through CUnit2FITS(unit) and through
 * CFITSIO's Fortran routines alike.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Threads: see Threads in fyr.h. Of the allocator in particular: the
 * changes these functions make to the unit table are made one at a time,
 * and every change that the library makes to it goes through them
 * (placeFileUnit holds what CFITSIO's Fortran open, create and close would
 * write there), so that files are opened and closed outside that lock and
 * a search of the table never sees a unit in the middle of a change.
 */
#ifndef FYR_SERVICES_UNITS_H
#define FYR_SERVICES_UNITS_H

#include <fitsio.h>
#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* getUnit: reserves a free unit.
 *
 * Returned:
 *   unit    the unit
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "No free FITS unit numbers are left." (ERR__GENERAL)
 */
void fyrenv_getUnit(int *unit, int *status);

/* releaseUnit: gives a unit back once no file is open under it.
 *
 * Given:
 *   unit    the unit; CFITSIO's close leaves it reserved for this call. A
 *           unit under which a file is still open, units that were never
 *           handed out here (a C caller's pointer's unit) and numbers that
 *           are no unit (0, -1, out of range) are left as they are.
 * Given and returned:
 *   status  runs whatever it holds; never changed, nothing reported
 */
void fyrenv_releaseUnit(int unit, int *status);

/* unitOfFile: the unit under which CFITSIO's unit table holds a file.
 *
 * Given:
 *   file     the open file
 * Returned:
 *   entered  1 when the table held none and the file was entered under a
 *            free unit, which stays taken until releaseFileUnit gives it
 *            back; else 0
 * Returned (function value):
 *   the unit (CFITS2Unit's answer); 0 for a null file and when no unit is
 *   free. Nothing is reported.
 */
int fyrenv_unitOfFile(fitsfile *file, int *entered);

/* releaseFileUnit: gives back a unit that unitOfFile entered.
 *
 * Given:
 *   unit    the unit; given back only when it still holds `file` (a close
 *           through fyr has already given it back)
 *   file    the file
 * Never reports.
 */
void fyrenv_releaseFileUnit(int unit, fitsfile *file);

/* placeFileUnit: puts a file under a unit, or takes it off.
 *
 * Given:
 *   unit    a unit that getUnit reserved and that holds no file; or, with a
 *           null `file`, a unit that holds a file
 *   file    the open file; null: the file that `unit` holds is taken off
 *           the table and the unit left reserved (what CFITSIO's Fortran
 *           close leaves)
 * Returned (function value):
 *   1 when the table changed; 0 when `unit` was not in that state (nothing
 *   is changed). Never reports.
 * Notes:
 *   1. The file itself is opened before, and closed after, by the caller
 *      with CFITSIO's C calls.
 */
int fyrenv_placeFileUnit(int unit, fitsfile *file);

#ifdef __cplusplus
}
#endif
#endif
