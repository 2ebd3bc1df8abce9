// Rows of a binary table read a block at a time, with the values the
// library's table reader gives.
#ifndef FYR_TOOLS_ROW_BLOCK_H
#define FYR_TOOLS_ROW_BLOCK_H

#include "table_cells.h"

#include <fitsio.h>

#include <vector>

namespace tools {

// The numbers (from 1) of the columns of the current HDU, a binary table,
// whose type a FitsTable does not hold. Empty when
// CFITSIO cannot tell a column's type; the read then reports it.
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

// The columns of a table that a listing reads, the chosen ones that a
// FitsTable holds, and every other one, which it leaves out (numbers from
// 1, in the file's order); and whether the table has none that a
// FitsTable does not hold.
struct BlockColumns {
    std::vector<int> read;
    std::vector<int> left;
    bool allHeld = true;
};

// The columns of the current HDU of `file`, a binary table, that a
// listing of the columns `chosen` reads and leaves out.
BlockColumns blockColumns(fitsfile *file, const std::vector<int> &chosen);

// Columns `columns.read`, in the file's order, of rows `first` to `first`
// + `count` - 1 of the current HDU of `file`, a binary table; empty after
// reports. A table whose columns a FitsTable all holds is read by its HDU
// number (fyrBthdu): those rows alone, from the file itself. Any other,
// or rows past those that fyrBthdu's numbers reach, go through
// readRowBlock's copy in memory, which leaves out `columns.left`.
std::vector<Column> readBlock(fitsfile *file, const BlockColumns &columns, long long first,
                              long long count, int *status);

// Flags, an element each, of the elements of column `icol` (an integer
// column) in rows `first` to `first` + `count` - 1 that equal its TNULLn:
// those the table reader gives as numbers. Empty when the column is no
// integer column, has no TNULLn or none of these elements equals it.
std::vector<unsigned char> undefinedIntegers(fitsfile *file, int icol, long long first,
                                             long long count);

} // namespace tools

#endif
