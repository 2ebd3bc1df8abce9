// FitsTable: the columns of a binary table, each one contiguous native
// buffer, and the header cards that go with them.
//
// Given and returned as kel.h states. Notes:
// 1. kelFitsTable reads the columns from TFIELDS, TTYPEn, TFORMn (through
//    CFITSIO's own TFORM parser), TDIMn and TUNITn. Those cards and the
//    other structural ones (XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT,
//    THEAP, END) are not kept: kelGetTableHeader makes them afresh for the
//    columns and rows the table holds then. Every other card is kept in its
//    order and follows them.
// 2. Column types: B, I, J, E, D, A, K, L, X, C and M give the codes that
//    carry data (column_types.h), 'K' with the unsigned offset
//    KEL__UKINTTYPE. Variable-length arrays give KEL__UNDEFTYPE, except
//    that a variable-length array of characters is a KEL__STRINGTYPE column
//    (its string length cannot be known, which a reader reports). Such
//    columns describe the header but hold no data.
// 3. A string column's cell holds ColumnLength strings of ColumnLenC
//    characters: the first TDIMn axis is the string length and the others
//    give the strings per cell; without TDIMn, 'rAw' holds r/w strings of w
//    (when w divides r, else one string of r, so that cells stay whole) and
//    'rA' one string of r. The header written for it keeps that form.
// 4. NRow is the most rows stored for any column. A column with fewer rows
//    (or none) reads as if its missing elements were undefined: the null
//    values for float and double columns, 0 for integers, blanks for strings.
//    A column whose cells hold no bytes ('0J') has the rows of the header's
//    NAXIS2, which no put can tell otherwise: a table of only such columns
//    keeps its row count.
// 5. An element of a float or double column is undefined when it is a NaN
//    or the most negative finite value of its type, which is what the table
//    reader of fyr stores for undefined elements.
// 6. Every size and element count is 64-bit and checked: a column that does
//    not fit in memory's address range, a cell count beyond an int, or more
//    rows than an int are refused with a report, never wrapped.
#include "fitstable.h"
#include "fitschan.h"
#include "huge_pages.h"
#include "objects.h"
#include "strings/string_views.h"
#include "support/column_types.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kel::Card;
using kel::FitsChan;

constexpr std::size_t MAX_NAME_LENGTH = 68; // what a TTYPEn value can hold

// Column storage: malloc'd memory.
struct FreeMemory {
    void operator()(unsigned char *memory) const { std::free(memory); }
};
using Storage = std::unique_ptr<unsigned char[], FreeMemory>;
// A column's storage once in place: never changed, only replaced whole, so
// a copy out, or a hold (kelHoldColumns), may read it without the lock
// (objects.h).
using SharedStorage = std::shared_ptr<const unsigned char>;

SharedStorage shared(Storage storage) {
    unsigned char *memory = storage.release();
    return SharedStorage(memory, FreeMemory());
}

// `size` bytes of uninitialised storage, or null when memory runs out; a
// column of megabytes is made present at once, since every byte of it is
// written next (huge_pages.h).
Storage newStorage(std::size_t size) {
    Storage storage(static_cast<unsigned char *>(std::malloc(size)));
    if (storage != nullptr) kel::makeLargeBlockPresent(storage.get(), size);
    return storage;
}

struct Column {
    std::string name;
    std::string unit;
    int type = KEL__BADTYPE;
    int nel = 1;  // elements (strings, for a string column) per cell
    int clen = 0; // string length; 0 for other columns
    bool hasShape = false;
    std::vector<int> shape; // TDIMn axes (a string column's without its first)
    bool rawForm = false;   // strings written as 'rAw'
    bool variable = false;  // a variable-length array: describes, holds nothing
    std::string tform;      // as given, for the columns that hold no data
    std::string tdim;       // as given, likewise
    long long cellBytes = 0;
    SharedStorage data;
    std::size_t bytes = 0;
    long long rows = 0;
};

