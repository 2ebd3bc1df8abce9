// fyr_bt2ft: reads a binary-table extension, found by EXTNAME and EXTVER,
// into a new FitsTable.
//
// Given:
//   funit     int        unit of an open file
//   extnam    character  EXTNAME of the wanted extension
//   extver    int        EXTVER of the wanted extension, passed to CFITSIO as
//                        it is (0 takes any version)
//   extlevel  int        not used: the extension is found by name and version
// Returned:
//   table     int        the new FitsTable, which the caller annuls; 0 when
//                        none was made (also when there is no such extension)
// Given and returned:
//   status    int        inherited status; table is 0 when it is set on entry
//                        (statuses as fyrBt2ft, fyr.h)
//
// The table's header is the extension's header less its TSCALn and TZEROn
// cards; its columns hold the scaled values. The rows are read in blocks of
// about a megabyte and each block is converted straight into the columns'
// own storage (column_fill.h says what the values are). Undefined float and
// double elements (NaN and infinities, which CFITSIO counts as undefined)
// become the most negative finite value of their type. The file is back on
// the HDU that was current on entry on every path once the search has been
// made.
//
// Reports:
//   no extension of that name and version: nothing; table 0, status 0.
//   "FYR_BT2FT: The extension name is blank: a table without one is read by
//     its HDU number (FYR_BTHDU)." alone (note 9); the file is not touched.
//   a CFITSIO failure (a search stopped short by an HDU that CFITSIO cannot
//     read among them, note 7): the fyr_fioer chain under "FYR_BT2FT_ERR"
//     ("Failed to read a FITS binary table.") and nothing else.
//   "Keyword NAXIS2 not found in binary table header.", "Keyword ^K not
//     found in binary table header.", "Cannot determine the length of
//     fixed-length strings in column ^C.", "Column ^C (^NAME) has TFORM^C =
//     '^TFORM': a FitsTable does not hold that type.", a column too large
//     for one memory block, or a failure of the object library or the
//     memory service; of a variable-length column (note 11) "Row ^R of
//     column ^C (^NAME) points outside the table's heap: ^LENGTH elements
//     from byte ^OFFSET of a heap of ^HEAP bytes.", "Row ^R of column ^C
//     (^NAME) has a negative length (^LENGTH).", "The table's heap of ^HEAP
//     bytes from byte ^START runs past the end of the file, which has ^SIZE
//     bytes." or "Column ^C (^NAME) is a variable-length array scaled by
//     TSCAL^C or TZERO^C: a FitsTable does not hold scaled variable-length
//     arrays."; each followed by "Failed to read a binary table from FITS
//     extension ^X.".
//   A table returned with a non-zero status holds the columns before the
//   one that failed (none when the rows could not be read), and nothing of
//   the others; the caller annuls it as any other.
//
// Notes:
// 1. Element counts and sizes are 64-bit and checked: NAXIS2 x the cell
//    length reaches past 2^31 in real tables, and a wrapped size would give
//    a block shorter than the rows written into it.
// 2. A scaled column (TSCALn not 1 or TZEROn not 0) whose scaled values its
//    own type cannot hold exactly is held in the narrowest type that can:
//    TZERO 32768 on 'I' gives 'J', 2147483648 on 'J' gives 'D', -128 on 'B'
//    gives 'I', a TSCALn or TZEROn that is no whole number gives 'D', and
//    so does any scaling of an 'E' column. The table's TFORMn says so, so
//    that fyr_ft2bt writes what the table holds. Unscaled columns keep the
//    type their TFORMn gives.
// 3. TNULLn of a scaled integer column follows the scaling, so that the
//    undefined elements are still the ones it names: held as integers, the
//    column's TNULLn becomes TNULLn x TSCALn + TZEROn, the value those
//    elements have; held as doubles, its undefined elements are the double
//    null value and the card goes, as a float column has none. A string
//    column's undefined elements keep their text and its TNULLn stays, so
//    that a null written back is still a null and a blank still a blank.
// 4. The layout of a row (the offset, type, repeat count, TSCALn, TZEROn
//    and TNULLn of each column) is CFITSIO's own reading of the header, the
//    column descriptions that fitsio.h publishes for the current HDU. The
//    row reads serve a disk file, a compressed file, a name with a row or
//    column filter and a file the caller opened alike: CFITSIO gives the
//    rows of the table it has open, whatever it made of the name.
// 5. Each column's new storage is the reader's alone while the rows are
//    converted into it, and is put in the table only once all of it is
//    filled: when the rows cannot be read none is put in place, so no
//    column holds data that were never filled and no other thread's call
//    sees storage being filled.
// 6. A column of zero elements (no rows, or empty cells) takes no memory
//    and is stored empty. One row block serves the whole table; the table
//    is the only copy of the data.
// 7. The search by name stops, as if at the end of the file, at the first
//    HDU that CFITSIO cannot read. Only a search that reached the end of
//    the file says that there is no such extension; one stopped short by a
//    damaged HDU is a CFITSIO failure, reported as any other.
// 8. After a column fails, the table is made again from the header without
//    that column and those behind it (TFIELDS lowered, their TTYPEn,
//    TFORMn, TNULLn and every other 'T' keyword of their numbers left out)
//    and the columns before it are read again: a table returned with the
//    failure never holds a column without its data, which fyr_ft2bt would
//    refuse to write. CFITSIO's failure to read the rows fails every column.
// 9. A blank name is refused rather than searched for: no extension
//    matches it (one without EXTNAME is never found by name), so the search
//    could only say "no such extension" of a table that may well be there.
// 10. A 'K' column with TZEROn 2^63 (TSCALn 1) is unsigned 64-bit: its
//     TZEROn stays in the header, where kelFitsTable takes it for the
//     column's type, and its elements are read with the offset flipped in,
//     exactly; any other scaling of 'K' is held as doubles (note 2). Its
//     TNULLn stays as the file gives it, in the stored values.
// 11. A variable-length column ('1P' or '1Q' and an element type) is read
//     as variable_fill.h says: its descriptors with the rows, then its
//     elements from the heap. Each row is checked against the heap first,
//     and the heap against the file: a row that points outside the heap or
//     has a negative length, or a heap that runs past the end of the file,
//     fails the column with a report. Its TNULLn, if any, stays among the
//     cards; one scaled otherwise than unsigned 'K' is refused.
#include "fyr_routines.h"

