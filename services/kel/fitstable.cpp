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
//    KEL__UKINTTYPE. A variable-length array ('1P' or '1Q' and one of those
//    letters) is a column of its elements' type whose rows are
//    variable_rows.h's; one of another repeat count describes the header
//    but holds no data.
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
//
// The table's units are listed in fitstable.h; this one holds what they
// share: a column's storage and finding a table and a column.
#include "fitstable.h"
#include "huge_pages.h"
#include "objects.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

kel::Storage kel::newStorage(std::size_t size) {
    if (unsigned char *reused = kel::cachedBlock(size)) return Storage(reused);
    Storage storage(static_cast<unsigned char *>(std::malloc(size)));
    if (storage != nullptr) kel::makeLargeBlockPresent(storage.get(), size);
    return storage;
}

kel::FitsTable *kel::findTable(int table, const char *routine, int *status) {
    return kel::findAs<FitsTable>(table, routine, status);
}

kel::Column *kel::findColumn(FitsTable &table, const char *name, const char *routine, int *status) {
    std::string_view used = kel::trimmed(kel::inputText(name));
    if (Column *column = table.find(used)) return column;
    setToken("ROUTINE", routine);
    setToken("NAME", kel::printable(used).c_str());
    kel::report("^ROUTINE: the table has no column named \"^NAME\".", status);
    return nullptr;
}

kel::Column *kel::variableColumn(FitsTable &table, const char *name, const char *routine,
                                 int *status) {
    Column *named = findColumn(table, name, routine, status);
    if (named == nullptr || holdsVariableRows(*named)) return named;
    setToken("ROUTINE", routine);
    setToken("NAME", named->name.c_str());
    kel::report("^ROUTINE: the column \"^NAME\" is not of variable length.", status);
    return nullptr;
}

bool kel::axesProduct(const std::vector<int> &axes, std::size_t from, int *product) {
    long long result = 1;
    for (std::size_t i = from; i < axes.size(); ++i) {
        result *= axes[i];
        if (result > INT_MAX) return false;
    }
    *product = static_cast<int>(result);
    return true;
}