bool holdsData(int type) {
    return env::columnType(type) != nullptr;
}

// Bytes per element of a column type that holds data (a string: one char;
// a bit column: eight bits).
int elementBytes(int type) {
    return env::columnType(type)->bytes;
}

// Bytes of a cell of `nel` elements (strings of `clen`) of a type that
// holds data.
long long cellBytesOf(int type, long long nel, long long clen) {
    return env::cellBytesOf(*env::columnType(type), nel, clen);
}

class FitsTable : public kel::Object {
  public:
    static constexpr kel::ObjectClass kind = kel::ObjectClass::FitsTable;
    FitsTable() : Object(kind) {}

    std::vector<Column> columns;
    std::vector<Card> otherCards;

    Column *find(std::string_view name) {
        for (Column &column : columns)
            if (env::equalIgnoringCase(column.name, name)) return &column;
        return nullptr;
    }
    long long rows() const {
        long long most = 0;
        for (const Column &column : columns)
            most = std::max(most, column.rows);
        return most;
    }
};

std::string upper(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        c = env::upperCaseOf(c);
    return result;
}

// The column number n of a keyword `prefix`n (n of one or more digits), or 0.
int indexedKeyword(std::string_view keyword, std::string_view prefix) {
    if (keyword.size() <= prefix.size() || keyword.substr(0, prefix.size()) != prefix) return 0;
    std::string_view digits = keyword.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    int n = 0;
    return env::readInteger(digits, &n) ? n : 0;
}

bool isStructural(std::string_view keyword) {
    static constexpr std::string_view fixed[] = {"XTENSION", "BITPIX",  "NAXIS", "PCOUNT",
                                                 "GCOUNT",   "TFIELDS", "THEAP", "END"};
    for (std::string_view name : fixed)
        if (keyword == name) return true;
    return indexedKeyword(keyword, "NAXIS") != 0;
}

// The column cards of one column number, as found in the header.
struct ColumnCards {
    std::string ttype, tform, tdim, tunit;
    bool hasTform = false, hasTdim = false;
    // TZEROn and TSCALn: their value texts and places among the other cards.
    std::string tzero, tscal;
    int tzeroCard = -1, tscalCard = -1;
};

// TZEROn = 2^63, without a TSCALn other than 1: the offset that makes a K
// column unsigned.
bool unsignedOffset(const ColumnCards &cards) {
    if (cards.tzeroCard < 0) return false;
    std::string tzero(kel::trimmed(cards.tzero));
    std::string tscal(kel::trimmed(cards.tscal));
    char *end = nullptr;
    long double zero = std::strtold(tzero.c_str(), &end);
    if (tzero.empty() || *end != '\0' || zero != 9223372036854775808.0L) return false;
    if (cards.tscalCard < 0) return true;
    double scale = std::strtod(tscal.c_str(), &end);
    return !tscal.empty() && *end == '\0' && scale == 1;
}

bool textValue(const Card &card, std::string *value) {
    kel::CardValue found = kel::cardValue(card);
    if (found.kind != kel::ValueKind::Text) return false;
    *value = std::string(kel::trimmed(found.text));
    return true;
}

void reportColumn(const char *text, int column, int *status) {
    setTokenInt("N", column);
    kel::report(text, status);
}