#include "boundary.h"
#include "cfitsio_private.h"
#include "internal/cfitsio_messages.h"
#include "internal/column_block.h"
#include "internal/column_fill.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/table_read.h"
#include "internal/variable_fill.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/string_helpers.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Name = fyr::ColumnName;

// What CFITSIO read of column `icol` (from 1) of the current HDU (note 4).
const tcolumn &fileColumn(fitsfile *file, int icol) {
    return fyr::cfitsio::column(file, icol);
}

bool isScaled(const tcolumn &column) {
    return column.tscale != 1 || column.tzero != 0;
}

// ---- scaled columns (notes 2 and 3) ----

// The range of the integer elements of the column type `code`; false for
// a type of other elements.
bool integerRange(int code, long double *lowest, long double *highest) {
    bool integer = false;
    env::visitColumnType(code, [&](auto type) {
        using Held = typename decltype(type)::Traits;
        using Number = typename Held::Component;
        if constexpr (!Held::asBytes && Held::components == 1 && std::is_integral_v<Number>) {
            integer = true;
            *lowest = std::numeric_limits<Number>::lowest();
            *highest = std::numeric_limits<Number>::max();
        }
    });
    return integer;
}

// The TFORM letter that holds every scaled value of `column` exactly; 0
// when its own type does.
char holdingLetter(const tcolumn &column) {
    const env::ColumnType *own = env::columnTypeOfDatatype(column.tdatatype);
    if (own == nullptr || !isScaled(column)) return 0;
    long double lowest = 0;
    long double highest = 0;
    if (!integerRange(own->code, &lowest, &highest)) return own->datatype == TFLOAT ? 'D' : 0;
    double tscal = column.tscale;
    double tzero = column.tzero;
    if (tscal != std::trunc(tscal) || tzero != std::trunc(tzero)) return 'D';
    long double a = lowest * tscal + tzero;
    long double b = highest * tscal + tzero;
    long double low = std::min(a, b);
    long double high = std::max(a, b);
    // The narrowest of the integer types up to 32 bits, else doubles.
    char letter = 'D';
    for (int code : {KEL__BYTETYPE, KEL__SINTTYPE, KEL__INTTYPE}) {
        long double typeLow = 0;
        long double typeHigh = 0;
        integerRange(code, &typeLow, &typeHigh);
        if (low >= typeLow && high <= typeHigh) {
            letter = env::columnType(code)->letter;
            break;
        }
    }
    return letter == own->letter ? 0 : letter;
}

