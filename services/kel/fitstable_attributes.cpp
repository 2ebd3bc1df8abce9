// kelGetI, kelColumnName, kelColumnUnit: what a FitsTable tells of itself
// and its columns.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitstable.h"
#include "objects.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>

namespace {

using kel::Column;
using kel::findColumn;
using kel::findTable;
using kel::FitsTable;

// Tries the plain names first, then the form Name(column), and reports whatever matches neither.
// Expects `attribute` trimmed, since the closing bracket must be its last character. A result of 0
// can be a real value, so only the status tells a failure.
int tableAttribute(FitsTable &table, std::string_view attribute, int *status) {
    if (env::equalIgnoringCase(attribute, "NRow")) {
        long long rows = table.rows();
        return static_cast<int>(rows);
    }
    if (env::equalIgnoringCase(attribute, "NColumn")) return static_cast<int>(table.columns.size());
    // The first '(' pairs with the final ')', so a column name may itself hold brackets. In
    // "ColumnType(FLUX)" open is 10 and the name has 16 - 10 - 2 = 4 characters. Empty text has no
    // '(', so back() is not reached for it.
    std::size_t open = attribute.find('(');
    if (open != std::string_view::npos && attribute.back() == ')') {
        std::string_view which = attribute.substr(0, open);
        std::string_view name =
            kel::trimmed(attribute.substr(open + 1, attribute.size() - open - 2));
        Column *column = nullptr;
        // Run only once the attribute's name is recognised, so an unknown attribute is reported as
        // such and not as a missing column. It also sets `column`, so it must be called before
        // `column` is dereferenced.
        auto columnNamed = [&]() -> Column * {
            column = table.find(name);
            if (column == nullptr) {
                setToken("NAME", kel::printable(name).c_str());
                kel::report("kelGetI: the table has no column named \"^NAME\".", status);
            }
            return column;
        };
        if (env::equalIgnoringCase(which, "ColumnType")) return columnNamed() ? column->type : 0;
        if (env::equalIgnoringCase(which, "ColumnLength")) {
            if (!columnNamed()) return 0;
            // The longest row is a 64-bit count, capped to fit the result: 3000000000 is given as
            // 2147483647.
            return kel::holdsVariableRows(*column)
                       ? static_cast<int>(std::min<long long>(kel::longestRow(*column), INT_MAX))
                       : column->nel;
        }
        if (env::equalIgnoringCase(which, "ColumnVariable"))
            return columnNamed() ? static_cast<int>(kel::holdsVariableRows(*column)) : 0;
        if (env::equalIgnoringCase(which, "ColumnLenC")) return columnNamed() ? column->clen : 0;
        if (env::equalIgnoringCase(which, "ColumnNdim")) {
            if (!columnNamed()) return 0;
            // A column without a shape counts as having one axis, even when its cell holds a
            // single element.
            return column->hasShape ? static_cast<int>(column->shape.size()) : 1;
        }
    }
    setToken("ATTRIBUTE", kel::printable(attribute).c_str());
    kel::report("kelGetI: a FitsTable has no integer attribute \"^ATTRIBUTE\".", status);
    return 0;
}

} // namespace

extern "C" {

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
        // Columns count from 1. Index 0 would pass the size test alone, and index - 1 would then
        // wrap to a huge subscript.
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
        // When the table is not found the column is not looked up, so findTable's report stands
        // alone. On either failure `unit` is left untouched.
        Column *named = found ? findColumn(*found, column, "kelColumnUnit", status) : nullptr;
        if (named != nullptr) kel::putText(named->unit, unit, length);
    });
}

} // extern "C"
