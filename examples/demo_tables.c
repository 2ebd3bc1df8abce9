/*
 * demo_tables.c: binary tables through the fyr C binding, for copying from.
 *
 *   fyr_demo_tables [FOLDER]
 *
 * Builds a table of three columns in memory, writes it into FOLDER/stars.fit
 * (the current folder by default) as the extension STARS, version 2, reads
 * it back by EXTNAME and EXTVER, and checks that it holds what was written.
 * List the file's table afterwards with
 *
 *   fyrtab FOLDER/stars.fit STARS 2
 *
 * Build it against an installed fyr with
 *
 *   cc demo_tables.c $(pkg-config --cflags --libs fyr) -o demo_tables
 *
 * Tables are objects of the Kel object library (kel.h), named by
 * identifiers; fyrFt2bt and fyrBt2ft take them as pointers (kelI2P gives
 * one, kelP2I turns one back). Column data are plain C arrays, elements end
 * to end in row order; strings are fixed-width, blank padded, with no
 * terminators.
 */
/* The services' short names (flushErrors for fyrenv_flushErrors), asked
 * for before the first header. */
#define FYRENV_SHORT_NAMES
#include <fyr.h>           /* the fyr functions; includes fitsio.h and kel.h */
#include <fyrenv/errors.h> /* flushErrors: the pending reports */

#include <stdio.h>
#include <string.h>

#define NROW 4

int main(int argc, char **argv) {
    const char *folder = argc > 1 ? argv[1] : ".";
    char path[1024];
    const int ids[NROW] = {101, 102, 103, 104};
    const double flux[NROW][2] = {{1.5, 0.1}, {2.25, 0.2}, {-1, -1}, {1e-3, 1e-4}};
    const char names[] = "Vega    Altair  Deneb   Mira    "; /* four names of 8 */
    const int pair[1] = {2};                                 /* two values a cell */
    int status = 0;
    int header = 0, table = 0, copy = 0;
    fitsfile *fptr = NULL;
    KelFitsTable *read = NULL;
    int blockf = 0;
    int readIds[NROW] = {0};
    double readFlux[NROW][2] = {{0}};
    char readNames[sizeof names] = "";
    size_t nelem = 0;

    snprintf(path, sizeof path, "%s/stars", folder);

    /* 1. A table from a header of its own cards (the column cards come from
     *    the columns), then its columns and their data. */
    header = kelFitsChan(NULL, NULL, " ", &status);
    kelPutFits(header, "EXTVER  =                    2 / the second star list", 0, &status);
    kelPutFits(header, "OBSERVER= 'demo_tables.c'", 0, &status);
    table = kelFitsTable(header, " ", &status);
    kelAnnul(header, &status);
    kelAddColumn(table, "ID", KEL__INTTYPE, 0, NULL, 0, NULL, &status);
    kelAddColumn(table, "FLUX", KEL__DOUBLETYPE, 1, pair, 0, "Jy", &status);
    kelAddColumn(table, "NAME", KEL__STRINGTYPE, 0, NULL, 8, NULL, &status);
    kelPutColumnData(table, "ID", 0, sizeof ids, ids, &status);
    kelPutColumnData(table, "FLUX", 0, sizeof flux, flux, &status);
    kelPutColumnData(table, "NAME", 8, strlen(names), names, &status);

    /* 2. Write it as the extension STARS of a new file. The version of the
     *    extension is the table's EXTVER; CHECKSUM and DATASUM are added. */
    fyrNew(path, 1, 1, &fptr, &status);
    fyrFt2bt(kelI2P(table, &status), fptr, "STARS", 2, 0, &status);
    fyrClose(&fptr, &status);

    /* 3. Read it back by EXTNAME and EXTVER. No such extension would be no
     *    error: the table pointer would then come back null. */
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    fyrBt2ft(fptr, "STARS", 2, 0, &read, &status);
    fyrClose(&fptr, &status);
    copy = kelP2I(read, &status);

    /* 4. Check it: the same rows and the same values. */
    kelGetColumnData(copy, "ID", 0, 0, sizeof readIds, readIds, &nelem, &status);
    kelGetColumnData(copy, "FLUX", 0, 0, sizeof readFlux, readFlux, &nelem, &status);
    kelGetColumnData(copy, "NAME", 0, 0, strlen(names), readNames, &nelem, &status);
    if (status == 0 &&
        (kelGetI(copy, "NRow", &status) != NROW || memcmp(readIds, ids, sizeof ids) != 0 ||
         memcmp(readFlux, flux, sizeof flux) != 0 ||
         memcmp(readNames, names, strlen(names)) != 0)) {
        fprintf(stderr, "demo_tables: the table read back differs from the one written\n");
        return 1;
    }
    kelAnnul(copy, &status);
    kelAnnul(table, &status);
    if (status != 0) {
        flushErrors(&status);
        return 1;
    }
    printf("Wrote %s.fit with the table STARS (version 2) and read the same %d rows back\n", path,
           NROW);
    return 0;
}
