/*
 * Kel object library: FitsTable, a binary table of named columns, each one
 * native array of all its rows, and the header cards that go with them.
 *
 * The rules every call of the object library follows (identifiers, the
 * inherited status, the reports every call can give, texts, object
 * contexts, threads) are those of <fyrenv/kel.h>, which includes this
 * header with the others of the library.
 */
#ifndef FYRENV_KEL_FITSTABLE_H
#define FYRENV_KEL_FITSTABLE_H

#include <fyrenv/kel_objects.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- FitsTable ----
 *
 * A table of named columns (names compared without regard to case) and the
 * header cards that go with them. Each column has a type code (KEL__INTTYPE,
 * KEL__DOUBLETYPE, KEL__STRINGTYPE, KEL__FLOATTYPE, KEL__SINTTYPE,
 * KEL__BYTETYPE, KEL__KINTTYPE, KEL__UKINTTYPE, KEL__LOGICALTYPE,
 * KEL__BITTYPE, KEL__COMPLEXTYPE and KEL__DCOMPLEXTYPE hold data; a column
 * of another FITS type, KEL__UNDEFTYPE, only describes the header), a
 * number of elements per cell ("ColumnLength"; for a string column the
 * number of strings, for a bit column the bits) and, for strings, their
 * length ("ColumnLenC"). Column data are elements end to end in row order,
 * native byte order; strings are fixed-width fields, blank padded, without
 * terminators. The elements of the types beyond the first six:
 *   KEL__KINTTYPE      signed 64-bit integers ('K')
 *   KEL__UKINTTYPE     unsigned 64-bit integers ('K' with TZEROn
 *                      9223372036854775808), held exactly; Fortran, which
 *                      has no unsigned type, sees the same bits as a signed
 *                      64-bit integer
 *   KEL__LOGICALTYPE   one byte each, as the file has it: 'T', 'F', or 0
 *                      for an undefined element
 *   KEL__BITTYPE       bits packed as the file packs them, the first one
 *                      the highest bit of a byte: a cell of ColumnLength
 *                      bits is (ColumnLength + 7) / 8 bytes, and its
 *                      padding bits are written as zeros
 *   KEL__COMPLEXTYPE   (real, imaginary) pairs of floats ('C');
 *   KEL__DCOMPLEXTYPE  of doubles ('M'): ColumnLength counts pairs, and
 *                      each keeps its bits (a NaN is not replaced)
 *
 * The table has as many rows ("NRow") as the longest column put into it;
 * a column with fewer rows reads as if its missing elements were
 * undefined. A column whose cells hold no bytes (TFORMn '0J') has the rows
 * of the NAXIS2 of the header the table was made from, whatever is put
 * into it. A float or double element is undefined when it is a NaN or the
 * most negative finite value of its type.
 *
 * Reports that every call which names a column can give:
 *   "^ROUTINE: the table has no column named "^NAME"." */

/* kelFitsTable: a new table from a binary-table header.
 *
 * Given:
 *   header  a FitsChan holding a binary-table header, left as it is; 0: an
 *           empty table without cards
 *   options must be blank
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the new FitsTable, its columns holding no data yet; 0 on failure
 * Reports (^N the column number):
 *   "kelFitsTable: TFIELDS is not a number of columns from 0 to 999."
 *   "kelFitsTable: the header gives no TFORM^N for column ^N."
 *   "kelFitsTable: TFORM^N = '^TFORM' is no binary-table column format
 *     that can be read."
 *   "kelFitsTable: TDIM^N = '^TDIM' is no list of axis lengths."
 *   "kelFitsTable: TDIM^N = '^TDIM' does not hold the elements of TFORM^N =
 *     '^TFORM'."
 *   "kelFitsTable: column ^N has the name "^NAME" of an earlier column."
 *   "kelFitsTable: the options "^OPTIONS" are not supported; give a blank
 *     string."
 * Notes:
 *   1. The columns come from TFIELDS, TTYPEn, TFORMn (read by CFITSIO's
 *      own TFORM parser), TDIMn and TUNITn; a header without TFIELDS gives
 *      no columns. Those cards and the other structural ones (XTENSION,
 *      BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, THEAP, END) are not kept;
 *      every other card is, in its order.
 *   2. B, I, J, E, D, A, K, L, X, C and M give the types that carry data;
 *      'K' with TZEROn 9223372036854775808 (and no TSCALn but 1) gives
 *      KEL__UKINTTYPE, its TZEROn and TSCALn then not kept among the other
 *      cards (kelGetTableHeader writes TZEROn again). A variable-length
 *      array ('1P' or '1Q' and one of those letters) gives a
 *      variable-length column of its elements' type (see Variable-length
 *      columns below), 'PK' with that TZEROn one of KEL__UKINTTYPE; one of
 *      another repeat count gives KEL__UNDEFTYPE.
 *   3. A string column's cell holds ColumnLength strings of ColumnLenC
 *      characters: the first TDIMn axis is the string length, the others
 *      give the strings per cell; without TDIMn, 'rAw' holds r/w strings of
 *      w (when w divides r, else one string of r) and 'rA' one string of r.
 */