// "(a,b,...)" into positive axis lengths; false when it is not that.
bool parseTdim(std::string_view text, std::vector<int> *axes) {
    text = kel::trimmed(text);
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    axes->clear();
    while (true) {
        std::size_t comma = text.find(',');
        int axis = 0;
        if (!env::readInteger(text.substr(0, comma), &axis) || axis < 0) return false;
        axes->push_back(axis);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// The product of `axes`, false when it passes an int.
bool axesProduct(const std::vector<int> &axes, std::size_t from, int *product) {
    long long result = 1;
    for (std::size_t i = from; i < axes.size(); ++i) {
        result *= axes[i];
        if (result > INT_MAX) return false;
    }
    *product = static_cast<int>(result);
    return true;
}

// Bytes in one cell of a column that holds no data, from CFITSIO's reading
// of its TFORM.
long long describedCellBytes(int datacode, long long repeat, const std::string &tform) {
    if (datacode < 0) return tform.find('Q') != std::string::npos ? 16 : 8;
    switch (datacode) {
    case TBIT:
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
    return repeat;
}

int typeOfDatacode(int datacode) {
    // A variable-length array of characters is a string column still
    // (note 2); no other variable-length array holds data.
    if (datacode == -TSTRING) return KEL__STRINGTYPE;
    if (const env::ColumnType *held = env::columnTypeOfDatatype(datacode)) return held->code;
    return KEL__UNDEFTYPE;
}

// Column `n` from its cards, or false after a report.
bool makeColumn(int n, const ColumnCards &cards, Column *column, int *status) {
    column->name = cards.ttype.empty() ? "COL" + std::to_string(n) : cards.ttype;
    column->unit = cards.tunit;
    if (!cards.hasTform) {
        reportColumn("kelFitsTable: the header gives no TFORM^N for column ^N.", n, status);
        return false;
    }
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
    ffbnfmll(tform.data(), &datacode, &repeat, &width, &fstat);
    fits_clear_errmark();
    if (fstat != 0 || repeat < 0 || repeat > INT_MAX) {
        setToken("TFORM", kel::printable(cards.tform).c_str());
        reportColumn("kelFitsTable: TFORM^N = '^TFORM' is no binary-table column format that "
                     "can be read.",
                     n, status);
        return false;
    }
    column->type = typeOfDatacode(datacode);
    column->variable = datacode < 0;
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
        if (!fits || all != repeat) {
            setToken("TDIM", kel::printable(cards.tdim).c_str());
            setToken("TFORM", kel::printable(cards.tform).c_str());
            reportColumn("kelFitsTable: TDIM^N = '^TDIM' does not hold the elements of TFORM^N "
                         "= '^TFORM'.",
                         n, status);
            return false;
        }
        column->hasShape = true;
        column->shape.assign(axes.begin() + (string ? 1 : 0), axes.end());
        axesProduct(column->shape, 0, &column->nel);
        if (string) column->clen = axes[0];
    } else if (string && width > 0 && repeat > width && repeat % width == 0) {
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
    std::vector<bool> dropped(table->otherCards.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        Column &column = table->columns[i];
        if (column.type != KEL__KINTTYPE || column.variable || !unsignedOffset(found[i])) continue;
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
    auto cardsOf = [&found](int n) -> ColumnCards & {
        if (found.size() < static_cast<std::size_t>(n)) found.resize(static_cast<std::size_t>(n));
        return found[static_cast<std::size_t>(n - 1)];
    };
    for (int index = 0; index < chan.cardCount(); ++index) {
        const Card &card = chan.card(static_cast<std::size_t>(index));
        kel::CardName cardName = kel::cardName(card);
        std::string keyword = cardName.hierarchical ? std::string() : upper(cardName.name);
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
            noteScaling(keyword, card, static_cast<int>(table->otherCards.size()), cardsOf);
            table->otherCards.push_back(card);
        }
    }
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
        if (holdsData(column.type) && !column.variable && column.cellBytes == 0)
            column.rows = naxis2;
        table->columns.push_back(std::move(column));
    }
    takeUnsignedColumns(found, table);
    return true;
}

// ---- kelGetTableHeader ----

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

std::string tformOf(const Column &column) {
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
    out.put("PCOUNT", 0, "size of special data area");
    out.put("GCOUNT", 1, "one data group");
    out.put("TFIELDS", static_cast<long long>(table.columns.size()),
            "number of fields in each row");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column &column = table.columns[i];
        std::string n = std::to_string(i + 1);
        auto keyword = [&n](const char *stem) { return std::string(stem).append(n); };
        out.put(keyword("TTYPE"), quoted(column.name), "label for field");
        out.put(keyword("TFORM"), quoted(tformOf(column)), "data format of field");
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

// ---- column data ----

FitsTable *findTable(int table, const char *routine, int *status) {
    return kel::findAs<FitsTable>(table, routine, status);
}

Column *findColumn(FitsTable &table, const char *name, const char *routine, int *status) {
    std::string_view used = kel::trimmed(kel::inputText(name));
    if (Column *column = table.find(used)) return column;
    setToken("ROUTINE", routine);
    setToken("NAME", kel::printable(used).c_str());
    kel::report("^ROUTINE: the table has no column named \"^NAME\".", status);
    return nullptr;
}

// Bytes of one element as the column is copied out; 0 for a column that
// holds no data.
std::size_t copiedElementBytes(const Column &column) {
    if (!holdsData(column.type) || column.variable) return 0;
    return column.type == KEL__STRINGTYPE ? static_cast<std::size_t>(column.clen)
                                          : static_cast<std::size_t>(elementBytes(column.type));
}

// Elements of all `rows` rows, false when the bytes would pass size_t.
bool columnExtent(const Column &column, long long rows, std::size_t *elements, std::size_t *bytes) {
    std::size_t count = 0;
    std::size_t total = 0;
    std::size_t elementSize = copiedElementBytes(column);
    std::size_t perCell =
        elementSize == 0 ? 0 : static_cast<std::size_t>(column.cellBytes) / elementSize;
    if (__builtin_mul_overflow(static_cast<std::size_t>(rows), perCell, &count) ||
        __builtin_mul_overflow(count, copiedElementBytes(column), &total))
        return false;
    *elements = count;
    *bytes = total;
    return true;
}

// Copies `count` numbers, undefined ones (isUndefinedValue) as `null`.
template <class T> void copyFloating(const T *from, T *to, std::size_t count, T null) {
    for (std::size_t i = 0; i < count; ++i) {
        T value = from[i];
        to[i] = env::isUndefinedValue(value) ? null : value;
    }
}

template <class T> void fillWith(void *to, std::size_t count, T value) {
    std::fill_n(static_cast<T *>(to), count, value);
}

// What a copy out of a column reads, taken under the lock and kept whole
// after it by its reference to the storage.
struct StoredColumn {
    int type = 0;
    std::size_t elementSize = 0;
    std::size_t bytes = 0;
    SharedStorage data;
};

StoredColumn storedColumn(const Column &column) {
    return StoredColumn{column.type, copiedElementBytes(column), column.bytes, column.data};
}

// The value given for an undefined float or double: the caller's.
template <class T> T nullOf(float fnull, double dnull) {
    if constexpr (std::is_same_v<T, float>) return fnull;
    return static_cast<T>(dnull);
}

// Copies elements [0, count) of `column` into `out`: the stored ones, then
// the undefined ones of the rows it lacks.
void copyOut(const StoredColumn &column, float fnull, double dnull, std::size_t count, void *out) {
    std::size_t elementSize = column.elementSize;
    std::size_t stored = std::min(count, column.bytes / std::max<std::size_t>(elementSize, 1));
    unsigned char *to = static_cast<unsigned char *>(out);
    const unsigned char *from = column.data.get();
    env::visitColumnType(column.type, [&](auto type) {
        using Held = typename decltype(type)::Traits;
        using Number = typename Held::Component;
        if constexpr (Held::asBytes) {
            if (stored != 0) std::memcpy(to, from, stored * elementSize);
            std::memset(to + stored * elementSize, Held::missingByte,
                        (count - stored) * elementSize);
        } else {
            std::size_t numbers = stored * Held::components;
            std::size_t missing = (count - stored) * Held::components;
            unsigned char *missingAt = to + stored * elementSize;
            if constexpr (Held::undefinedValues) {
                Number null = nullOf<Number>(fnull, dnull);
                if (stored != 0)
                    copyFloating(reinterpret_cast<const Number *>(from),
                                 reinterpret_cast<Number *>(to), numbers, null);
                fillWith<Number>(missingAt, missing, null);
            } else {
                if (stored != 0) std::memcpy(to, from, stored * elementSize);
                fillWith<Number>(missingAt, missing, Held::missing());
            }
        }
    });
}

int tableAttribute(FitsTable &table, std::string_view attribute, int *status) {
    if (env::equalIgnoringCase(attribute, "NRow")) {
        long long rows = table.rows();
        return static_cast<int>(rows);
    }
    if (env::equalIgnoringCase(attribute, "NColumn")) return static_cast<int>(table.columns.size());
    std::size_t open = attribute.find('(');
    if (open != std::string_view::npos && attribute.back() == ')') {
        std::string_view which = attribute.substr(0, open);
        std::string_view name =
            kel::trimmed(attribute.substr(open + 1, attribute.size() - open - 2));
        Column *column = nullptr;
        auto columnNamed = [&]() -> Column * {
            column = table.find(name);
            if (column == nullptr) {
                setToken("NAME", kel::printable(name).c_str());
                kel::report("kelGetI: the table has no column named \"^NAME\".", status);
            }
            return column;
        };
        if (env::equalIgnoringCase(which, "ColumnType")) return columnNamed() ? column->type : 0;
        if (env::equalIgnoringCase(which, "ColumnLength")) return columnNamed() ? column->nel : 0;
        if (env::equalIgnoringCase(which, "ColumnLenC")) return columnNamed() ? column->clen : 0;
        if (env::equalIgnoringCase(which, "ColumnNdim")) {
            if (!columnNamed()) return 0;
            return column->hasShape ? static_cast<int>(column->shape.size()) : 1;
        }
    }
    setToken("ATTRIBUTE", kel::printable(attribute).c_str());
    kel::report("kelGetI: a FitsTable has no integer attribute \"^ATTRIBUTE\".", status);
    return 0;
}

bool usableNewName(FitsTable &table, std::string_view name, int *status) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) {
        setToken("NAME", kel::printable(name.substr(0, 20)).c_str());
        kel::report("kelAddColumn: a column name must have 1 to 68 characters (\"^NAME\").",
                    status);
        return false;
    }
    if (table.find(name) == nullptr) return true;
    setToken("NAME", kel::printable(name).c_str());
    kel::report("kelAddColumn: the table already has a column named \"^NAME\".", status);
    return false;
}

// What a put has checked, and the table it goes into, kept alive while the
// data are copied or filled without the lock: `size` bytes of whole rows of
// the column named `column` (its own name), strings of `clen` for a string
// column.
struct CheckedPut {
    std::shared_ptr<FitsTable> table;
    std::string column;
    int clen = 0;
    std::size_t size = 0;
    std::size_t rows = 0;
    long long cellBytes = 0;
};

// Reports `text` about `column`, with the tokens ROUTINE and NAME set.
void reportOnColumn(const char *routine, const Column &column, const char *text, int *status) {
    setToken("ROUTINE", routine);
    setToken("NAME", column.name.c_str());
    kel::report(text, status);
}

// The column named `column` when `size` bytes of strings of `clen` (for a
// string column) are data it can hold, as kelPutColumnData states, with
// what was checked in *put; null after a report naming `routine`.
Column *checkPut(int table, const char *column, int clen, size_t size, const char *routine,
                 CheckedPut *put, int *status) {
    std::shared_ptr<FitsTable> found = kel::sharedAs<FitsTable>(table, routine, status);
    Column *named = found ? findColumn(*found, column, routine, status) : nullptr;
    if (named == nullptr) return nullptr;
    auto refuse = [&](const char *text) -> Column * {
        reportOnColumn(routine, *named, text, status);
        return nullptr;
    };
    if (!holdsData(named->type) || named->variable) {
        setTokenInt("TYPE", named->type);
        return refuse("^ROUTINE: the column \"^NAME\" (type ^TYPE) cannot hold data.");
    }
    bool string = named->type == KEL__STRINGTYPE;
    if (string && clen < 1) {
        setTokenInt("CLEN", clen);
        return refuse("^ROUTINE: the strings of column \"^NAME\" cannot be ^CLEN characters long.");
    }
    // Both factors are ints: the product passes no long long.
    long long cellBytes = cellBytesOf(named->type, named->nel, clen);
    if (cellBytes > INT_MAX)
        return refuse("^ROUTINE: a cell of column \"^NAME\" would pass 2^31 bytes.");
    std::size_t rows = cellBytes == 0 ? 0 : size / static_cast<std::size_t>(cellBytes);
    if ((cellBytes == 0 && size != 0) ||
        (cellBytes != 0 && size % static_cast<std::size_t>(cellBytes) != 0) ||
        rows > static_cast<std::size_t>(INT_MAX)) {
        setToken("SIZE", std::to_string(size).c_str());
        setToken("CELL", std::to_string(cellBytes).c_str());
        return refuse("^ROUTINE: ^SIZE bytes are no whole number of rows (of at most "
                      "2147483647) for column \"^NAME\", whose cells have ^CELL bytes.");
    }
    *put = CheckedPut{std::move(found), named->name, clen, size, rows, cellBytes};
    return named;
}

// `size` bytes of new storage, not yet filled; null for no bytes.
Storage newColumnStorage(std::size_t size) {
    Storage storage;
    if (size != 0) {
        storage = newStorage(size);
        if (storage == nullptr) throw std::bad_alloc();
    }
    return storage;
}

// Puts `stored` in place of the data of the column `put` checked, under
// the lock. Columns are never taken out of a table nor change their type or
// cell shape, so the column checked is found again as it was. The data it
// held are freed after the lock, by the last reader.
void putInPlace(const CheckedPut &put, SharedStorage stored, const char *routine, int *status) {
    SharedStorage replaced = kel::underLock(put.table, [&] {
        Column *named = findColumn(*put.table, put.column.c_str(), routine, status);
        if (named == nullptr) return SharedStorage();
        named->bytes = put.size;
        // Cells of no bytes say nothing of the rows: they keep the header's.
        if (put.cellBytes != 0) named->rows = static_cast<long long>(put.rows);
        if (named->type == KEL__STRINGTYPE) named->clen = put.clen;
        named->cellBytes = put.cellBytes;
        return std::exchange(named->data, std::move(stored));
    });
}

// What a hold keeps: a reference to each column's storage, and what it
// gives of each.
struct ColumnHold {
    std::vector<SharedStorage> storage;
    std::vector<KelColumnData> columns;
};

std::unique_ptr<ColumnHold> holdOf(const FitsTable &table) {
    auto hold = std::make_unique<ColumnHold>();
    for (const Column &column : table.columns) {
        bool held = holdsData(column.type) && !column.variable && column.data != nullptr;
        hold->storage.push_back(held ? column.data : SharedStorage());
        hold->columns.push_back({column.type, column.nel, column.clen,
                                 held ? static_cast<int>(column.rows) : 0,
                                 held ? column.data.get() : nullptr});
    }
    return hold;
}

} // namespace

