/*
 * demo.c: the fyr C binding in a few steps, for copying from.
 *
 *   fyr_demo_c [FOLDER]
 *
 * Makes demo.fit in FOLDER (the current folder by default), opens it
 * read-only and for update, copies its cleaned header through a FitsChan
 * into copy.fit, writes reduced.fit with the whole writing sequence (header,
 * history, provenance and the CADC archive's provenance headers), and
 * finally shows what a failed open reports.
 * Build it against an installed fyr with
 *
 *   cc demo.c $(pkg-config --cflags --libs fyr) -o demo
 *
 * Every fyr function takes an inherited status last: it does nothing while
 * the status is set, so a run of calls needs one test at the end. fyrClose
 * is the exception: it always closes, so it can clean up after a failure.
 * CFITSIO's own calls keep a status of their own (fstat here), and they
 * need a file: call them only while fyr's status is 0.
 */
/* The services' short names (flushErrors for fyrenv_flushErrors), asked
 * for before the first header. */
#define FYRENV_SHORT_NAMES
#include <fyr.h>            /* the fyr functions; includes fitsio.h and kel.h */
#include <fyrenv/errors.h>  /* flushErrors, annulErrors: the pending reports */
#include <fyrenv/history.h> /* the dataset history service */
#include <fyrenv/vox.h>     /* provenance (fyr.h includes it too) */

#include <stdio.h>

/* Writes FOLDER/reduced.fit from the header in `fc`, with a history of two
 * records and a provenance of two raw observations. */
static int writeReduced(const char *folder, int fc, int *status) {
    char path[1024];
    fitsfile *fptr = NULL;
    int fstat = 0;
    int dataset = 0;
    int record = 0;
    int prov = VOX__NULL;
    int parents[2];
    int more = 0;
    int i = 0;
    const char *const raw[2] = {"/data/raw/scan_0001.sdf", "/data/raw/scan_0002.sdf"};
    const char *const obsids[2] = {"acsis_00017_20090105T132241", "acsis_00018_20090105T134012"};

    /* The history that an application would have kept with its dataset. */
    dataset = historyOpen("reduced", "2009-JAN-05 13:22:41.000", "NORMAL", status);
    record = historyAddRecord(dataset, "2009-JAN-05 14:02:10.250", "MAKECUBE", "observer", "node7",
                              72, NULL, status);
    historyAddText(dataset, record, "Cube made from scan_0001 and scan_0002", status);
    record = historyAddRecord(dataset, NULL, "FYR_DEMO_C", "observer", "node7", 72, NULL, status);
    historyAddText(dataset, record, "Header copied and cleaned; provenance added", status);

    /* Its provenance: the product (index 0) made from two raw scans, each a
     * root ancestor that names its observation in MORE. */
    prov = voxNewProv("/data/red/reduced.sdf", "2009-JAN-05 14:02:10.250", "MAKECUBE", status);
    for (i = 0; i < 2; ++i) {
        parents[i] = voxAddAncestor(prov, raw[i], "2009-JAN-05 13:22:41.000", "ACSIS", status);
        more = kelKeyMap(" ", status);
        kelMapPut0C(more, "OBSIDSS", obsids[i], " ", status);
        voxSetMore(prov, parents[i], more, status);
        kelAnnul(more, status);
        voxSetParents(prov, parents[i], 0, NULL, status); /* known to have none */
    }
    voxSetParents(prov, 0, 2, parents, status);

    snprintf(path, sizeof path, "%s/reduced", folder);
    fyrNew(path, 1, 1, &fptr, status);
    fyrClean(kelI2P(fc, status), status);
    fyrFc2hd(kelI2P(fc, status), 0, fptr, status);
    /* The CADC archive reads PRODUCT from the primary header. */
    if (*status == 0) fits_write_key_str(fptr, "PRODUCT", "reduced", "Product type", &fstat);
    fyrWhisr(dataset, fptr, status);
    fyrWprov(kelI2P(prov, status), fptr, status);
    fyrPcadc(kelI2P(prov, status), fptr, status);

    /* Tables: binary-table extensions are appended here, before the close. */

    fyrClose(&fptr, status);
    voxFreeProv(&prov, status);
    historyClose(dataset, status);
    if (fstat != 0) fits_report_error(stderr, fstat);
    if (*status == 0 && fstat == 0) printf("Wrote %s.fit\n", path);
    return *status != 0 || fstat != 0;
}