int fyrenv_kelFitsTable(int header, const char *options, int *status);

/* kelGetTableHeader: the whole binary-table header of a table as it is.
 *
 * Given:
 *   table   the FitsTable
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   a new FitsChan, which the caller annuls: XTENSION, BITPIX, NAXIS,
 *   NAXIS1, NAXIS2 (NRow), PCOUNT, GCOUNT, TFIELDS, then TTYPEn, TFORMn,
 *   TDIMn (for a cell of more than one axis) and TUNITn of each column,
 *   then the table's other cards in their order; 0 on failure
 * Reports:
 *   "kelGetTableHeader: the card ^KEY = ^VALUE cannot be made."
 */
int fyrenv_kelGetTableHeader(int table, int *status);

/* kelGetI: an integer attribute of a table.
 *
 * Given:
 *   table     the FitsTable
 *   attribute "NRow", "NColumn", or "ColumnType(", "ColumnLength(",
 *             "ColumnLenC(" (string length, 0 for other columns),
 *             "ColumnNdim(" (axes of a cell) or "ColumnVariable(" (1 for a
 *             variable-length column, else 0) followed by a column name and
 *             ")"
 * Given and returned:
 *   status    inherited status
 * Returned (function value):
 *   the value; 0 on failure
 * Reports:
 *   "kelGetI: the table has no column named "^NAME"."
 *   "kelGetI: a FitsTable has no integer attribute "^ATTRIBUTE"."
 */
int fyrenv_kelGetI(int table, const char *attribute, int *status);

/* kelColumnName, kelColumnUnit: the name of a column by its index, and
 * the unit of a column by its name.
 *
 * Given:
 *   table   the FitsTable
 *   index   (kelColumnName) the column's index, from 1
 *   column  (kelColumnUnit) the column's name
 *   length  (kelColumnUnit) the size of `unit` in bytes
 * Returned:
 *   name    the name, 200 characters and a NUL
 *   unit    the unit; blank when the column has none
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelColumnName: there is no column ^INDEX in a table of ^NCOL columns."
 *   a column not there (kelColumnUnit)
 */
void fyrenv_kelColumnName(int table, int index, char name[201], int *status);
void fyrenv_kelColumnUnit(int table, const char *column, char *unit, int length, int *status);

/* kelColumnSize: the bytes of a column's data.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the bytes for all NRow rows as kelGetColumnData gives them (a string
 *   column: elements times the string length); 0 for a column that holds
 *   no data
 * Reports:
 *   "kelColumnSize: the column "^NAME" has more bytes than memory can
 *     address."
 */
size_t fyrenv_kelColumnSize(int table, const char *column, int *status);

/* kelGetColumnData: copies a column's data out.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   fnull   the value given for undefined float elements
 *   dnull   the value given for undefined double elements
 *   size    the bytes at `data`
 * Returned:
 *   data    as many whole elements of all NRow rows as `size` bytes hold;
 *           missing integer elements are 0, missing strings blank
 *   nelem   the elements copied; 0 for a column that holds no data
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelGetColumnData: the column "^NAME" has more bytes than memory can
 *     address."
 */
void fyrenv_kelGetColumnData(int table, const char *column, float fnull, double dnull, size_t size,
                             void *data, size_t *nelem, int *status);

