// kelFitsTable: a FitsTable whose columns are read from a header's cards.
//
// Given and returned as kel.h states; what a table keeps of the header is
// noted in fitstable.cpp (notes 1 to 3).
#include "fitschan.h"
#include "fitstable.h"
#include "objects.h"
#include "strings/string_views.h"
#include "support/column_types.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using kel::axesProduct;
using kel::Card;
using kel::cellBytesOf;
using kel::Column;
using kel::FitsChan;
using kel::FitsTable;
using kel::holdsData;
using kel::holdsVariableRows;

// Returns the text with each character passed through env::upperCaseOf, so that a header's
// keywords can be compared with the capital names used here.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        c = env::upperCaseOf(c);
    return result;
}

// The column number n of a keyword `prefix`n (n of one or more digits), or 0.
int indexedKeyword(std::string_view keyword, std::string_view prefix) {
    // A keyword equal to the prefix alone gives 0, which is why "NAXIS" needs its own entry in
    // isStructural.
    if (keyword.size() <= prefix.size() || keyword.substr(0, prefix.size()) != prefix) return 0;
    std::string_view digits = keyword.substr(prefix.size());
    // Only digits may follow the prefix: "TTYPE12" gives 12, while "TTYPE1A" and "TTYPE-1" give 0.
    // "TTYPE0" gives 0 as well, so callers can take 0 as "not this keyword" and n - 1 as an index.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    int n = 0;
    return env::readInteger(digits, &n) ? n : 0;
}

// True for the cards that describe the table's layout, NAXISn of any n included. The comparison is
// exact, so the keyword must be in capitals already.
bool isStructural(std::string_view keyword) {
    static constexpr std::string_view fixed[] = {"XTENSION", "BITPIX",  "NAXIS", "PCOUNT",
                                                 "GCOUNT",   "TFIELDS", "THEAP", "END"};
    for (std::string_view name : fixed)
        if (keyword == name) return true;
    return indexedKeyword(keyword, "NAXIS") != 0;
}

// The column cards of one column number, as found in the header.
struct ColumnCards {
    // Texts of the first usable card of each kind, already trimmed by textValue.
    std::string ttype, tform, tdim, tunit;
    // These tell a card with a blank value from no card at all, which the empty string alone could
    // not.
    bool hasTform = false, hasTdim = false;
    // TZEROn and TSCALn: their value texts and places among the other cards.
    std::string tzero, tscal;
    // Indices into FitsTable::otherCards, -1 while no such card was seen. They hold only as long
    // as nothing is removed from that vector.
    int tzeroCard = -1, tscalCard = -1;
};

// TZEROn = 2^63, without a TSCALn other than 1: the offset that makes a K
// column unsigned.
bool unsignedOffset(const ColumnCards &cards) {
    if (cards.tzeroCard < 0) return false;
    std::string tzero(kel::trimmed(cards.tzero));
    std::string tscal(kel::trimmed(cards.tscal));
    char *end = nullptr;
    // 2^63 is a power of two, so it is held exactly and can be compared with != without a
    // tolerance.
    long double zero = std::strtold(tzero.c_str(), &end);
    // The test for an empty text is needed because strtold then converts nothing and still leaves
    // *end at the terminating null. Any character left after the number makes the offset not
    // count.
    if (tzero.empty() || *end != '\0' || zero != 9223372036854775808.0L) return false;
    if (cards.tscalCard < 0) return true;
    double scale = std::strtod(tscal.c_str(), &end);
    return !tscal.empty() && *end == '\0' && scale == 1;
}

// The trimmed value of a card that holds a string. *value is left alone on false; a blank string
// is true with an empty *value.
bool textValue(const Card &card, std::string *value) {
    kel::CardValue found = kel::cardValue(card);
    if (found.kind != kel::ValueKind::Text) return false;
    *value = std::string(kel::trimmed(found.text));
    return true;
}

