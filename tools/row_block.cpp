// Blocks of rows, read by the table's HDU number or through a FITS file in
// memory; see row_block.h.
//
// Notes:
// 1. The copy holds only what the reader looks at: the header with NAXIS2
//    the block's rows, no heap (PCOUNT 0, no THEAP), and EXTNAME set to a
//    name of its own, since the table read may have none or share it with
//    another. The copy is read only for rows past those fyrBthdu's numbers
//    reach (or a table of unheld columns); a variable-length column among
//    them, whose rows lie in the heap left behind, is then reported by the
//    reader, as a bounded copy of a block cannot hold the whole heap.
// 2. CFITSIO deletes a column with its keywords and renumbers those of the
//    columns after it (TFORMn, TSCALn, TNULLn, TDIMn ...), so the columns
//    that stay keep every card that decides their values.
#include "row_block.h"

#include "support/column_types.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace tools {

namespace {

constexpr char BLOCK_EXTNAME[] = "ROW_BLOCK";
constexpr int CURRENT_HDU = 0;

void deleteKeyIfPresent(fitsfile *file, const char *keyword, int *fstat) {
    if (*fstat != 0) return;
    fits_write_errmark();
    fits_delete_key(file, keyword, fstat);
    if (*fstat == KEY_NO_EXIST) *fstat = 0;
    fits_clear_errmark();
}

// The block's rows, with the header of `file`'s HDU, as the only extension
// of `copy` (note 1).
void copyRows(fitsfile *file, fitsfile *copy, const std::vector<int> &unheld, long long first,
              long long count, int *fstat) {
    fits_create_img(copy, BYTE_IMG, 0, nullptr, fstat);
    fits_copy_header(file, copy, fstat);
    fits_update_key_lng(copy, "NAXIS2", count, nullptr, fstat);
    fits_update_key_lng(copy, "PCOUNT", 0, nullptr, fstat);
    deleteKeyIfPresent(copy, "THEAP", fstat);
    deleteKeyIfPresent(copy, "EXTNAME", fstat);
    fits_write_key_str(copy, "EXTNAME", BLOCK_EXTNAME, nullptr, fstat);
    fits_set_hdustruc(copy, fstat);

    LONGLONG rowBytes = 0;
    fits_read_key_lnglng(file, "NAXIS1", &rowBytes, nullptr, fstat);
    if (*fstat == 0 && count > 0 && rowBytes > 0) {
        std::string bytes(static_cast<std::size_t>(rowBytes * count), '\0');
        auto *data = reinterpret_cast<unsigned char *>(bytes.data());
        fits_read_tblbytes(file, first, 1, rowBytes * count, data, fstat);
        fits_write_tblbytes(copy, 1, 1, rowBytes * count, data, fstat);
    }
    for (auto column = unheld.rbegin(); column != unheld.rend(); ++column)
        fits_delete_col(copy, *column, fstat);
}

// The identifier of `table`, read with `status` left; 0, the table
// annulled, when the read failed: a table returned with a failure holds
// only part of the block, so the caller sees a table or reports, not both.
int tableOrNone(KelFitsTable *table, const int *status) {
    int unset = 0;
    int id = kelP2I(table, &unset);
    if (*status != 0 && id != 0) kelAnnul(id, &unset);
    return *status == 0 ? id : 0;
}

bool isIn(const std::vector<int> &numbers, int icol) {
    return std::find(numbers.begin(), numbers.end(), icol) != numbers.end();
}

// Whether fyrBthdu, whose row numbers are ints, reads the block.
bool readByHduNumber(const BlockColumns &columns, long long first, long long count) {
    return columns.allHeld && first + count - 1 <= INT_MAX;
}

} // namespace