/* The stored data of one column, as kelHoldColumns sees it. */
typedef struct KelColumnData {
    int type;         /* the column's type code */
    int nel;          /* elements (strings, for a string column) per cell */
    int clen;         /* string length; 0 for other columns */
    int rows;         /* rows stored: those up to NRow past them are undefined */
    const void *data; /* rows x the cell's bytes, native order; null when none */
} KelColumnData;

/* What kelHoldColumns gives: NRow and every column, columns[i] being
 * column i + 1, as they were at the time of the hold. */
typedef struct KelHeldColumns {
    int nrow;
    int ncol;
    const KelColumnData *columns;
    void *hold; /* what keeps them; for kelReleaseColumns alone */
} KelHeldColumns;

/* kelHoldColumns: holds the stored data of every column of a table as it
 * is now, so that a whole table can be read out without a copy of each
 * column.
 *
 * Given:
 *   table   the FitsTable
 * Returned:
 *   held    NRow, the columns and their data; all zero after a failure
 * Given and returned:
 *   status  inherited status
 * Notes:
 *   1. What *held gives stays alive and unchanged until
 *      kelReleaseColumns(held), whatever is put into the table (or
 *      annulled) meanwhile, and is read without the library's lock, on any
 *      thread.
 *   2. A column that holds no data gives rows 0 and null.
 */
void fyrenv_kelHoldColumns(int table, KelHeldColumns *held, int *status);

/* kelReleaseColumns: ends a hold of kelHoldColumns.
 *
 * Given and returned:
 *   held    the hold; zeroed. One all zero is left as it is.
 * Notes:
 *   1. Cannot fail; takes no status.
 */
void fyrenv_kelReleaseColumns(KelHeldColumns *held);

/* kelPutColumnData: replaces a column's data with a copy.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   clen    for a string column the length of each string (at least 1),
 *           which becomes the column's string length; otherwise ignored
 *   size    the bytes at `data`: whole rows, at most 2147483647 of them
 *   data    the elements; null is accepted when `size` is 0
 * Given and returned:
 *   status  inherited status
 * Reports (^ROUTINE kelPutColumnData, or kelNewColumnData for its checks):
 *   "^ROUTINE: the column "^NAME" (type ^TYPE) cannot hold data."
 *   "^ROUTINE: the strings of column "^NAME" cannot be ^CLEN characters
 *     long."
 *   "^ROUTINE: a cell of column "^NAME" would pass 2^31 bytes."
 *   "^ROUTINE: ^SIZE bytes are no whole number of rows (of at most
 *     2147483647) for column "^NAME", whose cells have ^CELL bytes."
 *   "kelPutColumnData: no data were given for column "^NAME"."
 */
void fyrenv_kelPutColumnData(int table, const char *column, int clen, size_t size, const void *data,
                             int *status);

/* kelNewColumnData: new storage, not yet filled, for a column's data.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   clen     as for kelPutColumnData
 *   size     the bytes of storage, under the checks of kelPutColumnData
 * Returned:
 *   storage  its address; null when `size` is 0, and on failure
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the handle that owns the storage; null on failure
 * Reports:
 *   those of kelPutColumnData's checks, under kelNewColumnData
 * Notes:
 *   1. The storage is not the column's yet: the caller fills all of it,
 *      holding no lock of the library so that other threads' calls go on
 *      meanwhile, then ends the handle with kelPutNewColumnData or
 *      kelFreeNewColumnData. Nothing else sees the storage before it is put
 *      in place.
 */
KelNewColumn *fyrenv_kelNewColumnData(int table, const char *column, int clen, size_t size,
                                      void **storage, int *status);

/* kelPutNewColumnData: puts a handle's storage in place as the column's
 * data.
 *
 * Given:
 *   data    the handle, released on return; null does nothing
 * Given and returned:
 *   status  runs whatever it holds
 * Notes:
 *   1. The storage replaces the column's data whole and without a copy, as
 *      kelPutColumnData would with a copy of it. A table annulled since
 *      kelNewColumnData takes nothing: the put is lost with it.
 */
void fyrenv_kelPutNewColumnData(KelNewColumn *data, int *status);

