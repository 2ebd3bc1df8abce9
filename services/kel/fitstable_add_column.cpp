// kelAddColumn, kelAddVariableColumn: a new column, holding no rows yet, at
// the end of a FitsTable.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitstable.h"
#include "objects.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace {

using kel::axesProduct;
using kel::cellBytesOf;
using kel::Column;
using kel::findTable;
using kel::FitsTable;
using kel::holdsData;

// An 80-character card gives 10 characters to the keyword and "= " and 2 to the quotes, which
// leaves 68.
constexpr std::size_t MAX_NAME_LENGTH = 68; // what a TTYPEn value can hold
// Expects a trimmed name, so one of blanks alone arrives empty and is refused. The duplicate test
// goes through FitsTable::find, which ignores case: "flux" is refused beside "FLUX", as a lookup
// would only ever reach the first of them.
bool usableNewName(FitsTable &table, std::string_view name, const char *routine, int *status) {
    setToken("ROUTINE", routine);
    if (name.empty() || name.size() > MAX_NAME_LENGTH) {
        setToken("NAME", kel::printable(name.substr(0, 20)).c_str());
        kel::report("^ROUTINE: a column name must have 1 to 68 characters (\"^NAME\").", status);
        return false;
    }
    if (table.find(name) == nullptr) return true;
    setToken("NAME", kel::printable(name).c_str());
    kel::report("^ROUTINE: the table already has a column named \"^NAME\".", status);
    return false;
}

// Has to pass before a cell's size is worked out: cellBytesOf dereferences the entry that
// holdsData looks for, and an unknown type has none.
bool usableType(int type, const char *routine, int *status) {
    if (holdsData(type)) return true;
    setToken("ROUTINE", routine);
    setTokenInt("TYPE", type);
    kel::report("^ROUTINE: ^TYPE is no column type a table can hold data of.", status);
    return false;
}

} // namespace

extern "C" {

void kelAddColumn(int table, const char *name, int type, int ndim, const int *dims, int clen,
                  const char *unit, int *status) {
    if (*status != 0) return;
    kel::guarded("kelAddColumn", status, [&] {
        FitsTable *found = findTable(table, "kelAddColumn", status);
        if (found == nullptr) return;
        std::string_view used = kel::trimmed(kel::inputText(name));
        if (!usableNewName(*found, used, "kelAddColumn", status) ||
            !usableType(type, "kelAddColumn", status))
            return;
        Column column;
        column.name = std::string(used);
        column.unit = std::string(kel::trimmed(kel::inputText(unit)));
        column.type = type;
        bool string = type == KEL__STRINGTYPE;
        // A string's clen is its element size when data is copied out, where 0 would mark the
        // column as holding no data.
        if (string && clen < 1) {
            setTokenInt("CLEN", clen);
            kel::report("kelAddColumn: strings cannot be ^CLEN characters long.", status);
            return;
        }
        column.clen = string ? clen : 0;
        // A null dims is accepted with ndim 0, which gives an empty shape and, as the product of
        // no axes, one element per cell.
        if (ndim < 0 || (ndim > 0 && dims == nullptr)) {
            kel::report("kelAddColumn: the cell shape needs 0 or more axes, with their lengths.",
                        status);
            return;
        }
        column.shape.assign(dims, dims + ndim);
        column.hasShape = ndim > 0;
        // Axes 3 and 4 give nel 12. The sign needs its own test on each axis, because -3 and -4
        // also multiply to 12.
        bool fits = axesProduct(column.shape, 0, &column.nel);
        for (int axis : column.shape)
            fits = fits && axis >= 0;
        // The bytes are limited as well as the elements: 2^29 doubles fit an int as a count but
        // take 2^32 bytes, so they are refused.
        if (!fits || cellBytesOf(type, column.nel, column.clen) > INT_MAX) {
            kel::report("kelAddColumn: the cell shape has a negative axis or more than 2^31 "
                        "bytes.",
                        status);
            return;
        }
        column.cellBytes = cellBytesOf(type, column.nel, column.clen);
        // The column is added only after the checks, so a refusal leaves the table as it was.
        // Growing the vector can move its columns, so a Column pointer obtained earlier must not
        // be used afterwards.
        found->columns.push_back(std::move(column));
    });
}

void kelAddVariableColumn(int table, const char *name, int type, char descriptor, const char *unit,
                          int *status) {
    if (*status != 0) return;
    kel::guarded("kelAddVariableColumn", status, [&] {
        FitsTable *found = findTable(table, "kelAddVariableColumn", status);
        if (found == nullptr) return;
        std::string_view used = kel::trimmed(kel::inputText(name));
        if (!usableNewName(*found, used, "kelAddVariableColumn", status) ||
            !usableType(type, "kelAddVariableColumn", status))
            return;
        if (descriptor != 'P' && descriptor != 'Q') {
            setToken("DESCRIPTOR", kel::printable(std::string(1, descriptor)).c_str());
            kel::report("kelAddVariableColumn: '^DESCRIPTOR' is no array descriptor; give 'P' "
                        "or 'Q'.",
                        status);
            return;
        }
        Column column;
        column.name = std::string(used);
        column.unit = std::string(kel::trimmed(kel::inputText(unit)));
        column.type = type;
        column.variable = true;
        column.descriptor = descriptor;
        // Each row has its own length, kept in variableRows, so there is no fixed count per cell.
        column.nel = 0;
        // The cell itself holds a row's element count and heap offset: two 32-bit integers for
        // 'P', two 64-bit ones for 'Q'.
        column.cellBytes = descriptor == 'Q' ? 16 : 8;
        found->columns.push_back(std::move(column));
    });
}

} // extern "C"
