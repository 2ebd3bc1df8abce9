// The rows and columns of a table that fyrtab's command line chooses.
#ifndef FYR_TOOLS_TABLE_SELECTION_H
#define FYR_TOOLS_TABLE_SELECTION_H

#include <fitsio.h>

#include <string>
#include <vector>

namespace tools {

// Rows by their numbers in the file (from 1): the first `count` (--rows N,
// --head N), every row (--rows all), rows `from` to `to` (--rows A:B; A:
// to the end, :B from the first), or the last `count` (--tail N).
struct RowChoice {
    enum class Kind { First, All, Range, Last };
    Kind kind = Kind::First;
    long long count = 10;
    long long from = 1;
    long long to = 0; // 0: the last row
};

// Reads the value of --rows ("N", "all", "A:B", "A:", ":B"); false for
// another text, a row number below 1 or a range that ends before it
// starts.
bool readRowChoice(const char *text, RowChoice *choice);

// The rows `first` to `last` of a table of `nrow` rows that `choice`
// takes; none (last < first) when it takes none.
void chosenRows(const RowChoice &choice, long long nrow, long long *first, long long *last);

// Reads the value of -c ("TIME,3,NAME": names or numbers, by commas);
// false for an empty one or one with an empty name.
bool readColumnChoice(const char *text, std::vector<std::string> *columns);

// The numbers (from 1) of the columns of the current HDU, a binary table,
// that `columns` name, in their order: a number is the column of that
// number, a name the column of that TTYPEn in any case. Every column when
// `columns` is empty. False, with a message on standard error behind
// `tool` naming `path`, when a column is not there.
bool chosenColumns(fitsfile *file, const std::vector<std::string> &columns, const char *tool,
                   const char *path, std::vector<int> *numbers);

} // namespace tools

#endif