/* kelFreeNewColumnData: releases a handle and its storage unused (a
 * filling that failed).
 *
 * Given:
 *   data    the handle; null is accepted. Cannot fail.
 */
void fyrenv_kelFreeNewColumnData(KelNewColumn *data);

/* kelAddColumn: adds a column without data at the end of a table.
 *
 * Given:
 *   table   the FitsTable
 *   name    1 to 68 characters, not yet in the table
 *   type    one of the codes that hold data (a bit column's axes count
 *           its bits)
 *   ndim    the axes of a cell (0: one element)
 *   dims    their lengths, dims[0..ndim-1]
 *   clen    for a string column the length of its strings (the axes then
 *           count the strings)
 *   unit    the unit; blank or null for none
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "kelAddColumn: a column name must have 1 to 68 characters ("^NAME")."
 *   "kelAddColumn: the table already has a column named "^NAME"."
 *   "kelAddColumn: ^TYPE is no column type a table can hold data of."
 *   "kelAddColumn: strings cannot be ^CLEN characters long."
 *   "kelAddColumn: the cell shape needs 0 or more axes, with their
 *     lengths."
 *   "kelAddColumn: the cell shape has a negative axis or more than 2^31
 *     bytes."
 */
void fyrenv_kelAddColumn(int table, const char *name, int type, int ndim, const int *dims, int clen,
                         const char *unit, int *status);

/* ---- A table's header, changed before it is written ----
 *
 * A table's header is the cards it makes from its columns and rows
 * (XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS, THEAP, END,
 * TTYPEn, TFORMn, TDIMn, TUNITn: kelGetTableHeader makes them afresh for
 * the columns and rows it holds then) and its ordinary cards, every other
 * card, in their order, which fyrFt2bt writes as they are (TSCALn, TZEROn
 * and TNULLn among them: a column with TSCALn or TZEROn is written scaled).
 * The calls below change the ordinary cards; a card the table makes is not
 * edited as a card (its column is), and an edit that would touch one is
 * refused with a report, the table left as it was. */

/* kelSetTableHeader: replaces a table's ordinary cards by those of a
 * FitsChan.
 *
 * Given:
 *   table   the FitsTable
 *   header  a FitsChan, as kelGetTableHeader gives one and the caller
 *           changed: its cards but the ones the table makes become the
 *           table's ordinary cards, in its order; END cards are passed
 *           over. It is only read.
 * Given and returned:
 *   status  inherited status
 * Reports (the table is then unchanged):
 *   "kelSetTableHeader: ^KEY = ^VALUE is not what the table's columns and
 *     rows make of it (^OWN); the table's header is left as it was." -- a
 *     card the table makes that says otherwise than the table's own, or
 *     that the table has none of (^OWN "none"). Such a card agrees when it
 *     gives the same text, the same number ("2", "2.0") or, for TFORMn,
 *     the same format as CFITSIO reads it ('1J', 'J').
 */
void fyrenv_kelSetTableHeader(int table, int header, int *status);

/* kelSetTableCard: adds or changes one ordinary card of a table.
 *
 * Given:
 *   table   the FitsTable
 *   card    the card, as kelPutFits takes one (printable ASCII, at most 80
 *           characters without trailing blanks)
 * Given and returned:
 *   status  inherited status
 * Reports (the table is then unchanged):
 *   "kelSetTableCard: ^KEY is a card the table makes from its columns and
 *     rows; it is not edited as a card."
 *   the reports of kelPutFits about the card, naming kelSetTableCard
 * Notes:
 *   1. A card replaces the first ordinary card of its keyword (of its name,
 *      for a HIERARCH card), in its place, or is added after the last one
 *      when there is none. A COMMENT, HISTORY or blank card is always
 *      added after the last.
 */
void fyrenv_kelSetTableCard(int table, const char *card, int *status);

/* kelDelTableCard: deletes ordinary cards of a table by keyword.
 *
 * Given:
 *   table    the FitsTable
 *   keyword  the keyword, or a keyword template as kelFindFits takes one
 *            ("TDISP%d"); every ordinary card that matches goes
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the number of cards deleted (0 when none matched); 0 on failure
 * Reports (the table is then unchanged):
 *   "kelDelTableCard: ^KEY is a card the table makes from its columns and
 *     rows; it is not edited as a card." -- the keyword or template
 *     matches one ("NAXIS2", "TFORM%d", "%f")
 *   "kelDelTableCard: "^TEMPLATE" is no keyword template: '%' must be
 *     followed by 'd', or be "%f" alone."
 */
