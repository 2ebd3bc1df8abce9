/*
 * FITS unit allocator.
 *
 * Units come from CFITSIO's own unit table, the one behind its Fortran
 * routines and CFITS2Unit/CUnit2FITS, so a unit handed out here never
 * collides with one that CFITSIO gives a C caller's fitsfile pointer, and a
 * file opened under it is reachable through CUnit2FITS(unit) and through
 * CFITSIO's Fortran routines alike.
 */
#ifndef FYR_SERVICES_UNITS_H
#define FYR_SERVICES_UNITS_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reserves a free unit and puts it in *unit. When none is left, reports
 * "No free FITS unit numbers are left." and sets *status to ERR__GENERAL.
 * Does nothing while *status is set. */
void getUnit(int *unit, int *status);

/* Gives `unit` back once no file is open under it (CFITSIO's close leaves
 * the unit reserved for this call). Runs whatever *status holds and never
 * changes it or reports: a unit under which a file is still open, units that
 * were never handed out here (a C caller's pointer's unit) and numbers that
 * are no unit (0, -1, out of range) are left as they are. */
void releaseUnit(int unit, int *status);

#ifdef __cplusplus
}
#endif
#endif
