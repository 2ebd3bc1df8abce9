/*
 * demo_types.c: the column types beyond numbers and strings, for copying
 * from.
 *
 *   fyr_demo_types [FOLDER]
 *
 * Builds a table of three rows whose columns are a 64-bit integer (K), a
 * logical (L: true, false, and one not known), a field of 12 bits (12X),
 * a complex float (C), a complex double (M) and a variable-length array of
 * 32-bit integers (PJ: each row its own length), writes it into
 * FOLDER/types.fit as the extension TYPES, reads it back by its HDU number
 * with fyrBthdu, and checks every value. List it afterwards with
 *
 *   fyrtab FOLDER/types.fit[1]
 *
 * Build it against an installed fyr with
 *
 *   cc demo_types.c $(pkg-config --cflags --libs fyr) -o demo_types
 *
 * Column data are plain C arrays in row order: a logical element is one
 * byte, 'T', 'F' or 0; a bit field's cell is its bits packed from the most
 * significant bit of its first byte on; a complex element is a (real,
 * imaginary) pair. The rows of a variable-length column are given as
 * their lengths and their elements end to end (kelPutVariableRows) and
 * read back a row at a time (kelRowLength, kelGetRowData).
 */
#define FYRENV_SHORT_NAMES
#include <fyr.h>           /* the fyr functions; includes fitsio.h and kel.h */
#include <fyrenv/errors.h> /* flushErrors: the pending reports */

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define NROW 3

static const int64_t counts[NROW] = {INT64_C(9007199254740993), -1, INT64_MAX};
static const char flags[NROW] = {'T', 'F', 0};
static const unsigned char bits[NROW][2] = {{0xA5, 0xF0}, {0x00, 0x10}, {0xFF, 0xF0}};
static const float visibility[NROW][2] = {{1.5f, -0.5f}, {0, 1}, {-2, 0.25f}};
static const double phase[NROW][2] = {{0.1, 0.2}, {3.5, -4.5}, {1e300, -1e-300}};
static const int64_t lengths[NROW] = {3, 0, 5};
static const int32_t spectrum[] = {10, 20, 30, 1, 2, 3, 4, 5};

/* Whether the table read back holds every value written. */
static int sameValues(int table, int *status) {
    int64_t readCounts[NROW] = {0};
    char readFlags[NROW] = {0};
    unsigned char readBits[NROW][2] = {{0}};
    float readVisibility[NROW][2] = {{0}};
    double readPhase[NROW][2] = {{0}};
    size_t nelem = 0;
    kelGetColumnData(table, "COUNT", 0, 0, sizeof readCounts, readCounts, &nelem, status);
    kelGetColumnData(table, "FLAG", 0, 0, sizeof readFlags, readFlags, &nelem, status);
    kelGetColumnData(table, "BITS", 0, 0, sizeof readBits, readBits, &nelem, status);
    kelGetColumnData(table, "VIS", 0, 0, sizeof readVisibility, readVisibility, &nelem, status);
    kelGetColumnData(table, "PHASE", 0, 0, sizeof readPhase, readPhase, &nelem, status);
    int same = memcmp(readCounts, counts, sizeof counts) == 0 &&
               memcmp(readFlags, flags, sizeof flags) == 0 &&
               memcmp(readBits, bits, sizeof bits) == 0 &&
               memcmp(readVisibility, visibility, sizeof visibility) == 0 &&
               memcmp(readPhase, phase, sizeof phase) == 0;
    const int32_t *elements = spectrum;
    for (int row = 1; row <= NROW; ++row) {
        int32_t readRow[8] = {0};
        int64_t got = 0;
        int64_t length = kelRowLength(table, "SPECTRUM", row, status);
        kelGetRowData(table, "SPECTRUM", row, 0, 0, sizeof readRow, readRow, &got, status);
        same = same && length == lengths[row - 1] && got == length &&
               memcmp(readRow, elements, (size_t)length * sizeof *elements) == 0;
        elements += lengths[row - 1];
    }
    return *status == 0 && same;
}

int main(int argc, char **argv) {
    const char *folder = argc > 1 ? argv[1] : ".";
    const int twelve[1] = {12}; /* bits a cell */
    char path[1024];
    int status = 0;
    fitsfile *fptr = NULL;
    int blockf = 0;
    KelFitsTable *read = NULL;

    snprintf(path, sizeof path, "%s/types", folder);

    /* 1. The columns and their data. */
    int table = kelFitsTable(0, " ", &status);
    kelAddColumn(table, "COUNT", KEL__KINTTYPE, 0, NULL, 0, NULL, &status);
    kelAddColumn(table, "FLAG", KEL__LOGICALTYPE, 0, NULL, 0, NULL, &status);
    kelAddColumn(table, "BITS", KEL__BITTYPE, 1, twelve, 0, NULL, &status);
    kelAddColumn(table, "VIS", KEL__COMPLEXTYPE, 0, NULL, 0, "Jy", &status);
    kelAddColumn(table, "PHASE", KEL__DCOMPLEXTYPE, 0, NULL, 0, "rad", &status);
    kelAddVariableColumn(table, "SPECTRUM", KEL__INTTYPE, 'P', "count", &status);
    kelPutColumnData(table, "COUNT", 0, sizeof counts, counts, &status);
    kelPutColumnData(table, "FLAG", 0, sizeof flags, flags, &status);
    kelPutColumnData(table, "BITS", 0, sizeof bits, bits, &status);
    kelPutColumnData(table, "VIS", 0, sizeof visibility, visibility, &status);
    kelPutColumnData(table, "PHASE", 0, sizeof phase, phase, &status);
    kelPutVariableRows(table, "SPECTRUM", NROW, lengths, sizeof spectrum, spectrum, &status);

    /* 2. Written as the extension TYPES of a new file: HDU 2. */
    fyrNew(path, 1, 1, &fptr, &status);
    fyrFt2bt(kelI2P(table, &status), fptr, "TYPES", 1, 0, &status);
    fyrClose(&fptr, &status);

    /* 3. Read back by HDU number, the way a table without EXTNAME is
     *    reached too. */
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    fyrBthdu(fptr, 2, 1, -1, &read, &status);
    fyrClose(&fptr, &status);
    int copy = kelP2I(read, &status);

    int same = sameValues(copy, &status);
    kelAnnul(copy, &status);
    kelAnnul(table, &status);
    if (status != 0) {
        flushErrors(&status);
        return 1;
    }
    if (!same) {
        fprintf(stderr, "demo_types: the table read back differs from the one written\n");
        return 1;
    }
    printf("Wrote %s.fit with columns K, L, 12X, C, M and PJ and read the same %d rows back "
           "from HDU 2\n",
           path, NROW);
    return 0;
}
