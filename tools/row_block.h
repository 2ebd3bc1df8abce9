// Rows of a binary table read a block at a time, with the values the
// library's table reader gives.
#ifndef FYR_TOOLS_ROW_BLOCK_H
#define FYR_TOOLS_ROW_BLOCK_H

#include <fitsio.h>

#include <vector>

namespace tools {

// The numbers (from 1) of the columns of the current HDU, a binary table,
// whose type a FitsTable does not hold (L, X, K, C, M, variable-length
// arrays): only J, I, B, E, D and A columns are. Empty when CFITSIO cannot
// tell a column's type; the read then reports it.
std::vector<int> unheldColumns(fitsfile *file);

// Rows `first` to `first` + `count` - 1 of the current HDU of `file`, a
// binary table, as a new FitsTable (the caller annuls it) of every column
// but `unheld` (those not held, and any others left out): the rows' bytes
// are copied with the HDU's header into a FITS file in memory, which
// fyrBt2ft reads. So every value is the one the library's reader gives for
// the whole table (scaling, widening, nulls, strings), while only these
// rows are read and held. 0 after reports.
int readRowBlock(fitsfile *file, const std::vector<int> &unheld, long long first, long long count,
                 int *status);

// Flags, an element each, of the elements of column `icol` (an integer
// column) in rows `first` to `first` + `count` - 1 that equal its TNULLn:
// those the table reader gives as numbers. Empty when the column is no
// integer column, has no TNULLn or none of these elements equals it.
std::vector<unsigned char> undefinedIntegers(fitsfile *file, int icol, long long first,
                                             long long count);

} // namespace tools

#endif