// New storage for a column's data and what its put checked; the storage is
// the handle's alone until kelPutNewColumnData puts it in place.
struct KelNewColumn {
    CheckedPut put;
    Storage storage;
};

extern "C" {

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

int kelGetI(int object, const char *attribute, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetI", status, [&] {
        FitsTable *table = findTable(object, "kelGetI", status);
        return table != nullptr
                   ? tableAttribute(*table, kel::trimmed(kel::inputText(attribute)), status)
                   : 0;
    });
}

void kelColumnName(int table, int index, char name[201], int *status) {
    if (*status != 0) return;
    kel::guarded("kelColumnName", status, [&] {
        FitsTable *found = findTable(table, "kelColumnName", status);
        if (found == nullptr) return;
        if (index < 1 || static_cast<std::size_t>(index) > found->columns.size()) {
            setTokenInt("INDEX", index);
            setTokenInt("NCOL", static_cast<int>(found->columns.size()));
            kel::report("kelColumnName: there is no column ^INDEX in a table of ^NCOL columns.",
                        status);
            return;
        }
        kel::putText(found->columns[static_cast<std::size_t>(index - 1)].name, name, 201);
    });
}

void kelColumnUnit(int table, const char *column, char *unit, int length, int *status) {
    if (*status != 0) return;
    kel::guarded("kelColumnUnit", status, [&] {
        FitsTable *found = findTable(table, "kelColumnUnit", status);
        Column *named = found ? findColumn(*found, column, "kelColumnUnit", status) : nullptr;
        if (named != nullptr) kel::putText(named->unit, unit, length);
    });
}

