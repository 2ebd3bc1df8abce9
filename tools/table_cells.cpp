// Columns and elements of a FitsTable; see table_cells.h.
#include "table_cells.h"

#include "strings/string_views.h"
#include "support/column_types.h"
#include <fyrenv/kel.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tools {

namespace {

std::string trimmed(std::string_view text) {
    return std::string(env::withoutTrailingBlanks(text));
}

const char *typeName(int type) {
    const env::ColumnType *held = env::columnType(type);
    return held != nullptr ? held->name : "other";
}

std::string cellLength(const Column &column) {
    if (column.variable) {
        const char *counted = column.type == KEL__STRINGTYPE ? " chars"
                              : column.type == KEL__BITTYPE  ? " bits"
                                                             : "";
        return "up to " + std::to_string(column.length) + counted;
    }
    if (column.type == KEL__BITTYPE) return std::to_string(column.bits) + " bits";
    if (column.type != KEL__STRINGTYPE) return std::to_string(column.length);
    std::string strings = std::to_string(column.lenc) + (column.lenc == 1 ? " char" : " chars");
    return column.length == 1 ? strings : std::to_string(column.length) + " x " + strings;
}

// One element in a column's data: its first byte and, of a string or a
// cell of bits, its characters or bits.
struct Slot {
    const unsigned char *bytes;
    std::size_t width;
};

// Where the elements of one cell lie: `count` elements, the first at
// `first` (element `index` of the column, for its undefined flags) and
// each `stride` bytes after the one before; listed as an array or, when
// not `array`, as its one element.
struct CellPlace {
    Slot first;
    std::size_t index;
    std::size_t stride;
    std::size_t count;
    bool array;
};

bool isOneString(int type) {
    return type == KEL__STRINGTYPE || type == KEL__BITTYPE;
}

// The bytes of one element of a column of fixed length.
std::size_t elementBytes(const Column &column) {
    if (column.type == KEL__STRINGTYPE) return static_cast<std::size_t>(column.lenc);
    if (column.type == KEL__BITTYPE) return static_cast<std::size_t>((column.bits + 7) / 8);
    const env::ColumnType *held = env::columnType(column.type);
    return held != nullptr ? static_cast<std::size_t>(held->bytes) : 0;
}

// Element `index` of a column of fixed length.
CellPlace fixedElement(const Column &column, std::size_t index) {
    std::size_t bytes = elementBytes(column);
    std::size_t width = column.type == KEL__BITTYPE ? static_cast<std::size_t>(column.bits)
                                                    : static_cast<std::size_t>(column.lenc);
    return {{column.data.data() + index * bytes, width}, index, bytes, 1, false};
}

// The cell of row `row`: of a fixed column its `length` elements, of a
// variable-length one the row's own.
CellPlace cellPlace(const Column &column, long long row) {
    if (!column.variable) {
        CellPlace cell = fixedElement(column, static_cast<std::size_t>(row) *
                                                  static_cast<std::size_t>(column.length));
        cell.count = static_cast<std::size_t>(column.length);
        cell.array = column.length != 1;
        return cell;
    }
    const Column::Row &place = column.rows[static_cast<std::size_t>(row)];
    const unsigned char *first = column.data.data() + place.start;
    if (isOneString(column.type)) return {{first, place.length}, 0, 0, 1, false};
    const env::ColumnType *held = env::columnType(column.type);
    auto bytes = static_cast<std::size_t>(held != nullptr ? held->bytes : 0);
    return {{first, 0}, place.start / std::max<std::size_t>(bytes, 1), bytes, place.length, true};
}

// Component `k` of the element at `slot`, of `T`; memcpy, since the data
// of a byte vector carries no alignment of its own.
template <typename T> T valueAt(Slot slot, std::size_t k = 0) {
    T value;
    std::memcpy(&value, slot.bytes + k * sizeof(T), sizeof(T));
    return value;
}

// A real as JSON can hold it, or the name of one it cannot.
template <typename T> Value real(T value, Digits digits) {
    if (std::isinf(value)) return Value(Value::Kind::String, value < 0 ? "-inf" : "inf");
    char text[64];
    std::to_chars_result written =
        digits == Digits::Exact
            ? std::to_chars(text, text + sizeof text, value)
            : std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                            std::is_same_v<T, float> ? 7 : 15);
    std::string number(text, written.ptr);
    // "1" and "-0" would read back as integers, and -0 as 0.
    if (digits == Digits::Exact && number.find_first_of(".e") == std::string::npos) number += ".0";
    return Value(Value::Kind::Number, number);
}

template <typename T> Value integer(T value) {
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return Value(Value::Kind::Number, std::string(text, written.ptr));
}

// A number of a column's elements: an integer exactly, a real as `digits`
// asks; undefined for the value the reader stores for an undefined float.
template <typename T> Value number(T value, Digits digits) {
    if constexpr (std::is_integral_v<T>) {
        return integer(value);
    } else {
        if (env::isUndefinedValue(value)) return {};
        return real(value, digits);
    }
}

// A cell of bits as its bits, the first one first: "0110".
Value bitsElement(Slot slot) {
    std::string text;
    for (std::size_t bit = 0; bit < slot.width; ++bit)
        text += (slot.bytes[bit / 8] >> (7 - bit % 8) & 1) != 0 ? '1' : '0';
    return Value(Value::Kind::String, text);
}

