/* The C binding seen from a C99 program: fyrNew, fyrClose and fyrOpen in
 * both modes on real files, fyrWprov's cards, and what a failed call
 * leaves with the error service. Built as strict C against the public headers alone.
 *
 * Works on files in the current folder, by relative names, so that the
 * report texts checked here stay short. Exits 0 when every check holds, 1
 * otherwise; each failed check prints what it wanted and got. */
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/vox.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void checkInt(const char *what, long want, long got) {
    if (want != got) {
        fprintf(stderr, "FAIL %s: want %ld got %ld\n", what, want, got);
        ++failures;
    }
}

static void checkTrue(const char *what, int condition) {
    if (!condition) {
        fprintf(stderr, "FAIL %s\n", what);
        ++failures;
    }
}

static void checkText(const char *what, const char *want, const char *got) {
    if (strcmp(want, got) != 0) {
        fprintf(stderr, "FAIL %s:\n  want \"%s\"\n  got  \"%s\"\n", what, want, got);
        ++failures;
    }
}

/* fitsverify's verdict on `path`, without warnings: it exits 0 only for a
 * file with no errors. */
static void checkVerifies(const char *path) {
    char command[300];
    snprintf(command, sizeof command, "fitsverify -e -q '%s' >/dev/null", path);
    if (system(command) != 0) {
        fprintf(stderr, "FAIL fitsverify rejects %s\n", path);
        ++failures;
    }
}

/* The writing sequence's start: a new file holds a minimal primary HDU. */
static void createAndClose(void) {
    fitsfile *fptr = NULL;
    int status = 0;

    fyrNew("proof", 1, 1, &fptr, &status);
    checkInt("fyrNew status", 0, status);
    checkTrue("fyrNew returns a file", fptr != NULL);
    fyrClose(&fptr, &status);
    checkInt("fyrClose status", 0, status);
    checkTrue("fyrClose sets the pointer to null", fptr == NULL);
    checkInt("reports after create and close", 0, pendingErrorCount());

    /* The name had no extension, so the file is proof.fit. */
    checkVerifies("proof.fit");

    /* Closing a null pointer does nothing, whatever the status. */
    status = 7;
    fyrClose(&fptr, &status);
    checkInt("fyrClose of null keeps the status", 7, status);
    checkInt("fyrClose of null reports nothing", 0, pendingErrorCount());
}

/* READ gives a file that CFITSIO holds read-only. */
static void openRead(void) {
    fitsfile *fptr = NULL;
    int blockf = -1, status = 0, fstat = 0;
    int bitpix = -1, naxis = -1, simple = 0, extend = 0, iomode = -1;

    fyrOpen("proof", "read", &fptr, &blockf, &status);
    checkInt("fyrOpen READ status", 0, status);
    if (fptr == NULL) {
        checkTrue("fyrOpen READ returns a file", 0);
        return;
    }
    fits_read_key(fptr, TLOGICAL, "SIMPLE", &simple, NULL, &fstat);
    fits_read_key(fptr, TINT, "BITPIX", &bitpix, NULL, &fstat);
    fits_read_key(fptr, TINT, "NAXIS", &naxis, NULL, &fstat);
    fits_read_key(fptr, TLOGICAL, "EXTEND", &extend, NULL, &fstat);
    checkInt("reading the primary header", 0, fstat);
    checkInt("SIMPLE", 1, simple);
    checkInt("BITPIX", 8, bitpix);
    checkInt("NAXIS", 0, naxis);
    checkInt("EXTEND", 1, extend);

    fits_file_mode(fptr, &iomode, &fstat);
    checkInt("CFITSIO's mode of a file opened READ", READONLY, iomode);

    fyrClose(&fptr, &status);
    checkInt("fyrClose after READ", 0, status);
}

/* UPDATE lets CFITSIO write; the change is there when the file is read
 * again. */
static void openUpdate(void) {
    fitsfile *fptr = NULL;
    int blockf = -1, status = 0, fstat = 0, iomode = -1;
    long exposure = 0;

    fyrOpen("proof", " Up Date ", &fptr, &blockf, &status);
    checkInt("fyrOpen UPDATE status", 0, status);
    if (fptr == NULL) {
        checkTrue("fyrOpen UPDATE returns a file", 0);
        return;
    }
    fits_file_mode(fptr, &iomode, &fstat);
    checkInt("CFITSIO's mode of a file opened UPDATE", READWRITE, iomode);
    fits_update_key_lng(fptr, "EXPOSURE", 1200, "seconds", &fstat);
    checkInt("writing to a file opened UPDATE", 0, fstat);
    fyrClose(&fptr, &status);
    checkInt("fyrClose after UPDATE", 0, status);

    fyrOpen("proof.fit", "READ", &fptr, &blockf, &status);
    if (fptr != NULL) {
        fits_read_key(fptr, TLONG, "EXPOSURE", &exposure, NULL, &fstat);
        checkInt("EXPOSURE written under UPDATE", 1200, exposure);
        fyrClose(&fptr, &status);
    }
    checkInt("reopening after UPDATE", 0, status + fstat);
    checkVerifies("proof.fit");
}

/* A failed open: a null pointer, the general error status, and a chain of
 * reports headed by the library's own, until the caller annuls them. */
