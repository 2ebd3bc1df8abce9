/*
 * fyr: FITS files to and from the environment's objects -- the C binding.
 *
 * Every function returns nothing and takes an inherited status last: when
 * *status is not 0 on entry the function does nothing and returns it
 * unchanged (fyrClose excepted: it closes the file whatever the status and
 * keeps the caller's status). Every failure leaves a report with the error
 * service and a non-zero *status, normally FYR__ERROR.
 *
 * Files are CFITSIO fitsfile pointers; a null pointer means no file. Texts
 * are C strings; a null or empty string counts as one blank. Calls are
 * serialised under one global lock, so any thread may call.
 */
#ifndef FYR_H
#define FYR_H

#include <fitsio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FYR__NOLUN (-999)     /* unit value meaning no file */
#define FYR__MXPTH 255        /* length of path buffers */
#define FYR__HEDLEN 80        /* length of a FITS header card */
#define FYR__FITSOK 0         /* CFITSIO success status */
#define FYR__ERROR 148013867  /* general error status set with every report */

/* Opens the existing file `path` for `mode` "READ" or "UPDATE" (case and
 * blanks do not matter; only the start counts). A file name without an
 * extension gets ".fit", placed before any CFITSIO extended-syntax suffix:
 * "m31[2]" opens "m31.fit[2]". Returns the file in *fptr (null on failure)
 * and CFITSIO's blocking factor in *blockf. */
void fyrOpen(const char *path, const char *mode, fitsfile **fptr, int *blockf, int *status);

/* Creates the file `path` (completed as for fyrOpen) with an empty primary
 * HDU (SIMPLE, BITPIX 8, NAXIS 0, EXTEND), first removing an existing file
 * of that name when `ovrwrt` is non-zero. `blockf` goes to CFITSIO
 * unchanged. Returns the file, open for writing, in *fptr. */
void fyrNew(const char *path, int blockf, int ovrwrt, fitsfile **fptr, int *status);

/* Closes *fptr and sets it to null; a null *fptr does nothing. Runs
 * whatever *status holds: a non-zero entry status and the reports already
 * pending survive, and close failures are reported behind them. */
void fyrClose(fitsfile **fptr, int *status);

#ifdef __cplusplus
}
#endif
#endif
