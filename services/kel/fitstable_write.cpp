// kelGetTableHeader: the header of a FitsTable, its cards for the columns
// and rows made afresh and its other cards after them.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitschan.h"
#include "fitstable.h"
#include "objects.h"
#include "support/column_types.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kel::Card;
using kel::Column;
using kel::findTable;
using kel::FitsChan;
using kel::FitsTable;
using kel::holdsData;
using kel::holdsVariableRows;
using kel::longestRow;

std::string quoted(std::string_view text) {
    std::string value = "'";
    for (char c : text) {
        value += c;
        if (c == '\'') value += '\'';
    }
    // FITS asks for at least eight characters between the quotes.
    while (value.size() < 9)
        value += ' ';
    return value + "'";
}

class HeaderWriter {
  public:
    HeaderWriter(FitsChan &chan, int *status) : chan_(chan), status_(status) {}

    void put(const std::string &keyword, const std::string &value, const char *comment) {
        if (*status_ != 0) return;
        char card[FLEN_CARD] = "";
        int fstat = 0;
        std::string valueText = value;
        fits_write_errmark();
        ffmkky(keyword.c_str(), valueText.data(), comment, card, &fstat);
        fits_clear_errmark();
        if (fstat != 0) {
            setToken("KEY", keyword.c_str());
            setToken("VALUE", kel::printable(value).c_str());
            kel::report("kelGetTableHeader: the card ^KEY = ^VALUE cannot be made.", status_);
            return;
        }
        Card made;
        std::size_t length = std::strlen(card);
        std::fill(std::copy_n(card, length, made.begin()), made.end(), ' ');
        chan_.put(made, false);
    }
    void put(const std::string &keyword, long long value, const char *comment) {
        put(keyword, std::to_string(value), comment);
    }

  private:
    FitsChan &chan_;
    int *status_;
};

// The largest byte offset into the heap that a 'P' descriptor holds.
constexpr long long P_OFFSET_LIMIT = INT_MAX;

// TFORMn of a variable-length column whose elements end `heapEnd` bytes
// into the heap: 'Q' when it was read or made so, or when its offsets pass
// what 'P' holds.
std::string variableTform(const Column &column, long long heapEnd) {
    char descriptor = column.descriptor == 'Q' || heapEnd > P_OFFSET_LIMIT ? 'Q' : 'P';
    return std::string("1") + descriptor + env::columnType(column.type)->letter + "(" +
           std::to_string(longestRow(column)) + ")";
}

// The bytes a column's rows take in the heap: their elements.
long long heapBytesOf(const Column &column) {
    return holdsVariableRows(column) && column.variableRows
               ? static_cast<long long>(column.variableRows->bytes)
               : 0;
}

std::string tformOf(const Column &column, long long heapEnd) {
    if (holdsVariableRows(column)) return variableTform(column, heapEnd);
    if (!holdsData(column.type) || column.variable) return column.tform;
    if (column.type == KEL__STRINGTYPE) {
        std::string text = std::to_string(static_cast<long long>(column.clen) * column.nel) + "A";
        if (column.rawForm && column.nel > 1) text += std::to_string(column.clen);
        return text;
    }
    return (column.nel == 1 ? std::string() : std::to_string(column.nel)) +
           env::columnType(column.type)->letter;
}

// The TDIMn value, or empty when none is written: a cell of more than one
// axis (a string column's string length counted as one).
std::string tdimOf(const Column &column) {
    if (!holdsData(column.type) || column.variable) return column.tdim;
    std::vector<int> axes;
    if (column.type == KEL__STRINGTYPE) {
        if (!column.hasShape || column.shape.empty()) return {};
        axes.push_back(column.clen);
    } else if (column.shape.size() < 2) {
        return {};
    }
    axes.insert(axes.end(), column.shape.begin(), column.shape.end());
    std::string text = "(";
    for (std::size_t i = 0; i < axes.size(); ++i)
        text.append(i == 0 ? "" : ",").append(std::to_string(axes[i]));
    return text + ")";
}

// The cards the table makes for its columns and rows.
void writeMadeCards(const FitsTable &table, FitsChan &chan, int *status) {
    long long naxis1 = 0;
    for (const Column &column : table.columns)
        naxis1 += column.cellBytes;
    HeaderWriter out(chan, status);
    out.put("XTENSION", quoted("BINTABLE"), "binary table extension");
    out.put("BITPIX", 8, "8-bit bytes");
    out.put("NAXIS", 2, "2-dimensional binary table");
    out.put("NAXIS1", naxis1, "width of table in bytes");
    out.put("NAXIS2", table.rows(), "number of rows in table");
    long long heap = 0;
    for (const Column &column : table.columns)
        heap += heapBytesOf(column);
    out.put("PCOUNT", heap, "size of special data area");
    out.put("GCOUNT", 1, "one data group");
    out.put("TFIELDS", static_cast<long long>(table.columns.size()),
            "number of fields in each row");
    long long heapEnd = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column &column = table.columns[i];
        std::string n = std::to_string(i + 1);
        auto keyword = [&n](const char *stem) { return std::string(stem).append(n); };
        heapEnd += heapBytesOf(column);
        out.put(keyword("TTYPE"), quoted(column.name), "label for field");
        out.put(keyword("TFORM"), quoted(tformOf(column, heapEnd)), "data format of field");
        if (column.type == KEL__UKINTTYPE) {
            out.put(keyword("TZERO"), "9223372036854775808", "offset for unsigned integers");
        }
        std::string tdim = tdimOf(column);
        if (!tdim.empty()) out.put(keyword("TDIM"), quoted(tdim), "dimensions of field");
        if (!column.unit.empty())
            out.put(keyword("TUNIT"), quoted(column.unit), "physical unit of field");
    }
}

void writeHeader(const FitsTable &table, FitsChan &chan, int *status) {
    writeMadeCards(table, chan, status);
    if (*status != 0) return;
    for (const Card &card : table.otherCards)
        chan.put(card, false);
    chan.rewind();
}

} // namespace

extern "C" {

int kelGetTableHeader(int table, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetTableHeader", status, [&] {
        FitsTable *found = findTable(table, "kelGetTableHeader", status);
        if (found == nullptr) return 0;
        auto chan = std::make_shared<FitsChan>();
        writeHeader(*found, *chan, status);
        return *status == 0 ? kel::newIdentifier(std::move(chan)) : 0;
    });
}

} // extern "C"

std::vector<Card> *kel::tableCards(int table, FitsChan &made, const char *routine, int *status) {
    FitsTable *found = findTable(table, routine, status);
    if (found == nullptr) return nullptr;
    writeMadeCards(*found, made, status);
    return *status == 0 ? &found->otherCards : nullptr;
}