int fyrenv_kelDelTableCard(int table, const char *keyword, int *status);

/* ---- Variable-length columns ----
 *
 * A variable-length column (TFORMn 'PJ(12)', 'QD(500)', 'PA(80)' ...) has
 * the type code of its elements (KEL__INTTYPE for 'PJ', KEL__STRINGTYPE for
 * 'PA', any type that holds data) and the attribute "ColumnVariable" 1;
 * each row holds its own number of elements, 0 included. Its
 * "ColumnLength" is the most elements of any row (the TFORMn's maximum for
 * a column without data yet), its "ColumnLenC" 0: a row of a string
 * column is one string of its length in characters, a row of a bit column
 * counts bits. A row past those put into the column, up to NRow, holds no
 * elements. kelColumnSize and kelGetColumnData give no data of such a
 * column; its rows are read by the calls below, and its elements are
 * undefined as those of a fixed column are (a NaN float, a logical 0, an
 * integer equal to the TNULLn among the table's cards).
 *
 * kelGetTableHeader writes such a column as '1P' (or '1Q') and its letter,
 * with the most elements of a row: '1PJ(12)'; PCOUNT is the bytes of the
 * elements of every variable-length column, which fyrFt2bt lays out as
 * one heap after the rows, column after column, without gaps. A column
 * read with 'Q' descriptors, or added with them, is written with 'Q', and
 * so is a 'P' column whose elements would lie past 2^31 - 1 bytes into
 * the heap.
 *
 * Reports that every call below that names a column can give:
 *   "^ROUTINE: the column "^NAME" is not of variable length." */

/* Where a row's elements lie: `offset` bytes from the column's first
 * element, `length` elements (bits of a bit column, characters of a string
 * column). */
typedef struct KelRowExtent {
    int64_t offset;
    int64_t length;
} KelRowExtent;

/* kelAddVariableColumn: adds a variable-length column without data at the
 * end of a table.
 *
 * Given:
 *   table       the FitsTable
 *   name        1 to 68 characters, not yet in the table
 *   type        one of the codes that hold data, the elements' type
 *   descriptor  'P' (32-bit descriptors) or 'Q' (64-bit) for the file
 *   unit        the unit; blank or null for none
 * Given and returned:
 *   status      inherited status
 * Reports:
 *   those of kelAddColumn about the name and the type, under
 *   kelAddVariableColumn
 *   "kelAddVariableColumn: '^DESCRIPTOR' is no array descriptor; give 'P'
 *     or 'Q'."
 */
void fyrenv_kelAddVariableColumn(int table, const char *name, int type, char descriptor,
                                 const char *unit, int *status);

/* kelPutVariableRows: replaces the rows of a variable-length column with a
 * copy.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   nrow     the rows given, from 0 to 2147483647
 *   lengths  the elements of each row, lengths[0..nrow-1]
 *   size     the bytes at `data`: the elements of every row
 *   data     the elements of the rows end to end in row order, native byte
 *            order (a row of a bit column padded to whole bytes); null is
 *            accepted when `size` is 0
 * Given and returned:
 *   status   inherited status
 * Reports (^ROUTINE kelPutVariableRows, or kelNewVariableRows and
 * kelNewVariableElements for their checks):
 *   "^ROUTINE: ^NROW is no number of rows (0 to 2147483647)."
 *   "^ROUTINE: row ^ROW of column "^NAME" has a negative length (^LENGTH)."
 *   "^ROUTINE: the rows of column "^NAME" have more elements than memory
 *     can address."
 *   "kelPutVariableRows: ^SIZE bytes are not the ^BYTES bytes of the
 *     elements of the rows given for column "^NAME"."
 */
void fyrenv_kelPutVariableRows(int table, const char *column, int nrow, const int64_t *lengths,
                               size_t size, const void *data, int *status);

