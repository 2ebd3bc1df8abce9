// The columns of a FitsTable as fyrtab shows them: their facts, and each
// element of their cells, typed.
#ifndef FYR_TOOLS_TABLE_CELLS_H
#define FYR_TOOLS_TABLE_CELLS_H

#include "text_formats.h"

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
    int bits = 0;   // of a cell of a bit column, which is listed as one element
    std::string unit;
    std::vector<unsigned char> data;
    // A flag an element, set for an integer equal to the column's TNULLn;
    // empty when none is (the table reader gives such an element as a
    // number).
    std::vector<unsigned char> undefined;
    // A variable-length column holds its rows' elements end to end in
    // `data`, row r's from byte rows[r].start: rows[r].length elements
    // (characters of a string column, bits of a bit column). `length` is
    // then the most elements of any row of the table.
    struct Row {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    bool variable = false;
    std::vector<Row> rows;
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

// The columns of `table` numbered `numbers` (from 1), in that order, with
// their data, as heldColumns gives them.
std::vector<Column> heldColumns(int table, const std::vector<int> &numbers, int *status);

ColumnEntry entryOf(const Column &column);

// How an element's number is written: as the text listing shows it
// (floats to 7 significant digits, doubles to 15), or exactly: the
// shortest text that reads back to the same bits, with a point or an
// exponent so that it reads as a real.
enum class Digits { Shown, Exact };

// Element `index` of a column: a string without its trailing blanks, a
// number (an integer exactly), a logical (T or F), a complex pair, a cell
// of bits as one string of 0s and 1s, or undefined (a NaN, the value the
// reader stores for an undefined float, an integer flagged undefined, or a
// logical of 0). An
// infinity, which JSON cannot hold, is the string "inf" or "-inf".
Value elementOf(const Column &column, std::size_t index, Digits digits);

// The cell of row `row` (from 0) of the column: its element, or an array
// of its elements. A row of a variable-length column is an array of its
// own elements, of any number, 0 included; of a string or bit column, one
// string of its own characters or bits.
Value cellOf(const Column &column, long long row, Digits digits);

} // namespace tools

#endif