// Sets the token N that the texts use as ^N. Other tokens in the text, such as TFORM or TDIM, must
// be set by the caller beforehand.
void reportColumn(const char *text, int column, int *status) {
    setTokenInt("N", column);
    kel::report(text, status);
}

// "(a,b,...)" into positive axis lengths; false when it is not that.
bool parseTdim(std::string_view text, std::vector<int> *axes) {
    text = kel::trimmed(text);
    // Three characters are the least that can hold both parentheses and a digit, so "()" is
    // refused and the vector is never empty on true.
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    axes->clear();
    while (true) {
        std::size_t comma = text.find(',');
        int axis = 0;
        // Without a further comma the position is npos, and substr takes the whole rest: "(3,4)"
        // gives 3, then 4, then returns. A length of 0 is accepted and only negative ones are
        // refused.
        if (!env::readInteger(text.substr(0, comma), &axis) || axis < 0) return false;
        axes->push_back(axis);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Bytes in one cell of a column that holds no data, from CFITSIO's reading
// of its TFORM.
long long describedCellBytes(int datacode, long long repeat, const std::string &tform) {
    // A variable-length column keeps only a descriptor in the row, a count and an offset: two
    // 64-bit integers for 'Q', two 32-bit ones for 'P'.
    if (datacode < 0) return tform.find('Q') != std::string::npos ? 16 : 8;
    switch (datacode) {
    case TBIT:
        // Bits are packed and rounded up to whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes.
        return (repeat + 7) / 8;
    case TSHORT:
        return 2 * repeat;
    case TLONG:
    case TFLOAT:
        return 4 * repeat;
    case TLONGLONG:
    case TDOUBLE:
    case TCOMPLEX:
        return 8 * repeat;
    case TDBLCOMPLEX:
        return 16 * repeat;
    }
    // What remains is counted as one byte for each element.
    return repeat;
}

// The type of a column of CFITSIO's `datacode`, negative for a
// variable-length array of that type (note 2).
int typeOfDatacode(int datacode, long long repeat) {
    // Only one descriptor in a cell is taken as an array of known type; any other repeat count
    // makes the type undefined, and makeColumn then merely describes the column.
    if (datacode < 0 && repeat != 1) return KEL__UNDEFTYPE;
    if (const env::ColumnType *held = env::columnTypeOfDatatype(std::abs(datacode)))
        return held->code;
    return KEL__UNDEFTYPE;
}

// The most elements of a row that TFORMn `tform` of a variable-length
// array gives: the number in its parentheses, 0 without.
long long tformMaximum(const std::string &tform) {
    std::size_t open = tform.find('(');
    long long most = 0;
    if (open == std::string::npos) return 0;
    // "1PE(250)" gives 250. Capping at 2^53 on every digit keeps the next multiplication by ten
    // within a long long, however many digits follow.
    for (std::size_t at = open + 1; at < tform.size() && std::isdigit(tform[at]) != 0; ++at)
        most = std::min<long long>(most * 10 + (tform[at] - '0'), 1LL << 53);
    return most;
}

// Column `n` from its cards, or false after a report.
bool makeColumn(int n, const ColumnCards &cards, Column *column, int *status) {
    // A column without a usable TTYPEn is named after its number, such as "COL3"; readHeader
    // checks this name for duplicates like any other.
    column->name = cards.ttype.empty() ? "COL" + std::to_string(n) : cards.ttype;
    column->unit = cards.tunit;
    if (!cards.hasTform) {
        reportColumn("kelFitsTable: the header gives no TFORM^N for column ^N.", n, status);
        return false;
    }
    // The texts are kept as read because tformOf and tdimOf write them back unchanged for columns
    // that hold no data.
    column->tform = cards.tform;
    column->tdim = cards.hasTdim ? cards.tdim : std::string();
    std::string tform = cards.tform;
    int datacode = 0;
    LONGLONG repeat = 0;
    long width = 0;
    int fstat = 0;
    // CFITSIO's messages of a failed parse are the table's report's business
    // alone; older ones stay for whoever reports them.
    fits_write_errmark();
    // Gives a negative datacode for a variable-length array and, for strings, the length of one
    // string in width. It takes a pointer to non-const characters, hence the local copy of the
    // text.
    ffbnfmll(tform.data(), &datacode, &repeat, &width, &fstat);
    fits_clear_errmark();
    // The upper limit on repeat is what makes the later casts of it to int lossless.
    if (fstat != 0 || repeat < 0 || repeat > INT_MAX) {
        setToken("TFORM", kel::printable(cards.tform).c_str());
        reportColumn("kelFitsTable: TFORM^N = '^TFORM' is no binary-table column format that "
                     "can be read.",
                     n, status);
        return false;
    }
    column->type = typeOfDatacode(datacode, repeat);
    column->variable = datacode < 0;
    if (holdsVariableRows(*column)) {
        column->descriptor = cards.tform.find('Q') != std::string::npos ? 'Q' : 'P';
        column->cellBytes = column->descriptor == 'Q' ? 16 : 8;
        column->tformMax = tformMaximum(cards.tform);
        // The maximum may be as large as 2^53 while nel is an int, so nel is clamped; tformMax
        // keeps the larger number.
        column->nel = static_cast<int>(std::min<long long>(column->tformMax, INT_MAX));
        return true;
    }
    // Such a column is only described: its size counts towards the row width, and its TDIMn is not
    // parsed, so a malformed one is no error here.
    if (!holdsData(column->type) || column->variable) {
        column->cellBytes = describedCellBytes(datacode, repeat, cards.tform);
        column->nel = static_cast<int>(repeat);
        return true;
    }

    std::vector<int> axes;
    if (cards.hasTdim && !parseTdim(cards.tdim, &axes)) {
        setToken("TDIM", kel::printable(cards.tdim).c_str());
        reportColumn("kelFitsTable: TDIM^N = '^TDIM' is no list of axis lengths.", n, status);
        return false;
    }
    bool string = column->type == KEL__STRINGTYPE;
    if (cards.hasTdim) {
        int all = 0;
        bool fits = axesProduct(axes, 0, &all);
        // For a string column the string length is an axis too, so the product is compared with
        // the characters of the whole cell: 60A with (12,5) agrees, 60A with (12,4) is refused.
        if (!fits || all != repeat) {
            setToken("TDIM", kel::printable(cards.tdim).c_str());
            setToken("TFORM", kel::printable(cards.tform).c_str());
            reportColumn("kelFitsTable: TDIM^N = '^TDIM' does not hold the elements of TFORM^N "
                         "= '^TFORM'.",
                         n, status);
            return false;
        }
        column->hasShape = true;
        // The first axis of a string column is the string length, so it goes to clen and not to
        // the shape: (12,5) becomes clen 12, shape (5) and nel 5.
        column->shape.assign(axes.begin() + (string ? 1 : 0), axes.end());
        axesProduct(column->shape, 0, &column->nel);
        if (string) column->clen = axes[0];
    } else if (string && width > 0 && repeat > width && repeat % width == 0) {
        // The form rAw without a TDIMn: "60A12" is 5 strings of 12 characters. rawForm makes
        // tformOf write the width again. When the width does not divide the repeat count, the cell
        // is taken as one string.
        column->nel = static_cast<int>(repeat / width);
        column->clen = static_cast<int>(width);
        column->rawForm = true;
    } else {
        column->nel = string ? 1 : static_cast<int>(repeat);
        column->clen = string ? static_cast<int>(repeat) : 0;
    }
    column->cellBytes = cellBytesOf(column->type, column->nel, column->clen);
    return true;
}

// The first TZEROn or TSCALn of a column, which stays among the other
// cards at `place` unless it makes the column unsigned.
template <class CardsOf>
void noteScaling(const std::string &keyword, const Card &card, int place, CardsOf &cardsOf) {
    // A quoted value is no number and is ignored here. n is tested before cardsOf(n) is called,
    // since cardsOf needs a number of at least 1.
    int n = 0;
    kel::CardValue value = kel::cardValue(card);
    if (value.kind != kel::ValueKind::Other) return;
    if ((n = indexedKeyword(keyword, "TZERO")) != 0 && cardsOf(n).tzeroCard < 0) {
        cardsOf(n).tzero = std::string(value.text);
        cardsOf(n).tzeroCard = place;
    } else if ((n = indexedKeyword(keyword, "TSCAL")) != 0 && cardsOf(n).tscalCard < 0) {
        cardsOf(n).tscal = std::string(value.text);
        cardsOf(n).tscalCard = place;
    }
}

// A K column with the unsigned offset is an unsigned 64-bit column; its
// TZEROn and TSCALn are the column's type, which kelGetTableHeader writes
// again, not other cards.
void takeUnsignedColumns(const std::vector<ColumnCards> &found, FitsTable *table) {
    // Cards are first marked and then copied in one pass, because removing them one at a time
    // would shift the places still to be used.
    std::vector<bool> dropped(table->otherCards.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        // found and table->columns must run in step: readHeader cuts found to TFIELDS entries and
        // makes one column from each before calling this.
        Column &column = table->columns[i];
        if (column.type != KEL__KINTTYPE || !unsignedOffset(found[i])) continue;
        column.type = KEL__UKINTTYPE;
        for (int place : {found[i].tzeroCard, found[i].tscalCard})
            if (place >= 0) dropped[static_cast<std::size_t>(place)] = true;
    }
    std::vector<Card> kept;
    for (std::size_t i = 0; i < dropped.size(); ++i)
        if (!dropped[i]) kept.push_back(table->otherCards[i]);
    table->otherCards = std::move(kept);
}

// Fills `table` from the cards of `chan`, or false after a report.
bool readHeader(const FitsChan &chan, FitsTable *table, int *status) {
    int tfields = 0;
    bool haveTfields = false;
    int naxis2 = 0;
    bool haveNaxis2 = false;
    std::vector<ColumnCards> found;
    // Grows the vector as needed, since column cards may come before TFIELDS. Growing can move the
    // entries, so a reference returned here must not be kept across another call.
    auto cardsOf = [&found](int n) -> ColumnCards & {
        if (found.size() < static_cast<std::size_t>(n)) found.resize(static_cast<std::size_t>(n));
        return found[static_cast<std::size_t>(n - 1)];
    };
    for (int index = 0; index < chan.cardCount(); ++index) {
        const Card &card = chan.card(static_cast<std::size_t>(index));
        kel::CardName cardName = kel::cardName(card);
        // A hierarchical keyword becomes empty, matches none of the tests below, and so its card
        // is kept among the others.
        std::string keyword = cardName.hierarchical ? std::string() : upper(cardName.name);
        // Only the first TFIELDS is read; a later one is dropped by isStructural. Without one
        // there are no columns.
        if (keyword == "TFIELDS" && !haveTfields) {
            kel::CardValue value = kel::cardValue(card);
            if (value.kind != kel::ValueKind::Other || !env::readInteger(value.text, &tfields) ||
                tfields < 0 || tfields > 999) {
                kel::report("kelFitsTable: TFIELDS is not a number of columns from 0 to 999.",
                            status);
                return false;
            }
            haveTfields = true;
            continue;
        }
        // An unreadable or negative NAXIS2 counts as 0 rather than being an error. There is no
        // continue, as isStructural drops the card just below.
        if (keyword == "NAXIS2" && !haveNaxis2) {
            haveNaxis2 = true;
            kel::CardValue value = kel::cardValue(card);
            if (value.kind != kel::ValueKind::Other || !env::readInteger(value.text, &naxis2) ||
                naxis2 < 0)
                naxis2 = 0;
        }
        if (isStructural(keyword)) continue;
        int n = 0;
        std::string value;
        // In these branches the first usable card wins, and a repeated one, or one whose value is
        // not a string, is dropped rather than kept among the other cards.
        if ((n = indexedKeyword(keyword, "TTYPE")) != 0) {
            if (textValue(card, &value) && cardsOf(n).ttype.empty()) cardsOf(n).ttype = value;
        } else if ((n = indexedKeyword(keyword, "TFORM")) != 0) {
            if (textValue(card, &value) && !cardsOf(n).hasTform) {
                cardsOf(n).tform = value;
                cardsOf(n).hasTform = true;
            }
        } else if ((n = indexedKeyword(keyword, "TDIM")) != 0) {
            if (textValue(card, &value) && !cardsOf(n).hasTdim) {
                cardsOf(n).tdim = value;
                cardsOf(n).hasTdim = true;
            }
        } else if ((n = indexedKeyword(keyword, "TUNIT")) != 0) {
            if (textValue(card, &value) && cardsOf(n).tunit.empty()) cardsOf(n).tunit = value;
        } else {
            // This must come before the push_back: the size at this moment is the index the card
            // is about to get.
            noteScaling(keyword, card, static_cast<int>(table->otherCards.size()), cardsOf);
            table->otherCards.push_back(card);
        }
    }
    // Cards numbered beyond TFIELDS are forgotten, and columns that had none get an empty entry,
    // for which makeColumn reports the missing TFORMn.
    found.resize(static_cast<std::size_t>(tfields));
    for (int n = 1; n <= tfields; ++n) {
        Column column;
        if (!makeColumn(n, found[static_cast<std::size_t>(n - 1)], &column, status)) return false;
        if (table->find(column.name) != nullptr) {
            setToken("NAME", kel::printable(column.name).c_str());
            reportColumn("kelFitsTable: column ^N has the name \"^NAME\" of an earlier column.", n,
                         status);
            return false;
        }
        // The row count of cells with no bytes cannot be worked out from the size of their data,
        // so it comes from the header; putInPlace leaves it alone for the same reason.
        if (holdsData(column.type) && !column.variable && column.cellBytes == 0)
            column.rows = naxis2;
        table->columns.push_back(std::move(column));
    }
    // Comes last because it needs every column made and otherCards complete, and because it makes
    // the recorded places invalid.
    takeUnsignedColumns(found, table);
    return true;
}

} // namespace

extern "C" {

// Makes a table without data from the header, or one without columns when header is 0. Returns 0
// after a report; the identifier is made only once reading has succeeded, so a failed table is
// freed with its shared pointer. The FitsChan is read as const, and is not changed.
int kelFitsTable(int header, const char *options, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelFitsTable", status, [&] {
        std::string_view given = kel::trimmed(kel::inputText(options));
        if (!given.empty()) {
            setToken("OPTIONS", kel::printable(given).c_str());
            kel::report("kelFitsTable: the options \"^OPTIONS\" are not supported; give a blank "
                        "string.",
                        status);
            return 0;
        }
        auto table = std::make_shared<FitsTable>();
        if (header != 0) {
            FitsChan *chan = kel::findAs<FitsChan>(header, "kelFitsTable", status);
            if (chan == nullptr || !readHeader(*chan, table.get(), status)) return 0;
        }
        return kel::newIdentifier(std::move(table));
    });
}

} // extern "C"

// The keyword must be in capitals, as nothing is converted here. TZEROn and TSCALn do not count,
// since they remain among the other cards unless they make a column unsigned.
bool kel::isTableMadeKeyword(std::string_view keyword) {
    return isStructural(keyword) || indexedKeyword(keyword, "TTYPE") != 0 ||
           indexedKeyword(keyword, "TFORM") != 0 || indexedKeyword(keyword, "TDIM") != 0 ||
           indexedKeyword(keyword, "TUNIT") != 0;
}
