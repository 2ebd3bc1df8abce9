/* demo_objects.c: the reduction step of demo.f90 in C, for copying from.
 *
 *   fyr_demo_objects IN=demo_c.fit OUT=copy_c.fit
 *
 * First makes demo_c.fit in the current folder, a sample to work on: a
 * primary header with keywords of every type and a binary table STARS.
 * Then the step itself: opens the file that parameter IN names, reads
 * keywords of each type from its header and the table with two of its
 * columns, adds a HISTORY record to the header and one to the table's,
 * writes the header and the table into the new file that parameter OUT
 * names, and closes both.
 *
 * Objects are held as the object library's integer identifiers
 * throughout: the fyr functions ending in "Id" take them, so nothing is
 * converted to pointers. Every call takes an inherited status last and does
 * nothing while it is set; fyrClose always closes.
 *
 *   cc demo_objects.c $(pkg-config --cflags --libs fyr) -o demo_objects
 */
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/params.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* demo_c.fit: keywords of every type set in a FitsChan and a table made
 * column by column, written with fyr. */
static void makeSample(int *status) {
    int fc = fyrenv_kelFitsChan(NULL, NULL, " ", status);
    const double gain[2] = {1.5, -0.25};
    fyrenv_kelSetFitsS(fc, "OBJECT", "M31", "the object", status);
    fyrenv_kelSetFitsD(fc, "RA_OBJ", 10.684708, "degrees", status);
    fyrenv_kelSetFitsI(fc, "EXPOSURE", 1200, "seconds", status);
    fyrenv_kelSetFitsK(fc, "NPIX", 16777216, " ", status);
    fyrenv_kelSetFitsCD(fc, "GAIN", gain, " ", status);
    fyrenv_kelSetFitsS(fc, "OBSERVER",
                       "A. N. Observer and colleagues, A. N. Observer and colleagues, "
                       "A. N. Observer and colleagues",
                       "a string longer than a card", status);

    int table = fyrenv_kelFitsTable(0, " ", status);
    fyrenv_kelAddColumn(table, "NAME", KEL__STRINGTYPE, 0, NULL, 8, " ", status);
    fyrenv_kelAddColumn(table, "FLUX", KEL__DOUBLETYPE, 0, NULL, 0, "Jy", status);
    fyrenv_kelAddColumn(table, "GOOD", KEL__LOGICALTYPE, 0, NULL, 0, " ", status);
    const char names[] = "alpha   beta    gamma   "; /* three strings of 8 */
    const double flux[3] = {1.5, 2.25, 0.75};
    const char good[3] = {'T', 'F', 0}; /* gamma's is not known: undefined */
    fyrenv_kelPutColumnData(table, "NAME", 8, 24, names, status);
    fyrenv_kelPutColumnData(table, "FLUX", 0, sizeof flux, flux, status);
    fyrenv_kelPutColumnData(table, "GOOD", 0, sizeof good, good, status);

    fitsfile *sample = NULL;
    fyrNew("demo_c.fit", 1, 1, &sample, status);
    fyrFc2hdId(fc, 0, sample, status);
    fyrFt2btId(table, sample, "STARS", 1, 0, status);
    fyrClose(&sample, status);
    fyrenv_kelAnnul(fc, status);
    fyrenv_kelAnnul(table, status);
}

int main(int argc, char **argv) {
    int status = 0;
    fyrenv_setParameterArguments(argc, (const char *const *)argv, &status);
    fyrenv_kelBegin(&status);
    makeSample(&status);

    /* 1. Open the file that parameter IN names; its primary header into a
     *    FitsChan. */
    fitsfile *in = NULL;
    int blockf = 0;
    fyrAssoc("IN", "READ", &in, &blockf, &status);
    int fc = fyrenv_kelFitsChan(NULL, NULL, " ", &status);
    fyrHd2fcId(in, fc, &status);

    /* 2. Keywords of each type; each call says whether the header has one. */
    char object[69] = "";
    char observer[200] = "";
    double ra = 0;
    int exposure = 0;
    int64_t npix = 0;
    int simple = 0;
    double gain[2] = {0, 0};
    fyrenv_kelGetFitsS(fc, "OBJECT", object, sizeof object, &status);
    fyrenv_kelGetFitsD(fc, "RA_OBJ", &ra, &status);
    fyrenv_kelGetFitsI(fc, "EXPOSURE", &exposure, &status);
    fyrenv_kelGetFitsK(fc, "NPIX", &npix, &status);
    fyrenv_kelGetFitsL(fc, "SIMPLE", &simple, &status);
    fyrenv_kelGetFitsCD(fc, "GAIN", gain, &status);
    fyrenv_kelGetFitsS(fc, "OBSERVER", observer, sizeof observer, &status);
    if (status == 0) {
        printf("OBJECT %s, RA_OBJ %.3f, EXPOSURE %d, NPIX %lld\n", object, ra, exposure,
               (long long)npix);
        printf("SIMPLE %s, GAIN (%.2f, %.2f)\n", simple ? "T" : "F", gain[0], gain[1]);
        printf("OBSERVER (a long string) %s\n", observer);
    }

    /* 3. The table STARS (version 1) and its columns FLUX and GOOD, whose
     *    elements are 'T', 'F' or 0 (undefined). */
    int table = 0;
    fyrBt2ftId(in, "STARS", 1, 0, &table, &status);
    int nrow = fyrenv_kelGetI(table, "NRow", &status);
    int ncol = fyrenv_kelGetI(table, "NColumn", &status);
    for (int i = 1; i <= ncol && status == 0; ++i) {
        char name[201];
        fyrenv_kelColumnName(table, i, name, &status);
        printf("column %d: %.*s\n", i, 8, name);
    }
    double flux[100];
    size_t nelem = 0;
    if (nrow <= 100)
        fyrenv_kelGetColumnData(table, "FLUX", 0, 0, sizeof flux, flux, &nelem, &status);
    if (status == 0 && nelem == 3)
        printf("%zu fluxes: %.2f %.2f %.2f\n", nelem, flux[0], flux[1], flux[2]);
    char good[100];
    if (nrow <= 100)
        fyrenv_kelGetColumnData(table, "GOOD", 0, 0, sizeof good, good, &nelem, &status);
    if (status == 0 && nelem == 3)
        printf("good: %c %c %c\n", good[0] ? good[0] : '?', good[1] ? good[1] : '?',
               good[2] ? good[2] : '?');

    /* 4. A HISTORY record in the header and one in the table's, then the
     *    copy: the cleaned header into the new file that OUT names, and
     *    the table after it. */
    fyrenv_kelSetCard(fc, fyrenv_kelNCard(fc, &status) + 1, &status);
    fyrenv_kelPutFits(fc, "HISTORY demo_objects.c: fluxes read and the file copied", 0, &status);
    fyrenv_kelSetTableCard(table, "HISTORY demo_objects.c: the table copied", &status);
    fyrCleanId(fc, &status);
    fitsfile *out = NULL;
    fyrCreat("OUT", 1, 1, &out, &status);
    fyrFc2hdId(fc, 0, out, &status);
    fyrFt2btId(table, out, "STARS", 1, 0, &status);

    /* 5. Close both files (whatever the status) and release the objects. */
    fyrClose(&out, &status);
    fyrClose(&in, &status);
    fyrenv_kelEnd(&status);
    if (status != 0) {
        fyrenv_flushErrors(&status);
        return EXIT_FAILURE;
    }
    puts("The copy is written.");
    return EXIT_SUCCESS;
}