// The element at `slot` of a column of the type of `Type` (a column-type
// tag).
template <class Type> Value typedElement(Slot slot, Digits digits) {
    using Held = typename Type::Traits;
    if constexpr (Type::code == KEL__LOGICALTYPE) {
        unsigned char value = *slot.bytes;
        if (value == 0) return {};
        return Value(Value::Kind::Logical, value == 'T' ? "true" : "false");
    } else if constexpr (Type::code == KEL__BITTYPE) {
        return bitsElement(slot);
    } else if constexpr (Held::components == 2) {
        // A part that is no finite number, which JSON cannot hold, is null.
        using Component = typename Held::Component;
        auto part = [&](std::size_t k) {
            auto value = valueAt<Component>(slot, k);
            return std::isfinite(value) ? real(value, digits).text : std::string("null");
        };
        return Value(Value::Kind::Pair, part(0), part(1));
    } else if constexpr (Held::asBytes) {
        const char *text = reinterpret_cast<const char *>(slot.bytes);
        return Value(Value::Kind::String, trimmed(std::string_view(text, slot.width)));
    } else {
        return number(valueAt<typename Held::Component>(slot), digits);
    }
}

// Element `k` of the cell at `cell`.
Value elementIn(const Column &column, const CellPlace &cell, std::size_t k, Digits digits) {
    std::size_t index = cell.index + k;
    if (!column.undefined.empty() && column.undefined[index] != 0) return {};
    Slot slot{cell.first.bytes + k * cell.stride, cell.first.width};
    Value element;
    env::visitColumnType(column.type,
                         [&](auto type) { element = typedElement<decltype(type)>(slot, digits); });
    return element;
}

// The rows of a variable-length column, each row's elements after those
// of the row before; undefined floats as the fixed columns hold them.
void readVariableRows(int table, Column *column, int *status) {
    const env::ColumnType *held = env::columnType(column->type);
    int nrow = kelGetI(table, "NRow", status);
    if (held == nullptr || *status != 0) return;
    column->rows.resize(static_cast<std::size_t>(nrow));
    for (int row = 1; row <= nrow && *status == 0; ++row) {
        Column::Row &place = column->rows[static_cast<std::size_t>(row - 1)];
        place.start = column->data.size();
        place.length =
            static_cast<std::size_t>(kelRowLength(table, column->name.c_str(), row, status));
        auto bytes = static_cast<std::size_t>(
            env::cellBytesOf(*held, static_cast<long long>(place.length), 1));
        column->data.resize(place.start + bytes);
        int64_t nelem = 0;
        kelGetRowData(table, column->name.c_str(), row, -FLT_MAX, -DBL_MAX, bytes,
                      column->data.data() + place.start, &nelem, status);
    }
}

} // namespace

std::vector<Column> heldColumns(int table, int *status) {
    std::vector<int> numbers(static_cast<std::size_t>(kelGetI(table, "NColumn", status)));
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<int>(i) + 1;
    return heldColumns(table, numbers, status);
}

std::vector<Column> heldColumns(int table, const std::vector<int> &numbers, int *status) {
    std::vector<Column> columns(numbers.size());
    for (std::size_t i = 0; i < columns.size() && *status == 0; ++i) {
        Column &column = columns[i];
        char name[201];
        kelColumnName(table, numbers[i], name, status);
        column.name = trimmed(name);
        std::string quoted = "(" + column.name + ")";
        column.type = kelGetI(table, ("ColumnType" + quoted).c_str(), status);
        column.length = kelGetI(table, ("ColumnLength" + quoted).c_str(), status);
        column.lenc = kelGetI(table, ("ColumnLenC" + quoted).c_str(), status);
        column.variable = kelGetI(table, ("ColumnVariable" + quoted).c_str(), status) != 0;
        if (column.type == KEL__BITTYPE && !column.variable) {
            // A cell of bits is one element of the listing.
            column.bits = column.length;
            column.length = 1;
        }
        char unit[72];
        kelColumnUnit(table, column.name.c_str(), unit, sizeof unit, status);
        column.unit = trimmed(unit);
        if (column.variable) {
            readVariableRows(table, &column, status);
            continue;
        }
        column.data.resize(kelColumnSize(table, column.name.c_str(), status));
        std::size_t nelem = 0;
        kelGetColumnData(table, column.name.c_str(), -FLT_MAX, -DBL_MAX, column.data.size(),
                         column.data.data(), &nelem, status);
    }
    return columns;
}

ColumnEntry entryOf(const Column &column) {
    return {column.name, typeName(column.type), cellLength(column), column.unit};
}

Value elementOf(const Column &column, std::size_t index, Digits digits) {
    return elementIn(column, fixedElement(column, index), 0, digits);
}

Value cellOf(const Column &column, long long row, Digits digits) {
    if (column.data.empty() && !column.variable) return {};
    CellPlace place = cellPlace(column, row);
    if (!place.array) return elementIn(column, place, 0, digits);
    Value cell{Value::Kind::Array};
    cell.elements.reserve(place.count);
    for (std::size_t k = 0; k < place.count; ++k)
        cell.elements.push_back(elementIn(column, place, k, digits));
    return cell;
}

} // namespace tools