// TNULLn of column `icol`: false when it has none, or none that is an
// integer. Messages of the failed read are discarded since their mark.
bool integerNull(fitsfile *file, int icol, long long *tnull) {
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_read_key_lnglng(file, ("TNULL" + std::to_string(icol)).c_str(), tnull, nullptr, &fstat);
    fits_clear_errmark();
    return fstat == FYR__FITSOK;
}

bool isInteger(const tcolumn &column) {
    return column.tdatatype == TBYTE || column.tdatatype == TSHORT || column.tdatatype == TLONG ||
           column.tdatatype == TLONGLONG;
}

// A K column whose TZEROn of 2^63 (TSCALn 1) makes it unsigned: held as
// such, its offset part of its type rather than a scaling (note 10).
bool isUnsigned64(const tcolumn &column) {
    return std::abs(column.tdatatype) == TLONGLONG && column.tscale == 1 &&
           column.tzero == 9223372036854775808.0;
}

// `value` (a card's value text) for `keyword` in `header`, in place of the
// card there; nothing when there is no such card or CFITSIO cannot make one.
void replaceCard(int header, const std::string &keyword, const std::string &value,
                 const char *comment, int *status) {
    char card[FLEN_CARD] = "";
    int fstat = FYR__FITSOK;
    fits_make_key(keyword.c_str(), const_cast<char *>(value.c_str()), comment, card, &fstat);
    fyr::Card found;
    kelClear(header, "Card", status);
    if (fstat == FYR__FITSOK && kelFindFits(header, keyword.c_str(), found.data(), 0, status))
        kelPutFits(header, card, 1, status);
}

void deleteCard(int header, const std::string &keyword, int *status) {
    fyr::Card found;
    kelClear(header, "Card", status);
    if (kelFindFits(header, keyword.c_str(), found.data(), 0, status)) kelDelFits(header, status);
}

// TFORMn of a column held in another type than its own (note 2), and TNULLn
// of a scaled integer column (note 3). Messages of the tolerated failures
// of fits_make_key are discarded since their mark, never older ones.
void followScaling(fitsfile *file, int header, int *status) {
    fits_write_errmark();
    int ncols = 0;
    int fstat = FYR__FITSOK;
    fits_get_num_cols(file, &ncols, &fstat);
    for (int icol = 1; icol <= ncols && fstat == FYR__FITSOK && *status == 0; ++icol) {
        const tcolumn &column = fileColumn(file, icol);
        if (!isScaled(column) || isUnsigned64(column)) continue;
        char letter = holdingLetter(column);
        if (letter != 0) {
            std::string value("'");
            if (column.trepeat != 1) value += std::to_string(column.trepeat);
            value += letter;
            value += '\'';
            replaceCard(header, "TFORM" + std::to_string(icol), value,
                        "data format of field (scaled values)", status);
        }
        long long tnull = 0;
        if (!isInteger(column) || !integerNull(file, icol, &tnull)) continue;
        std::string keyword = "TNULL" + std::to_string(icol);
        if (letter == 'D') {
            deleteCard(header, keyword, status);
        } else {
            auto held =
                static_cast<long long>(static_cast<double>(tnull) * column.tscale + column.tzero);
            replaceCard(header, keyword, std::to_string(held), "undefined value (scaled)", status);
        }
    }
    fits_clear_errmark();
}

// ---- the header and the columns ----

// Whether `card` (TSCALn or TZEROn) is one of an unsigned 64-bit column.
bool ofUnsignedColumn(fitsfile *file, const fyr::Card &card) {
    int icol = std::atoi(card.data() + 5);
    return icol >= 1 && icol <= fyr::cfitsio::columnCount(file) &&
           isUnsigned64(fileColumn(file, icol));
}