size_t kelColumnSize(int table, const char *column, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelColumnSize", status, [&]() -> std::size_t {
        FitsTable *found = findTable(table, "kelColumnSize", status);
        Column *named = found ? findColumn(*found, column, "kelColumnSize", status) : nullptr;
        if (named == nullptr) return 0;
        std::size_t elements = 0;
        std::size_t bytes = 0;
        if (columnExtent(*named, found->rows(), &elements, &bytes)) return bytes;
        setToken("NAME", named->name.c_str());
        kel::report("kelColumnSize: the column \"^NAME\" has more bytes than memory can address.",
                    status);
        return 0;
    });
}

void kelGetColumnData(int table, const char *column, float fnull, double dnull, size_t size,
                      void *data, size_t *nelem, int *status) {
    if (*status != 0) return;
    kel::inSteps("kelGetColumnData", status, [&] {
        *nelem = 0;
        StoredColumn stored;
        std::size_t count = 0;
        kel::underLock([&] {
            FitsTable *found = findTable(table, "kelGetColumnData", status);
            Column *named =
                found ? findColumn(*found, column, "kelGetColumnData", status) : nullptr;
            if (named == nullptr) return;
            std::size_t elements = 0;
            std::size_t bytes = 0;
            std::size_t elementSize = copiedElementBytes(*named);
            if (elementSize == 0) return;
            if (!columnExtent(*named, found->rows(), &elements, &bytes)) {
                setToken("NAME", named->name.c_str());
                kel::report("kelGetColumnData: the column \"^NAME\" has more bytes than memory "
                            "can address.",
                            status);
                return;
            }
            count = std::min(elements, size / elementSize);
            stored = storedColumn(*named);
        });
        if (count != 0) copyOut(stored, fnull, dnull, count, data);
        *nelem = count;
    });
}

