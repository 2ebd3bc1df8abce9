// Rows and columns chosen; see table_selection.h.
#include "table_selection.h"

#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace tools {

namespace {

// Goes through a long, the type readWholeNumber fills; number keeps its value when the text is
// refused.
bool readRowNumber(const std::string &text, long long *number) {
    long value = 0;
    if (!readWholeNumber(text.c_str(), 1, LONG_MAX, &value)) return false;
    *number = value;
    return true;
}

std::string upperCase(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string columnName(fitsfile *file, int icol) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    // The mark limits the clearing below to the messages of this read, so a missing TTYPEn leaves
    // nothing on CFITSIO's error stack and just gives an empty name.
    fits_write_errmark();
    fits_read_key_str(file, ("TTYPE" + std::to_string(icol)).c_str(), value, nullptr, &fstat);
    fits_clear_errmark();
    std::string name = fstat == 0 ? value : "";
    // For a name of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the name comes
    // out empty.
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

} // namespace

bool readRowChoice(const char *text, RowChoice *choice) {
    std::string given(text);
    if (given == "all") {
        *choice = {RowChoice::Kind::All};
        return true;
    }
    std::size_t colon = given.find(':');
    if (colon == std::string::npos) {
        long count = 0;
        if (!readWholeNumber(text, 0, LONG_MAX, &count)) return false;
        *choice = {RowChoice::Kind::First, count};
        return true;
    }
    RowChoice range{RowChoice::Kind::Range};
    std::string from = given.substr(0, colon);
    std::string to = given.substr(colon + 1);
    // An empty side keeps its default. The start is read first, so that the end is compared with
    // it: 20:10 is refused, 10:10 is one row. choice is written only once both have passed.
    if (!from.empty() && !readRowNumber(from, &range.from)) return false;
    if (!to.empty() && (!readRowNumber(to, &range.to) || range.to < range.from)) return false;
    *choice = range;
    return true;
}

void chosenRows(const RowChoice &choice, long long nrow, long long *first, long long *last) {
    *first = 1;
    *last = nrow;
    // A count of 0 gives rows 1 to 0, and a range from 50 in a table of 20 rows gives 50 to 20:
    // both take no row.
    switch (choice.kind) {
    case RowChoice::Kind::First:
        *last = std::min(choice.count, nrow);
        break;
    case RowChoice::Kind::All:
        break;
    case RowChoice::Kind::Range:
        *first = choice.from;
        *last = choice.to == 0 ? nrow : std::min(choice.to, nrow);
        break;
    // The last 10 of 250 rows are 241 to 250; a count above nrow starts at row 1.
    case RowChoice::Kind::Last:
        *first = std::max(1LL, nrow - choice.count + 1);
        break;
    }
}

bool readColumnChoice(const char *text, std::vector<std::string> *columns) {
    std::vector<std::string> names;
    std::string given(text);
    for (std::size_t start = 0;;) {
        std::size_t comma = given.find(',', start);
        // Without a further comma, npos - start is still at least what remains, and substr stops
        // at the end of the text.
        std::string name = given.substr(start, comma - start);
        if (name.empty()) return false;
        names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Names are added after those already there, and only once the whole text has passed.
    columns->insert(columns->end(), names.begin(), names.end());
    return true;
}

bool chosenColumns(fitsfile *file, const std::vector<std::string> &columns, const char *tool,
                   const char *path, std::vector<int> *numbers) {
    int ncols = 0;
    int fstat = 0;
    fits_get_num_cols(file, &ncols, &fstat);
    numbers->clear();
    if (columns.empty()) {
        for (int icol = 1; icol <= ncols; ++icol)
            numbers->push_back(icol);
        return true;
    }
    std::vector<std::string> names;
    for (int icol = 1; icol <= ncols; ++icol)
        names.push_back(upperCase(columnName(file, icol)));
    for (const std::string &column : columns) {
        long number = 0;
        // Digits alone are a column number, so a column whose name is all digits is reached only
        // by its number. A number of 0 stands for not found.
        if (column.find_first_not_of("0123456789") == std::string::npos) {
            if (!readWholeNumber(column.c_str(), 1, ncols, &number)) number = 0;
        } else {
            // The first of several equal names wins; position 0 in names is column 1.
            auto found = std::find(names.begin(), names.end(), upperCase(column));
            if (found != names.end()) number = found - names.begin() + 1;
        }
        if (number == 0) {
            std::fprintf(stderr, "%s: the table of %s has no column %s.\n", tool, path,
                         column.c_str());
            return false;
        }
        numbers->push_back(static_cast<int>(number));
    }
    return true;
}

} // namespace tools