std::vector<int> unheldColumns(fitsfile *file) {
    int fstat = 0;
    int ncols = 0;
    fits_write_errmark();
    fits_get_num_cols(file, &ncols, &fstat);
    std::vector<int> unheld;
    for (int icol = 1; icol <= ncols && fstat == 0; ++icol) {
        int typecode = 0;
        fits_get_coltypell(file, icol, &typecode, nullptr, nullptr, &fstat);
        // A variable-length column's code is its elements' one, negated.
        if (fstat == 0 && env::columnTypeOfDatatype(std::abs(typecode)) == nullptr)
            unheld.push_back(icol);
    }
    fits_clear_errmark();
    return fstat == 0 ? unheld : std::vector<int>{};
}

int readRowBlock(fitsfile *file, const std::vector<int> &unheld, long long first, long long count,
                 int *status) {
    if (*status != 0) return 0;
    int fstat = 0;
    fitsfile *copy = nullptr;
    fits_create_file(&copy, "mem://", &fstat);
    copyRows(file, copy, unheld, first, count, &fstat);
    KelFitsTable *table = nullptr;
    if (fstat == 0) fyrBt2ft(copy, BLOCK_EXTNAME, 0, 1, &table, status);
    int closed = 0;
    if (copy != nullptr) fits_close_file(copy, &closed);
    if (fstat != 0) {
        setToken("FIRST", std::to_string(first).c_str());
        setToken("LAST", std::to_string(first + count - 1).c_str());
        fyrFioer(fstat, " ", " ", "Failed to read rows ^FIRST to ^LAST of the table.", status);
    }
    return tableOrNone(table, status);
}

BlockColumns blockColumns(fitsfile *file, const std::vector<int> &chosen) {
    std::vector<int> unheld = unheldColumns(file);
    int ncols = 0;
    int fstat = 0;
    fits_get_num_cols(file, &ncols, &fstat);
    BlockColumns columns;
    columns.allHeld = unheld.empty();
    for (int icol = 1; icol <= ncols; ++icol)
        (isIn(chosen, icol) && !isIn(unheld, icol) ? columns.read : columns.left).push_back(icol);
    return columns;
}

std::vector<Column> readBlock(fitsfile *file, const BlockColumns &columns, long long first,
                              long long count, int *status) {
    if (*status != 0) return {};
    int table = 0;
    std::vector<Column> block;
    if (readByHduNumber(columns, first, count)) {
        KelFitsTable *rows = nullptr;
        fyrBthdu(file, CURRENT_HDU, static_cast<int>(first), static_cast<int>(count), &rows,
                 status);
        table = tableOrNone(rows, status);
        block = heldColumns(table, columns.read, status);
    } else {
        table = readRowBlock(file, columns.left, first, count, status);
        block = heldColumns(table, status);
    }
    if (table != 0) kelAnnul(table, status);
    return *status == 0 ? block : std::vector<Column>{};
}

std::vector<unsigned char> undefinedIntegers(fitsfile *file, int icol, long long first,
                                             long long count) {
    int fstat = 0;
    int typecode = 0;
    LONGLONG repeat = 0;
    LONGLONG tnull = 0;
    fits_write_errmark();
    fits_get_coltypell(file, icol, &typecode, &repeat, nullptr, &fstat);
    bool integer =
        typecode == TBYTE || typecode == TSHORT || typecode == TLONG || typecode == TLONGLONG;
    if (integer)
        fits_read_key_lnglng(file, ("TNULL" + std::to_string(icol)).c_str(), &tnull, nullptr,
                             &fstat);
    std::vector<unsigned char> flags;
    if (fstat == 0 && integer && count > 0 && repeat > 0) {
        auto elements = static_cast<std::size_t>(count * repeat);
        std::vector<LONGLONG> values(elements);
        flags.resize(elements);
        int anynul = 0;
        fits_read_colnull(file, TLONGLONG, icol, first, 1, count * repeat, values.data(),
                          reinterpret_cast<char *>(flags.data()), &anynul, &fstat);
        if (fstat != 0 || anynul == 0) flags.clear();
    }
    fits_clear_errmark();
    return flags;
}

} // namespace tools