// The TSCALn and TZEROn cards, but those that make a K column unsigned,
// which kelFitsTable takes for the column's type.
void removeScalingCards(fitsfile *file, int header, int *status) {
    fyr::Card card;
    for (const char *templt : {"TSCAL%d", "TZERO%d"}) {
        Name name(templt);
        kelClear(header, "Card", status);
        while (kelFindFits(header, name.c_str(), card.data(), 0, status)) {
            if (ofUnsignedColumn(file, card))
                kelFindFits(header, name.c_str(), card.data(), 1, status);
            else
                kelDelFits(header, status);
        }
    }
}

// The keyword `root` followed by the column number: TFORM3.
Name indexedKeyword(const char *root, int icol) {
    Name name;
    int position = 0;
    name.append(root, position);
    putInteger(icol, name.data(), Name::size, &position);
    return name;
}

// The length of each string of string column `icol`, from its TFORMn; 0
// after a report.
int stringLength(int header, int icol, int nel, int *status) {
    Name name = indexedKeyword("TFORM", icol);
    fyr::FixedText<30> tform;
    char value[31];
    if (!kelGetFitsS(header, name.c_str(), value, sizeof value, status)) {
        if (*status == 0) {
            *status = FYR__ERROR;
            setToken("K", std::string(name.used()).c_str());
            reportError(" ", "Keyword ^K not found in binary table header.", status);
        }
        return 0;
    }
    if (*status != 0) return 0;
    tform.assign(value);
    std::size_t a = tform.whole().find('A');
    int delim = a == std::string_view::npos ? 0 : static_cast<int>(a) + 1;
    int repeat = 0;
    if (delim == 1) {
        repeat = 1;
    } else if (delim > 1) {
        int converted = 0;
        stringToInt(tform.data(), delim - 1, &repeat, &converted);
        if (converted != 0) repeat = 0;
    }
    int clen = nel > 0 ? repeat / nel : 0;
    if (clen < 1) {
        *status = FYR__ERROR;
        setTokenInt("C", icol);
        reportError(" ", "Cannot determine the length of fixed-length strings in column ^C.",
                    status);
        return 0;
    }
    return clen;
}

void reportUnsupported(int header, int icol, const Name &cname, int *status) {
    Name keyword = indexedKeyword("TFORM", icol);
    char tform[FLEN_VALUE] = "";
    kelGetFitsS(header, keyword.c_str(), tform, sizeof tform, status);
    tform[usedLength(tform, static_cast<int>(std::strlen(tform)))] = '\0';
    *status = FYR__ERROR;
    setTokenInt("C", icol);
    setToken("NAME", std::string(cname.used()).c_str());
    setToken("TFORM", tform);
    reportError(" ",
                "Column ^C (^NAME) has TFORM^C = '^TFORM': a FitsTable does not hold that type.",
                status);
}

// The new storage of a column, not yet put in place: freed unused unless
// the rows are read whole (note 5).
struct FreeNewColumn {
    void operator()(KelNewColumn *column) const { kelFreeNewColumnData(column); }
};
using NewColumn = std::unique_ptr<KelNewColumn, FreeNewColumn>;

struct Reader {
    fitsfile *file;
    int header;
    int table;
    int nrow;          // of the table: rows read
    long long skipped; // rows of the file before the first one read
    int *fstat;
    int *status;
    std::vector<fyr::ColumnFill> fills;
    std::vector<fyr::VariableFill> variableFills;
    std::vector<NewColumn> newColumns;
    int failedColumn = 0; // the variable-length column whose rows failed