void kelPutColumnData(int table, const char *column, int clen, size_t size, const void *data,
                      int *status) {
    if (*status != 0) return;
    kel::inSteps("kelPutColumnData", status, [&] {
        CheckedPut put;
        if (!kel::underLock([&] {
                Column *named =
                    checkPut(table, column, clen, size, "kelPutColumnData", &put, status);
                if (named != nullptr && size != 0 && data == nullptr)
                    reportOnColumn("kelPutColumnData", *named,
                                   "^ROUTINE: no data were given for column \"^NAME\".", status);
                return *status == 0;
            }))
            return;
        Storage copy = newColumnStorage(size);
        if (size != 0) std::memcpy(copy.get(), data, size);
        putInPlace(put, shared(std::move(copy)), "kelPutColumnData", status);
    });
}

KelNewColumn *kelNewColumnData(int table, const char *column, int clen, size_t size, void **storage,
                               int *status) {
    *storage = nullptr;
    if (*status != 0) return nullptr;
    return kel::inSteps("kelNewColumnData", status, [&]() -> KelNewColumn * {
        auto made = std::make_unique<KelNewColumn>();
        if (!kel::underLock([&] {
                return checkPut(table, column, clen, size, "kelNewColumnData", &made->put,
                                status) != nullptr;
            }))
            return nullptr;
        made->storage = newColumnStorage(size);
        *storage = made->storage.get();
        return made.release();
    });
}

