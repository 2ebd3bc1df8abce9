// Columns and elements of a FitsTable; see table_cells.h.
#include "table_cells.h"

#include "strings/string_views.h"
#include "support/column_types.h"
#include <fyrenv/kel.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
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

Element number(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return {text};
}

// One number as text: an integer as %d, a float as %.7g, a double as
// %.15g; "undef" for the null value that heldColumns asked for.
template <typename T> Element numberElement(T value) {
    if constexpr (std::is_integral_v<T>) {
        return {std::to_string(value)};
    } else if constexpr (std::is_same_v<T, float>) {
        if (value == -FLT_MAX) return {"undef", true};
        return number("%.7g", static_cast<double>(value));
    } else {
        if (value == -DBL_MAX) return {"undef", true};
        return number("%.15g", value);
    }
}

// Element `index` of a column of the type of `Type` (a column-type tag).
template <class Type> Element typedElement(const Column &column, std::size_t index) {
    using Held = typename Type::Traits;
    if constexpr (Held::asBytes) {
        auto width = static_cast<std::size_t>(column.lenc);
        const char *text = reinterpret_cast<const char *>(column.data.data()) + index * width;
        return {trimmed(std::string_view(text, width)), false, true};
    } else {
        return numberElement(valueAt<typename Held::Component>(column, index));
    }
}

} // namespace

std::vector<Column> heldColumns(int table, int *status) {
    std::vector<Column> columns(static_cast<std::size_t>(kelGetI(table, "NColumn", status)));
    for (std::size_t i = 0; i < columns.size() && *status == 0; ++i) {
        Column &column = columns[i];
        char name[201];
        kelColumnName(table, static_cast<int>(i) + 1, name, status);
        column.name = trimmed(name);
        std::string quoted = "(" + column.name + ")";
        column.type = kelGetI(table, ("ColumnType" + quoted).c_str(), status);
        column.length = kelGetI(table, ("ColumnLength" + quoted).c_str(), status);
        column.lenc = kelGetI(table, ("ColumnLenC" + quoted).c_str(), status);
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

Element elementOf(const Column &column, std::size_t index) {
    Element element;
    env::visitColumnType(column.type,
                         [&](auto type) { element = typedElement<decltype(type)>(column, index); });
    return element;
}

} // namespace tools