/* kelNewVariableRows: new rows, not yet filled, for a variable-length
 * column: the rows' extents first, then (kelNewVariableElements) the
 * storage of their elements.
 *
 * Given:
 *   table    the FitsTable
 *   column   the column's name
 *   nrow     the rows, from 0 to 2147483647
 * Returned:
 *   extents  nrow extents, lengths 0; the caller sets each length and may
 *            use each offset as it likes until the handle is put in place.
 *            Null when nrow is 0, and on failure.
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   the handle, which kelPutNewColumnData puts in place or
 *   kelFreeNewColumnData frees; null on failure
 * Notes:
 *   1. As for kelNewColumnData, the storage is the caller's alone until it
 *      is put in place, and is filled holding no lock of the library.
 *      kelPutNewColumnData sets the offsets: each row's elements straight
 *      after those of the row before.
 */
KelNewColumn *fyrenv_kelNewVariableRows(int table, const char *column, int nrow,
                                        KelRowExtent **extents, int *status);

/* kelNewVariableElements: the storage of the elements of new rows.
 *
 * Given:
 *   data     a handle of kelNewVariableRows whose lengths are set
 * Given and returned:
 *   status   inherited status
 * Returned (function value):
 *   storage for the elements of every row end to end in row order (a row of
 *   a bit column padded to whole bytes), for the caller to fill; null when
 *   they have no bytes, and on failure (the handle is then still to be
 *   freed)
 * Reports:
 *   "kelNewVariableElements: the handle is not one of new variable-length
 *     rows, or has its elements already."
 *   the reports of kelPutVariableRows about lengths, under
 *   kelNewVariableElements
 * Notes:
 *   1. kelPutNewColumnData refuses a handle of kelNewVariableRows without
 *      its elements: "kelPutNewColumnData: the rows of column "^NAME" were
 *      given no elements (kelNewVariableElements)."
 */
void *fyrenv_kelNewVariableElements(KelNewColumn *data, int *status);

/* kelRowLength: the elements of one row of a column.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   row     the row, from 1 to NRow
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the row's elements (bits, characters); ColumnLength for a column of
 *   fixed length; 0 on failure
 * Reports:
 *   "^ROUTINE: there is no row ^ROW in a table of ^NROW rows."
 */
int64_t fyrenv_kelRowLength(int table, const char *column, int row, int *status);

/* kelGetRowData: copies one row of a variable-length column out.
 *
 * Given:
 *   table   the FitsTable
 *   column  the column's name
 *   row     the row, from 1 to NRow
 *   fnull   the value given for undefined float elements
 *   dnull   the value given for undefined double elements
 *   size    the bytes at `data`
 * Returned:
 *   data    as many whole elements of the row as `size` bytes hold (of a
 *           bit column whole bytes of bits)
 *   nelem   the elements copied (bits, characters)
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "^ROUTINE: there is no row ^ROW in a table of ^NROW rows."
 */
void fyrenv_kelGetRowData(int table, const char *column, int row, float fnull, double dnull,
                          size_t size, void *data, int64_t *nelem, int *status);

/* What kelHeldVariableRows gives of a held variable-length column: row r
 * (from 0, below `rows`) holds extents[r].length elements at
 * (const char *) elements + extents[r].offset. */
typedef struct KelVariableColumn {
    int type;                    /* the elements' type code */
    int rows;                    /* rows stored: those up to NRow hold none */
    const KelRowExtent *extents; /* null when rows is 0 */
    const void *elements;        /* null when no row holds an element */
} KelVariableColumn;

/* kelHeldVariableRows: the rows of a variable-length column of a hold,
 * without a copy.
 *
 * Given:
 *   held    a hold of kelHoldColumns; its entry of a variable-length
 *           column has rows 0 and null data
 *   column  the column's index, from 1 to held->ncol
 * Returned:
 *   rows    the column's rows, alive and unchanged as long as the hold;
 *           all zero for a column of fixed length or an index out of range
 * Returned (function value):
 *   1 for a variable-length column, else 0
 * Notes:
 *   1. Cannot fail; takes no status, and no lock: it reads the hold.
 */
int fyrenv_kelHeldVariableRows(const KelHeldColumns *held, int column, KelVariableColumn *rows);

#ifdef __cplusplus
}
#endif
#endif
