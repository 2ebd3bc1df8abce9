// Rows of a binary table turned into the columns of a FitsTable: how the
// cells of one column of the file become the elements of its table column,
// and the pass over a block of rows that does it for every column at once.
//
// The conversion gives what CFITSIO's column readers give for the type the
// table holds (the scaling of TSCALn and TZEROn applied, undefined floats
// and doubles and the TNULLn of an integer column held as doubles as the
// most negative finite value of the type held), with one difference: a
// float or double element keeps its bits, where those readers give +0.0 for
// -0.0 and for subnormal values. Strings are the cell's characters, blank
// padded from each string's first NUL on, as CFITSIO's string reader gives
// them.
#ifndef FYR_COLUMN_FILL_H
#define FYR_COLUMN_FILL_H

#include "column_types.h"

#include <vector>

namespace fyr {

// One column's way from the rows into its storage.
struct ColumnFill {
    const env::ColumnType *from = nullptr; // the element type in the file
    const env::ColumnType *to = nullptr;   // the element type in the table
    long long offset = 0;                  // of the cell in a row, in bytes
    long long elements = 0;                // per cell (characters, for strings)
    int stringLength = 0;                  // of each string of a string column
    double scale = 1;                      // TSCALn
    double zero = 0;                       // TZEROn
    bool undefinedValue = false;           // an integer column held as doubles with a TNULLn
    long long undefined = 0;               // that TNULLn
    unsigned char *storage = nullptr;      // all rows of the table column
};

// Converts `rows` rows of `rowLength` bytes at `block`, which are the
// rows from `firstRow` on (0 is the first), into each column's storage.
void fillColumns(const std::vector<ColumnFill> &columns, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow);

} // namespace fyr

#endif