    // Column `icol`'s way from the rows into its new storage; false after
    // a report.
    bool plan(int icol) {
        auto [cname, ctype, nel] = fyr::columnFacts(table, icol, status);
        if (*status != 0) return false;

        if (icol > fyr::cfitsio::columnCount(file)) {
            *fstat = BAD_COL_NUM;
            return false;
        }
        const tcolumn &column = fileColumn(file, icol);
        if (kelGetI(table, fyr::attributeName("ColumnVariable(", cname).c_str(), status) != 0)
            return planVariable(icol, cname, ctype);
        fyr::ColumnFill fill;
        fill.to = env::columnType(ctype);
        int clen = 0;
        if (ctype == KEL__STRINGTYPE) {
            clen = stringLength(header, icol, nel, status);
            if (*status != 0) return false;
        }
        // An unsigned column's offset is part of how its elements are read.
        bool unsigned64 = ctype == KEL__UKINTTYPE;
        fill.from = unsigned64 ? fill.to : env::columnTypeOfDatatype(column.tdatatype);
        if (fill.to == nullptr || fill.from == nullptr) {
            reportUnsupported(header, icol, cname, status);
            return false;
        }

        // A cell's bytes are its elements of the type held, `unit` bytes
        // each (characters for strings, bytes of bits for a bit column).
        long long cell = env::cellBytesOf(*fill.to, nel, clen);
        long long unit = ctype == KEL__STRINGTYPE ? clen : fill.to->bytes;
        std::size_t size = 0;
        if (!fyr::columnBytes(nrow, cell, &size)) {
            *status = FYR__ERROR;
            setTokenInt("C", icol);
            setToken("NROW", std::to_string(nrow).c_str());
            setToken("NEL", std::to_string(cell / unit).c_str());
            setToken("BYTES", std::to_string(unit).c_str());
            reportError(" ",
                        "Column ^C has ^NROW rows of ^NEL elements of ^BYTES bytes, more than one "
                        "memory block can hold.",
                        status);
            return false;
        }
        fill.offset = column.tbcol;
        fill.elements = cell / fill.to->bytes;
        fill.stringLength = clen;
        fill.scale = unsigned64 ? 1 : column.tscale;
        fill.zero = unsigned64 ? 0 : column.tzero;
        fill.undefinedValue = isInteger(column) && fill.to->code == KEL__DOUBLETYPE &&
                              integerNull(file, icol, &fill.undefined);
        if (!withinRow(fill)) return false;
        void *storage = nullptr;
        NewColumn made(kelNewColumnData(table, cname.c_str(), clen, size, &storage, status));
        if (*status != 0) return false;
        fill.storage = static_cast<unsigned char *>(storage);
        fills.push_back(fill);
        newColumns.push_back(std::move(made));
        return true;
    }

    // Variable-length column `icol`'s way from its descriptors and the heap
    // into its new rows (note 11); false after a report.
    bool planVariable(int icol, const Name &cname, int ctype) {
        const tcolumn &column = fileColumn(file, icol);
        if (column.tdatatype >= 0) {
            *fstat = BAD_TFORM;
            return false;
        }
        if (isScaled(column) && !isUnsigned64(column)) {
            *status = FYR__ERROR;
            setTokenInt("C", icol);
            setToken("NAME", std::string(cname.used()).c_str());
            reportError(" ",
                        "Column ^C (^NAME) is a variable-length array scaled by TSCAL^C or "
                        "TZERO^C: a FitsTable does not hold scaled variable-length arrays.",
                        status);
            return false;
        }
        fyr::VariableFill fill;
        fill.icol = icol;
        fill.name = std::string(cname.used());
        fill.type = env::columnType(ctype);
        fill.offset = column.tbcol;
        fill.quad = std::strchr(column.tform, 'Q') != nullptr;
        if (fill.offset < 0 || fill.offset + (fill.quad ? 16 : 8) > fyr::cfitsio::rowLength(file)) {
            *fstat = BAD_TFORM;
            return false;
        }
        KelRowExtent *extents = nullptr;
        NewColumn made(kelNewVariableRows(table, cname.c_str(), nrow, &extents, status));
        if (*status != 0) return false;
        fill.extents = extents;
        fill.column = made.get();
        variableFills.push_back(fill);
        newColumns.push_back(std::move(made));
        return true;
    }

    // Whether the cell lies inside the row, as it always does when CFITSIO
    // and the table read one TFORMn alike; a CFITSIO failure otherwise.
    bool withinRow(const fyr::ColumnFill &fill) {
        long long end = fill.offset + fill.elements * fill.from->bytes;
        if (fill.offset >= 0 && end <= fyr::cfitsio::rowLength(file)) return true;
        *fstat = BAD_TFORM;
        return false;
    }

    // The rows of the planned columns, block by block, then their storage
    // put in place; none of it when the rows cannot be read (note 5).
    void readRows() {
        if (!fillFromRows() || !readVariableColumns()) return;
        for (NewColumn &column : newColumns)
            kelPutNewColumnData(column.release(), status);
    }

