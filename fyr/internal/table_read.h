// The binary table of the current HDU read into a new FitsTable: what
// fyr_bt2ft does once it has found its extension by name, and fyr_bthdu
// once it has found its HDU by number.
#ifndef FYR_TABLE_READ_H
#define FYR_TABLE_READ_H

#include <fitsio.h>

namespace fyr {

// Rows `first` (from 1) to `first` + `count` - 1 of a table; a negative
// count runs to its last row.
struct RowRange {
    long long first = 1;
    long long count = -1;
};

// The binary table that is the current HDU of `file` (open under `funit`),
// rows `rows` of it, as a new FitsTable in the caller's object context: its
// header the HDU's less the scaling cards, its columns those rows' scaled
// values (fyr_bt2ft's notes 1 to 6 say what the columns hold). The table's
// row 1 is the file's row rows.first; a range past the last row is cut
// there, which a caller that must refuse one checks first. Returns the
// table, 0 when none could be made; a CFITSIO failure is left in *fstat
// for the caller to report, every other failure is reported and in
// *status. The file stays on the HDU.
int readCurrentTable(fitsfile *file, int funit, RowRange rows, int *fstat, int *status);

} // namespace fyr

#endif