static void failedOpen(void) {
    fitsfile *fptr = NULL;
    int blockf = 0, status = 0;

    fyrOpen("missing", "READ", &fptr, &blockf, &status);
    checkInt("status of a failed open", FYR__ERROR, status);
    checkTrue("a failed open returns null", fptr == NULL);
    checkTrue("a failed open reports the library's text and CFITSIO's", pendingErrorCount() >= 2);
    if (pendingErrorCount() >= 2) {
        checkText("first report of a failed open",
                  "FTOPEN: Error opening FITS file missing.fit.   Error was:", pendingErrorText(0));
        checkInt("its status", FYR__ERROR, pendingErrorStatus(0));
        checkText("CFITSIO's reports are named", "FITSIO_ERR", pendingErrorName(1));
    }
    annulErrors(&status);
    checkInt("annulErrors resets the status", 0, status);
    checkInt("annulErrors leaves nothing pending", 0, pendingErrorCount());

    fyrOpen("proof", "WRITE", &fptr, &blockf, &status);
    checkInt("status of an illegal mode", FYR__ERROR, status);
    checkTrue("an illegal mode returns null", fptr == NULL);
    checkInt("an illegal mode makes one report", 1, pendingErrorCount());
    if (pendingErrorCount() == 1) {
        checkText("the illegal mode report",
                  "FYR_OPEN: Illegal mode 'WRITE' supplied: must be 'READ' or 'UPDATE'.",
                  pendingErrorText(0));
    }
    annulErrors(&status);

    /* An inherited status: nothing happens and nothing is added. */
    status = FYR__ERROR;
    fyrOpen("proof", "READ", &fptr, &blockf, &status);
    checkInt("fyrOpen keeps an inherited status", FYR__ERROR, status);
    checkTrue("fyrOpen with an inherited status returns null", fptr == NULL);
    checkInt("fyrOpen with an inherited status reports nothing", 0, pendingErrorCount());
}

/* fyrNew refuses to replace a file unless asked to. */
static void createOverExisting(void) {
    fitsfile *fptr = NULL;
    int status = 0;

    fyrNew("proof", 1, 0, &fptr, &status);
    checkInt("fyrNew over a file, no overwrite", FYR__ERROR, status);
    checkTrue("fyrNew over a file returns null", fptr == NULL);
    checkInt("fyrNew over a file makes one report", 1, pendingErrorCount());
    if (pendingErrorCount() == 1) {
        checkText("the already-exists report",
                  "Error creating the FITS file proof.fit  because it already exists.",
                  pendingErrorText(0));
    }
    annulErrors(&status);

    fyrNew("proof", 1, 1, &fptr, &status);
    checkInt("fyrNew with overwrite", 0, status);
    fyrClose(&fptr, &status);
}

/* The text value of `keyword` in the current header, "" when missing. */
static void readText(fitsfile *fptr, const char *keyword, char *value) {
    int fstat = 0;
    value[0] = '\0';
    fits_read_key_str(fptr, keyword, value, NULL, &fstat);
}

/* fyrWprov writes the cards of a provenance of two datasets; a null
 * provenance writes none, and a set status writes nothing. */
static void provenanceCards(void) {
    fitsfile *fptr = NULL;
    int status = 0, keys = 0, made = 0, more = 0, fstat = 0, ancestor = 0;
    char value[FLEN_VALUE];
    int prov = voxNewProv("/data/red/made.sdf", "2009-JAN-05 14:02:10.250", "MAKECUBE", &status);
    ancestor =
        voxAddAncestor(prov, "/data/raw/scan.sdf", "2009-JAN-05 13:22:41.000", "ACSIS", &status);
    voxSetParents(prov, 0, 1, &ancestor, &status);
    fyrNew("prov", 1, 1, &fptr, &status);

    fits_get_hdrspace(fptr, &made, &more, &fstat);
    fyrWprov(NULL, fptr, &status);
    fits_get_hdrspace(fptr, &keys, &more, &fstat);
    checkInt("cards after a null provenance", made, keys);
    status = 7;
    fyrWprov(kelI2P(prov, &status), fptr, &status);
    checkInt("fyrWprov keeps a set status", 7, status);
    status = 0;
    fyrWprov(kelI2P(prov, &status), fptr, &status);
    checkInt("fyrWprov status", 0, status);
    readText(fptr, "PRVP0", value);
    checkText("PRVP0", "/data/red/made.sdf", value);
    readText(fptr, "PRVC0", value);
    checkText("PRVC0", "MAKECUBE", value);
    readText(fptr, "PRVP1", value);
    checkText("PRVP1", "/data/raw/scan.sdf", value);
    readText(fptr, "PRVD1", value);
    checkText("PRVD1", "2009-JAN-05 13:22:41.000", value);
    fyrClose(&fptr, &status);
    voxFreeProv(&prov, &status);
    checkInt("status after the provenance", 0, status);
    checkInt("reports after the provenance", 0, pendingErrorCount());
    checkVerifies("prov.fit");
}

int main(void) {
    createAndClose();
    openRead();
    openUpdate();
    failedOpen();
    createOverExisting();
    provenanceCards();

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    return 0;
}