void kelPutNewColumnData(KelNewColumn *data, int *status) {
    if (data == nullptr) return;
    std::unique_ptr<KelNewColumn> ended(data);
    kel::inSteps("kelPutNewColumnData", status, [&] {
        putInPlace(ended->put, shared(std::move(ended->storage)), "kelPutNewColumnData", status);
    });
}

void kelFreeNewColumnData(KelNewColumn *data) {
    delete data;
}

void kelAddColumn(int table, const char *name, int type, int ndim, const int *dims, int clen,
                  const char *unit, int *status) {
    if (*status != 0) return;
    kel::guarded("kelAddColumn", status, [&] {
        FitsTable *found = findTable(table, "kelAddColumn", status);
        if (found == nullptr) return;
        std::string_view used = kel::trimmed(kel::inputText(name));
        if (!usableNewName(*found, used, status)) return;
        if (!holdsData(type)) {
            setTokenInt("TYPE", type);
            kel::report("kelAddColumn: ^TYPE is no column type a table can hold data of.", status);
            return;
        }
        Column column;
        column.name = std::string(used);
        column.unit = std::string(kel::trimmed(kel::inputText(unit)));
        column.type = type;
        bool string = type == KEL__STRINGTYPE;
        if (string && clen < 1) {
            setTokenInt("CLEN", clen);
            kel::report("kelAddColumn: strings cannot be ^CLEN characters long.", status);
            return;
        }
        column.clen = string ? clen : 0;
        if (ndim < 0 || (ndim > 0 && dims == nullptr)) {
            kel::report("kelAddColumn: the cell shape needs 0 or more axes, with their lengths.",
                        status);
            return;
        }
        column.shape.assign(dims, dims + ndim);
        column.hasShape = ndim > 0;
        bool fits = axesProduct(column.shape, 0, &column.nel);
        for (int axis : column.shape)
            fits = fits && axis >= 0;
        if (!fits || cellBytesOf(type, column.nel, column.clen) > INT_MAX) {
            kel::report("kelAddColumn: the cell shape has a negative axis or more than 2^31 "
                        "bytes.",
                        status);
            return;
        }
        column.cellBytes = cellBytesOf(type, column.nel, column.clen);
        found->columns.push_back(std::move(column));
    });
}

