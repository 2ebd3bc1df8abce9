/*
 * FITS unit allocator.
 *
 * Units come from CFITSIO's own unit table, the one behind its Fortran
 * routines and CFITS2Unit/CUnit2FITS, so a unit handed out here never
 * collides with one that CFITSIO gives a C caller's fitsfile pointer, and a
 * file opened under it is reachable through CUnit2FITS(unit) and through
 * CFITSIO's Fortran routines alike.
 *
 * Threads: any thread may call; the changes these functions make to the
 * unit table are made one at a time, and every change that the library
 * makes to it goes through them (placeFileUnit holds what CFITSIO's Fortran
 * open, create and close would write there), so that files are opened and
 * closed outside that lock and a search of the table never sees a unit in
 * the middle of a change.
 */
#ifndef FYR_SERVICES_UNITS_H
#define FYR_SERVICES_UNITS_H

#include <fitsio.h>
#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reserves a free unit and puts it in *unit. When none is left, reports
 * "No free FITS unit numbers are left." and sets *status to ERR__GENERAL.
 * Does nothing while *status is set. */
void fyrenv_getUnit(int *unit, int *status);

/* Gives `unit` back once no file is open under it (CFITSIO's close leaves
 * the unit reserved for this call). Runs whatever *status holds and never
 * changes it or reports: a unit under which a file is still open, units that
 * were never handed out here (a C caller's pointer's unit) and numbers that
 * are no unit (0, -1, out of range) are left as they are. */
void fyrenv_releaseUnit(int unit, int *status);

/* The unit under which CFITSIO's unit table holds the open file `file`
 * (CFITS2Unit's answer). When the table holds none, the file is entered
 * under a free unit and *entered is set to 1, else to 0; such a unit stays
 * taken until releaseFileUnit gives it back. Returns 0 for a null file and
 * when no unit is free; nothing is reported. */
int fyrenv_unitOfFile(fitsfile *file, int *entered);

/* Gives back a unit that unitOfFile entered, when it still holds `file`
 * (a close through fyr has already given it back). Never reports. */
void fyrenv_releaseFileUnit(int unit, fitsfile *file);

/* Puts the open file `file` under `unit`, a unit that getUnit reserved and
 * that holds no file, or, with a null `file`, takes the file that `unit`
 * holds off the table and leaves the unit reserved (what CFITSIO's Fortran
 * close leaves). Returns 1 when the table changed, 0 when `unit` was not in
 * that state (nothing is changed); never reports. The file itself is
 * opened before, and closed after, by the caller with CFITSIO's C calls. */
int placeFileUnit(int unit, fitsfile *file);

#ifdef __cplusplus
}
#endif
#endif
