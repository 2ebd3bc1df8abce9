// What a binary-table header can carry of a table; see table_limits.h.
#include "table_limits.h"

#include "column_block.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/string_helpers.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace fyr {

namespace {

constexpr int MOST_COLUMNS = 999;           // TTYPEn and TFORMn have three digits
constexpr std::size_t MOST_CHARACTERS = 68; // between the quotes of a card

bool printableAscii(char c) {
    return c >= ' ' && c <= '~';
}

// `text` with every character outside printable ASCII shown as '?'.
std::string shown(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !printableAscii(c); }, '?');
    return out;
}

// Reports, under `what` ("The name of column 3"), why `text` cannot be a
// header card's string value; true when it can.
bool carriedByCard(const std::string &what, std::string_view text, int *status) {
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    if (!std::all_of(text.begin(), text.end(), printableAscii)) {
        *status = FYR__ERROR;
        setToken("WHAT", what.c_str());
        setToken("TEXT", shown(text).c_str());
        reportError(" ",
                    "^WHAT, \"^TEXT\", holds characters outside printable ASCII (shown as ?), "
                    "which a FITS header cannot carry.",
                    status);
        return false;
    }
    std::size_t length = text.size() + std::count(text.begin(), text.end(), '\'');
    if (length <= MOST_CHARACTERS) return true;
    *status = FYR__ERROR;
    setToken("WHAT", what.c_str());
    setToken("TEXT", std::string(text).c_str());
    reportError(" ",
                "^WHAT, \"^TEXT\", is longer than the 68 characters that a FITS header card "
                "holds (an apostrophe counts twice).",
                status);
    return false;
}

// Whether column `icol` (named `name`) holds data for a table of `nrow`
// rows: a column given none at all would be written as undefined values
// that nobody gave, so it is refused; one given fewer rows than the table
// has is written with its missing rows undefined, as a table reads them.
bool holdsGivenData(int icol, const char *name, const KelColumnData &column, int nrow,
                    int *status) {
    if (column.rows != 0 || nrow == 0 || column.nel == 0) return true;
    *status = FYR__ERROR;
    setTokenInt("C", icol);
    setToken("NAME",
             std::string(name, usedLength(name, static_cast<int>(std::strlen(name)))).c_str());
    setTokenInt("NROW", nrow);
    reportError(" ",
                "Column ^C (^NAME) holds none of the table's ^NROW rows: a column is written "
                "only with data it was given.",
                status);
    return false;
}

bool columnFitsInHeader(int table, int icol, const KelColumnData &column, int nrow, int *status) {
    if (elementBytesOf(column.type) == 0) {
        *status = FYR__ERROR;
        setTokenInt("T", column.type);
        reportError(" ", "FYR_FT2BT: Unsupported data type ^T (programming error).", status);
        return false;
    }
    int found = 0;
    char name[201];
    kelColumnName(table, icol, name, &found);
    if (found == 0 && !holdsGivenData(icol, name, column, nrow, status)) return false;
    // Longer units are refused whatever their length; the first of them
    // are enough to show which.
    char unit[MOST_CHARACTERS + 40];
    kelColumnUnit(table, name, unit, sizeof unit, &found);
    if (found != 0) {
        *status = found;
        return false;
    }
    std::string number = std::to_string(icol);
    bool nameFits =
        carriedByCard("The name of column " + number, std::string_view(name, 200), status);
    bool unitFits = carriedByCard("The unit of column " + number,
                                  std::string_view(unit, sizeof unit - 1), status);
    return nameFits && unitFits;
}

} // namespace

bool tableFitsInHeader(int table, const KelHeldColumns &held, std::string_view extnam,
                       int *status) {
    if (*status != 0) return false;
    bool fits = carriedByCard("The extension name", extnam, status);
    if (held.ncol > MOST_COLUMNS) {
        *status = FYR__ERROR;
        setTokenInt("N", held.ncol);
        reportError(" ", "The table has ^N columns; a FITS binary table holds at most 999.",
                    status);
        return false;
    }
    for (int icol = 1; icol <= held.ncol; ++icol) {
        int checked = 0;
        // A variable-length column's rows are those of its own hold.
        KelColumnData column = held.columns[icol - 1];
        KelVariableColumn rows;
        if (kelHeldVariableRows(&held, icol, &rows) != 0) {
            column.rows = rows.rows;
            column.nel = 1;
        }
        fits = columnFitsInHeader(table, icol, column, held.nrow, &checked) && fits;
        if (checked != 0) *status = checked;
    }
    return fits;
}

} // namespace fyr