    // Whether every variable-length column's rows are read from the heap;
    // otherwise failedColumn is the one that failed.
    bool readVariableColumns() {
        if (variableFills.empty()) return true;
        fyr::HeapPlace heap;
        if (!fyr::heapOf(file, &heap, fstat, status)) {
            failedColumn = variableFills.front().icol;
            return false;
        }
        fyr::HeapWindow window;
        for (const fyr::VariableFill &column : variableFills) {
            if (!fyr::readVariableRows(file, heap, column, nrow, skipped, window, fstat, status)) {
                failedColumn = column.icol;
                return false;
            }
        }
        return true;
    }

    // Whether every planned column's storage is filled from the rows.
    bool fillFromRows() {
        long long rowLength = fyr::cfitsio::rowLength(file);
        if ((fills.empty() && variableFills.empty()) || nrow <= 0 || rowLength <= 0) return true;
        constexpr long long BLOCK_BYTES = 1 << 20;
        long long blockRows = std::clamp<long long>(BLOCK_BYTES / rowLength, 1, nrow);
        fyr::ColumnBlock block;
        int blockStatus = 0;
        if (!block.reserve(static_cast<std::size_t>(blockRows * rowLength), &blockStatus)) {
            if (*status == 0) *status = blockStatus;
            return false;
        }
        auto *rows = static_cast<unsigned char *>(block.address());
        for (long long first = 0; first < nrow && *fstat == FYR__FITSOK; first += blockRows) {
            long long count = std::min(blockRows, nrow - first);
            fits_read_tblbytes(file, skipped + first + 1, 1, count * rowLength, rows, fstat);
            if (*fstat != FYR__FITSOK) break;
            fyr::fillColumns(fills, rows, count, rowLength, first);
            fyr::fillDescriptors(variableFills, rows, count, rowLength, first);
        }
        return *fstat == FYR__FITSOK;
    }
};

// The rows a table is read from: `count` of them after the first `skipped`.
struct RowsRead {
    int count;
    long long skipped;
};

// Columns 1 to `ncol` of `table` read from the rows; the number of the
// first one that is not (ncol + 1 when all are, 1 when the rows cannot be
// read, which leaves every column without data).
int readColumns(fitsfile *file, int header, int table, RowsRead rows, int ncol, int *fstat,
                int *status) {
    Reader reader{file, header, table, rows.count, rows.skipped, fstat, status, {}, {}, {}, 0};
    int icol = 1;
    while (icol <= ncol && reader.plan(icol))
        ++icol;
    if (icol <= ncol) return icol;
    reader.readRows();
    if (reader.failedColumn != 0) return reader.failedColumn;
    return *status == 0 && *fstat == FYR__FITSOK ? icol : 1;
}

// Whether `keyword` is one of a column's own, 'T', capital letters and the
// column number (TTYPE3, TNULL12, TCTYP2), of column `first` or a later one.
bool keywordOfColumnFrom(std::string_view keyword, int first) {
    std::size_t digits = keyword.find_first_of("0123456789");
    if (keyword.empty() || keyword[0] != 'T' || digits == std::string_view::npos || digits < 2 ||
        keyword[digits] == '0')
        return false;
    for (std::size_t at = 1; at < digits; ++at)
        if (keyword[at] < 'A' || keyword[at] > 'Z') return false;
    int number = 0;
    for (std::size_t at = digits; at < keyword.size(); ++at) {
        if (keyword[at] < '0' || keyword[at] > '9' || number > 999) return false;
        number = number * 10 + (keyword[at] - '0');
    }
    return number >= first;
}

// `header` with the columns from `first` on left out: TFIELDS first - 1,
// and no card of those columns.
void dropColumnsFrom(int header, int first, int *status) {
    fyr::Card card;
    kelClear(header, "Card", status);
    while (kelFindFits(header, "%f", card.data(), 0, status)) {
        std::string_view name(card.data(), 8);
        if (keywordOfColumnFrom(name.substr(0, name.find(' ')), first))
            kelDelFits(header, status);
        else
            kelFindFits(header, "%f", card.data(), 1, status);
    }
    replaceCard(header, "TFIELDS", std::to_string(first - 1), "number of table fields", status);
}