void kelHoldColumns(int table, KelHeldColumns *held, int *status) {
    *held = KelHeldColumns{};
    if (*status != 0) return;
    kel::guarded("kelHoldColumns", status, [&] {
        FitsTable *found = findTable(table, "kelHoldColumns", status);
        if (found == nullptr) return;
        std::unique_ptr<ColumnHold> hold = holdOf(*found);
        held->nrow = static_cast<int>(found->rows());
        held->ncol = static_cast<int>(hold->columns.size());
        held->columns = hold->columns.data();
        held->hold = hold.release();
    });
}

void kelReleaseColumns(KelHeldColumns *held) {
    delete static_cast<ColumnHold *>(held->hold);
    *held = KelHeldColumns{};
}

} // extern "C"

bool kel::isTableMadeKeyword(std::string_view keyword) {
    return isStructural(keyword) || indexedKeyword(keyword, "TTYPE") != 0 ||
           indexedKeyword(keyword, "TFORM") != 0 || indexedKeyword(keyword, "TDIM") != 0 ||
           indexedKeyword(keyword, "TUNIT") != 0;
}

std::vector<Card> *kel::tableCards(int table, FitsChan &made, const char *routine, int *status) {
    FitsTable *found = findTable(table, routine, status);
    if (found == nullptr) return nullptr;
    writeMadeCards(*found, made, status);
    return *status == 0 ? &found->otherCards : nullptr;
}
