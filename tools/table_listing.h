// The listing of a table that fyrtab writes, in one of three formats,
// a block of rows at a time.
#ifndef FYR_TOOLS_TABLE_LISTING_H
#define FYR_TOOLS_TABLE_LISTING_H

#include "table_cells.h"
#include "text_formats.h"

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// What the listing says of the table before its columns.
struct TableTitle {
    std::string text; // "EVENTS (version 2)", "HDU 3 of obs.fits"
    std::string file;
    int hdu = 0;
    long long rows = 0;
};

// Text: the title, the column list and the rows, aligned; each column as
// wide as its widest cell so far, so that a long listing prints as it
// reads and a column widens from the block that holds a wider cell. A
// string element that is empty, holds a blank or a quote is shown in
// double quotes (its quotes doubled), and a control character of any
// string as \xNN. CSV: a line of column names ("row" first), then a record
// a row: its row number in the file and its cells (text_formats.h). JSON:
// one object with the title, the column list and the rows, each an array
// of its row number in the file and its listed columns' values (numbers,
// strings, null for undefined, arrays for cells of several elements).
// In CSV and JSON a number reads back to the bits of the table's value.
class TableListing {
  public:
    explicit TableListing(Format format) : format_(format) {}

    void begin(const TableTitle &title, const std::vector<ColumnEntry> &entries);
    // The `count` rows of `columns`, the first of them row `first` of the
    // table.
    void rows(const std::vector<Column> &columns, long long first, long long count);
    void end(long long shown, long long rows);

  private:
    // The texts of a block of cells, a column at a time: each column's
    // texts end to end and where each ends, so that a block of rows makes
    // no string of its own for each cell.
    struct Cells {
        explicit Cells(std::size_t columns) : texts(columns), ends(columns) {}
        void add(std::size_t column, std::string_view text);
        std::vector<std::string> texts;
        std::vector<std::vector<std::size_t>> ends;
    };
    // Appends the rows of `cells` to `out`, each column as wide as its
    // widest cell so far.
    void alignedRows(const Cells &cells, std::string *out);

    Format format_;
    std::vector<std::size_t> widths_;
    bool headed_ = false;
    bool anyRow_ = false;
};

} // namespace tools

#endif
