// The variable-length columns of a binary table read into a FitsTable:
// their descriptors from the row blocks, as the fixed columns are
// (column_fill.h), then their elements from the heap, each column's rows in
// one pass over the part of the heap they lie in.
//
// The elements are what CFITSIO's readers give for the column's type (as
// fits_read_descript and fits_read_col give each row): undefined floats and
// doubles (NaN and the infinities) held as the most negative finite value of
// their type, integers as they are (their TNULLn among the table's cards),
// logicals and bits as their bytes, and a string blank from its first NUL
// on. A float element keeps its bits otherwise, -0.0 and subnormals too.
#ifndef FYR_VARIABLE_FILL_H
#define FYR_VARIABLE_FILL_H

#include "column_types.h"
#include <fyrenv/kel.h>

#include <fitsio.h>

#include <string>
#include <vector>

namespace fyr {

// One variable-length column's way from the rows and the heap into its new
// rows (kelNewVariableRows).
struct VariableFill {
    int icol = 0;                          // its column number
    std::string name;                      // TTYPEn, for reports
    const env::ColumnType *type = nullptr; // of the elements
    long long offset = 0;                  // of the descriptor in a row, in bytes
    bool quad = false;                     // 64-bit descriptors ('Q'), not 32-bit ('P')
    // One per row read: the length, and the heap offset until the elements
    // are read.
    KelRowExtent *extents = nullptr;
    KelNewColumn *column = nullptr; // the new rows
};

// Converts the descriptors of `rows` rows of `rowLength` bytes at `block`,
// which are the rows from `firstRow` on (0 is the first), into each
// column's extents.
void fillDescriptors(const std::vector<VariableFill> &columns, const unsigned char *block,
                     long long rows, long long rowLength, long long firstRow);

// Where a table's heap lies: `size` bytes from byte `start` of the file.
struct HeapPlace {
    LONGLONG start = 0;
    LONGLONG size = 0;
};

// The heap of the table that is the current HDU of `file`; false after a
// report when it runs past the end of the file, or a CFITSIO failure in
// *fstat.
bool heapOf(fitsfile *file, HeapPlace *heap, int *fstat, int *status);

// The last block of the heap read, kept for the rows that lie in it.
class HeapWindow {
  public:
    // The `count` bytes from heap byte `offset` (inside the heap), from the
    // window or read into it; null after a CFITSIO failure.
    const unsigned char *bytes(fitsfile *file, const HeapPlace &heap, LONGLONG offset,
                               LONGLONG count, int *fstat);

  private:
    std::vector<unsigned char> buffer_;
    LONGLONG from_ = 0;
    LONGLONG to_ = 0;
};

// The rows of `column`, whose descriptors are filled, checked against the
// heap and read from it into the column's new rows, which stay to be put in
// place. `skipped` rows of the file come before the first one read (for
// the row numbers of reports). False after a report of a row that points
// outside the heap or has a negative length, or of the object library, or
// a CFITSIO failure in *fstat.
bool readVariableRows(fitsfile *file, const HeapPlace &heap, const VariableFill &column,
                      long long rows, long long skipped, HeapWindow &window, int *fstat,
                      int *status);

} // namespace fyr

#endif
