// Columns and elements of a FitsTable; see table_cells.h.
#include "table_cells.h"

#include "strings/string_views.h"
#include "support/column_types.h"
#include <fyrenv/kel.h>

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
    if (column.type == KEL__BITTYPE) return std::to_string(column.bits) + " bits";
    if (column.type != KEL__STRINGTYPE) return std::to_string(column.length);
    std::string strings = std::to_string(column.lenc) + (column.lenc == 1 ? " char" : " chars");
    return column.length == 1 ? strings : std::to_string(column.length) + " x " + strings;
}

// Element `index` of a column of `T`; memcpy, since the data of a byte
// vector carries no alignment of its own.
template <typename T> T valueAt(const Column &column, std::size_t index) {
    T value;
    std::memcpy(&value, column.data.data() + index * sizeof(T), sizeof(T));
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

// A bit column's cell `index` as its bits, the first one first: "0110".
Value bitsElement(const Column &column, std::size_t index) {
    auto bytes = static_cast<std::size_t>((column.bits + 7) / 8);
    const unsigned char *cell = column.data.data() + index * bytes;
    std::string text;
    for (int bit = 0; bit < column.bits; ++bit)
        text += (cell[bit / 8] >> (7 - bit % 8) & 1) != 0 ? '1' : '0';
    return Value(Value::Kind::String, text);
}

// Element `index` of a column of the type of `Type` (a column-type tag).
template <class Type> Value typedElement(const Column &column, std::size_t index, Digits digits) {
    using Held = typename Type::Traits;
    if constexpr (Type::code == KEL__LOGICALTYPE) {
        unsigned char value = column.data[index];
        if (value == 0) return {};
        return Value(Value::Kind::Logical, value == 'T' ? "true" : "false");
    } else if constexpr (Type::code == KEL__BITTYPE) {
        return bitsElement(column, index);
    } else if constexpr (Held::components == 2) {
        // A part that is no finite number, which JSON cannot hold, is null.
        using Component = typename Held::Component;
        auto part = [&](std::size_t k) {
            auto value = valueAt<Component>(column, 2 * index + k);
            return std::isfinite(value) ? real(value, digits).text : std::string("null");
        };
        return Value(Value::Kind::Pair, part(0), part(1));
    } else if constexpr (Held::asBytes) {
        auto width = static_cast<std::size_t>(column.lenc);
        const char *text = reinterpret_cast<const char *>(column.data.data()) + index * width;
        return Value(Value::Kind::String, trimmed(std::string_view(text, width)));
    } else {
        return number(valueAt<typename Held::Component>(column, index), digits);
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
        if (column.type == KEL__BITTYPE) {
            // A cell of bits is one element of the listing.
            column.bits = column.length;
            column.length = 1;
        }
        char unit[72];
        kelColumnUnit(table, column.name.c_str(), unit, sizeof unit, status);
        column.unit = trimmed(unit);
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
    if (!column.undefined.empty() && column.undefined[index] != 0) return {};
    Value element;
    env::visitColumnType(column.type, [&](auto type) {
        element = typedElement<decltype(type)>(column, index, digits);
    });
    return element;
}

Value cellOf(const Column &column, long long row, Digits digits) {
    if (column.data.empty()) return {};
    auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(column.length);
    if (column.length == 1) return elementOf(column, first, digits);
    Value cell{Value::Kind::Array};
    cell.elements.reserve(static_cast<std::size_t>(column.length));
    for (int k = 0; k < column.length; ++k)
        cell.elements.push_back(elementOf(column, first + static_cast<std::size_t>(k), digits));
    return cell;
}

} // namespace tools