int main(int argc, char **argv) {
    const char *folder = argc > 1 ? argv[1] : ".";
    char path[1024];
    char copy[1024];
    int fc = 0;            /* a FitsChan's identifier; 0 names no object */
    fitsfile *fptr = NULL; /* a file fyr opened; NULL when none is open */
    int blockf = 0;
    int status = 0; /* fyr's status: 0 means all is well */
    int fstat = 0;  /* CFITSIO's status */
    int naxis = -1;

    /* A name without an extension gets ".fit": this is FOLDER/demo.fit. */
    snprintf(path, sizeof path, "%s/demo", folder);

    /* 1. Create the file (replacing an old one): it starts with an empty
     *    primary HDU. Write data or extensions with CFITSIO, then close. */
    fyrNew(path, 1, 1, &fptr, &status);
    if (status == 0) fits_write_key_str(fptr, "OBJECT", "M31", "written by demo.c", &fstat);
    fyrClose(&fptr, &status);

    /* 2. Open it read-only and read a keyword with CFITSIO. */
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    if (status == 0) fits_read_key(fptr, TINT, "NAXIS", &naxis, NULL, &fstat);
    fyrClose(&fptr, &status);

    /* 3. Open it for update, add a keyword, and list the header. */
    fyrOpen(path, "UPDATE", &fptr, &blockf, &status);
    if (status == 0) fits_update_key_lng(fptr, "EXPOSURE", 1200, "seconds", &fstat);
    fyrShowHeader(fptr, 0, &status);
    fyrClose(&fptr, &status);

    if (status != 0 || fstat != 0) {
        /* Show the user why, then give up. */
        flushErrors(&status);
        fits_report_error(stderr, fstat);
        return 1;
    }
    printf("Wrote and read %s.fit: NAXIS = %d\n", path, naxis);

    /* 4. Headers and FitsChans: copy the header into a FitsChan, add a world
     *    coordinate system to it, clean it (the WCS cards and the structural
     *    keywords go, OBJECT and EXPOSURE stay) and write what is left into
     *    the primary header of a new file, after its own structural cards.
     *    Objects are named by identifiers; the C functions take pointers,
     *    which kelI2P gives. */
    fc = kelFitsChan(NULL, NULL, " ", &status);
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    fyrHd2fc(fptr, kelI2P(fc, &status), &status);
    fyrClose(&fptr, &status);
    kelSetCard(fc, kelNCard(fc, &status) + 1, &status); /* put after the last */
    kelPutFits(fc, "CTYPE1  = 'RA---TAN'", 0, &status);
    kelPutFits(fc, "CTYPE2  = 'DEC--TAN'", 0, &status);
    kelPutFits(fc, "CRVAL1  = 10.68", 0, &status);
    kelPutFits(fc, "CRVAL2  = 41.27", 0, &status);
    fyrClean(kelI2P(fc, &status), &status);
    snprintf(copy, sizeof copy, "%s/copy", folder);
    fyrNew(copy, 1, 1, &fptr, &status);
    fyrFc2hd(kelI2P(fc, &status), 0, fptr, &status);
    fyrShowHeader(fptr, 0, &status);
    fyrClose(&fptr, &status);
    if (status != 0) {
        flushErrors(&status);
        return 1;
    }

    /* 5. The writing sequence of a reduced product: a new file, the cleaned
     *    header, the history of the dataset, its provenance, the CADC
     *    archive's provenance headers, the tables, and the close. */
    if (writeReduced(folder, fc, &status) != 0) {
        flushErrors(&status);
        return 1;
    }
    kelAnnul(fc, &status);

    /* 6. A file that does not exist: fyrOpen leaves a null pointer, a
     *    non-zero status and reports that say why. flushErrors shows them to
     *    the user (on standard error) and sets the status back to 0;
     *    annulErrors would discard them instead. */
    snprintf(path, sizeof path, "%s/no-such-file", folder);
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    if (status != 0) {
        printf("Opening %s failed as it should; its reports follow:\n", path);
        fflush(stdout);
        flushErrors(&status);
    }
    return 0;
}
