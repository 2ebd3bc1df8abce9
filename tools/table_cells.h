// The columns of a FitsTable as fyrtab shows them: their facts, and each
// element of their cells as text.
#ifndef FYR_TOOLS_TABLE_CELLS_H
#define FYR_TOOLS_TABLE_CELLS_H

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

// One held column with its data for the rows of the table it came from.
struct Column {
    std::string name;
    int type = 0;
    int length = 0; // elements in a cell
    int lenc = 0;   // characters of each string of a string column
    std::string unit;
    std::vector<unsigned char> data;
};

// What the column list shows of any column, held or not.
struct ColumnEntry {
    std::string name;
    std::string type;
    std::string cell;
    std::string unit;
    bool listed = true; // its values are in the rows
};

// Every column of `table` with its data; undefined floats and doubles as
// the most negative finite value of their type, as the reader stores them.
std::vector<Column> heldColumns(int table, int *status);

ColumnEntry entryOf(const Column &column);

// Element `index` of a column: its text (a string without its trailing
// blanks, a number as printf's %d, %.7g or %.15g), and whether it is
// undefined or a string.
struct Element {
    std::string text;
    bool undefined = false;
    bool string = false;
};
Element elementOf(const Column &column, std::size_t index);

} // namespace tools

#endif