// In place of `table` (annulled), which failed on column kept + 1, a table
// of columns 1 to `kept` read from the rows and nothing of the others
// (note 8); 0 when none can be made. Its own failures are not reported:
// the column's failure, reported already, is the one that counts.
int tableOfColumnsBefore(fitsfile *file, int header, int table, RowsRead rows, int kept) {
    int status = 0;
    kelAnnul(table, &status);
    env::ErrorMark mark;
    dropColumnsFrom(header, kept + 1, &status);
    int fewer = kelFitsTable(header, " ", &status);
    int fstat = FYR__FITSOK;
    if (fewer != 0 && readColumns(file, header, fewer, rows, kept, &fstat, &status) <= kept) {
        kelAnnul(fewer, &status);
        fewer = 0;
    }
    if (status != 0) {
        kelAnnul(fewer, &status);
        fewer = 0;
        annulErrors(&status);
    }
    return fewer;
}

} // namespace

int fyr::readCurrentTable(fitsfile *file, int funit, RowRange rows, int *fstat, int *status) {
    int header = kelFitsChan(nullptr, nullptr, " ", status);
    fyr_hd2fc_(&funit, &header, status);
    if (*status == 0) followScaling(file, header, status);
    removeScalingCards(file, header, status);

    int naxis2 = 0;
    if (!kelGetFitsI(header, "NAXIS2", &naxis2, status) && *status == 0) {
        *status = FYR__ERROR;
        reportError(" ", "Keyword NAXIS2 not found in binary table header.", status);
    }
    long long skipped = std::clamp<long long>(rows.first - 1, 0, std::max(naxis2, 0));
    long long nrow = naxis2 - skipped;
    if (rows.count >= 0) nrow = std::min(nrow, rows.count);
    // The rows of a range are the table's: its columns of no bytes take
    // their row count from NAXIS2.
    if (nrow != naxis2)
        replaceCard(header, "NAXIS2", std::to_string(nrow), "number of rows in table", status);
    int table = kelFitsTable(header, " ", status);
    int ncol = kelGetI(table, "NColumn", status);
    if (table != 0) {
        RowsRead read{static_cast<int>(nrow), skipped};
        int failed = readColumns(file, header, table, read, ncol, fstat, status);
        if (failed <= ncol) table = tableOfColumnsBefore(file, header, table, read, failed - 1);
    }
    kelAnnul(header, status);
    return table;
}

namespace {

void readTable(int funit, const fyr::CharArg &extnam, int extver, int *table, int *status) {
    if (extnam.isBlank()) {
        *status = FYR__ERROR;
        reportError(" ",
                    "FYR_BT2FT: The extension name is blank: a table without one is read by its "
                    "HDU number (FYR_BTHDU).",
                    status);
        return;
    }
    env::ObjectContext context(status);
    int fstat = FYR__FITSOK;
    if (fitsfile *file = fyr::fileOfUnit(funit, "FYR_BT2FT", status)) {
        int ihdu0 = 0;
        fits_get_hdu_num(file, &ihdu0);
        std::string name = extnam.usedString();
        fyr::moveToNamedHdu(file, BINARY_TBL, name.data(), extver, &fstat);
        if (fstat == BAD_HDU_NUM) {
            fits_clear_errmsg();
            fstat = fyr::unreadableHdu(file);
        } else if (fstat == FYR__FITSOK) {
            *table = fyr::readCurrentTable(file, funit, fyr::RowRange{}, &fstat, status);
        }
        int fstat2 = FYR__FITSOK;
        int hdutype = 0;
        fits_movabs_hdu(file, ihdu0, &hdutype, &fstat2);
    }

    if (fstat > 0 && *status == 0) {
        fyr::fioer(fstat, "FYR_BT2FT_ERR", " ", "Failed to read a FITS binary table.", status);
    } else if (*status != 0) {
        setToken("X", extnam.usedString().c_str());
        reportError(" ", "Failed to read a binary table from FITS extension ^X.", status);
    }
    if (*table != 0) kelExport(*table, status);
}

} // namespace

extern "C" void fyr_bt2ft_(const int *funit, const char *extnam, const int *extver,
                           const int * /*extlevel*/, int *table, int *status,
                           fyr::FortranLength extnamLength) {
    *table = 0;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_BT2FT", status, [&] {
        readTable(*funit, fyr::CharArg(extnam, extnamLength), *extver, table, status);
    });
    // An unforeseen failure stops the body before the export, and the end
    // of the object context has then released the table.
    int unset = 0;
    if (*table != 0 && !kelIsValid(*table, &unset)) *table = 0;
}
