// fyrtab: lists a binary table of a FITS file.
//
//   fyrtab [--rows N|all] FILE EXTNAME [EXTVER]
//   fyrtab --help | --version
//
// Reads the binary-table extension whose EXTNAME is EXTNAME and whose
// EXTVER is EXTVER (1 when not given) through fyrBt2ft, and lists its
// columns (name, type, cell length, unit) and then its first rows (10, or N,
// or all), aligned for a terminal. A name without an extension gets ".fit".
// Exit status: 0 when the table was listed; 1 when the file cannot be read
// (the reports go to standard error) or has no such extension (a message
// says so); 2 for a wrong command line (the usage goes to standard error).
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int LISTED = 0;
constexpr int UNREADABLE = 1;
constexpr int BAD_USAGE = 2;
constexpr long ALL_ROWS = -1;

const char USAGE[] = "usage: fyrtab [--rows N|all] FILE EXTNAME [EXTVER]\n";
const char HELP[] = "Lists the columns (name, type, cell length, unit) and the first rows of the\n"
                    "binary-table extension of FILE whose EXTNAME is EXTNAME and whose EXTVER is\n"
                    "EXTVER (1 when not given). A FILE without an extension gets \".fit\".\n"
                    "\n"
                    "  -n, --rows N|all  list the first N rows (10 by default), or all of them\n"
                    "  -h, --help        show this help and exit\n"
                    "  -V, --version     show the version and exit\n";

int badUsage() {
    std::fputs(USAGE, stderr);
    return BAD_USAGE;
}

// A whole decimal number of `text` in [low, high], or false.
bool readNumber(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < low || number > high) return false;
    *value = number;
    return true;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct Column {
    std::string name;
    int type = 0;
    int length = 0;
    int lenc = 0;
    std::string unit;
    std::vector<unsigned char> data;
};

const char *typeName(int type) {
    switch (type) {
    case KEL__INTTYPE:
        return "int32";
    case KEL__DOUBLETYPE:
        return "double";
    case KEL__STRINGTYPE:
        return "string";
    case KEL__FLOATTYPE:
        return "float";
    case KEL__SINTTYPE:
        return "int16";
    case KEL__BYTETYPE:
        return "byte";
    case KEL__KINTTYPE:
        return "int64 (not read)";
    }
    return "other (not read)";
}

std::string cellLength(const Column &column) {
    if (column.type != KEL__STRINGTYPE) return std::to_string(column.length);
    std::string strings = std::to_string(column.lenc) + (column.lenc == 1 ? " char" : " chars");
    return column.length == 1 ? strings : std::to_string(column.length) + " x " + strings;
}

// Element `index` of the column as text; undefined floats as "undef".
std::string element(const Column &column, std::size_t index) {
    char text[64] = "";
    const unsigned char *data = column.data.data();
    switch (column.type) {
    case KEL__INTTYPE:
        std::snprintf(text, sizeof text, "%d", reinterpret_cast<const std::int32_t *>(data)[index]);
        break;
    case KEL__SINTTYPE:
        std::snprintf(text, sizeof text, "%d", reinterpret_cast<const std::int16_t *>(data)[index]);
        break;
    case KEL__BYTETYPE:
        std::snprintf(text, sizeof text, "%u", data[index]);
        break;
    case KEL__FLOATTYPE: {
        float value = reinterpret_cast<const float *>(data)[index];
        if (value == -FLT_MAX) return "undef";
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
        break;
    }
    case KEL__DOUBLETYPE: {
        double value = reinterpret_cast<const double *>(data)[index];
        if (value == -DBL_MAX) return "undef";
        std::snprintf(text, sizeof text, "%.15g", value);
        break;
    }
    case KEL__STRINGTYPE: {
        std::size_t width = static_cast<std::size_t>(column.lenc);
        return trimmed(std::string(reinterpret_cast<const char *>(data) + index * width, width));
    }
    }
    return text;
}

// One cell: its element, or its elements in brackets.
std::string cell(const Column &column, long row) {
    if (column.data.empty()) return "";
    std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(column.length);
    if (column.length == 1) return element(column, first);
    std::string text = "[";
    for (int k = 0; k < column.length; ++k)
        text.append(k == 0 ? "" : " ").append(element(column, first + static_cast<std::size_t>(k)));
    return text + "]";
}

void printRow(const std::vector<std::string> &cells, const std::vector<std::size_t> &widths) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string text = cells[i];
        text.resize(std::max(widths[i], text.size()), ' ');
        line += (i == 0 ? "" : "  ") + text;
    }
    std::printf("%s\n", trimmed(line).c_str());
}

void printTable(const std::vector<std::vector<std::string>> &rows) {
    std::vector<std::size_t> widths;
    for (const auto &row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto &row : rows)
        printRow(row, widths);
}

std::vector<Column> columnsOf(int table, int *status) {
    std::vector<Column> columns(static_cast<std::size_t>(kelGetI(table, "NColumn", status)));
    for (std::size_t i = 0; i < columns.size() && *status == 0; ++i) {
        Column &column = columns[i];
        char name[201];
        kelColumnName(table, static_cast<int>(i) + 1, name, status);
        column.name = trimmed(name);
        std::string quoted = "(" + column.name + ")";
        column.type = kelGetI(table, ("ColumnType" + quoted).c_str(), status);
        column.length = kelGetI(table, ("ColumnLength" + quoted).c_str(), status);
        column.lenc = kelGetI(table, ("ColumnLenC" + quoted).c_str(), status);
        char unit[72];
        kelColumnUnit(table, column.name.c_str(), unit, sizeof unit, status);
        column.unit = trimmed(unit);
        column.data.resize(kelColumnSize(table, column.name.c_str(), status));
        std::size_t nelem = 0;
        kelGetColumnData(table, column.name.c_str(), -FLT_MAX, -DBL_MAX, column.data.size(),
                         column.data.data(), &nelem, status);
    }
    return columns;
}

void listTable(int table, const std::string &extnam, long extver, long shown, int *status) {
    long nrow = kelGetI(table, "NRow", status);
    std::vector<Column> columns = columnsOf(table, status);
    if (*status != 0) return;
    std::printf("%s (version %ld): %zu columns, %ld rows\n\n", extnam.c_str(), extver,
                columns.size(), nrow);
    std::vector<std::vector<std::string>> listing = {{"column", "type", "cell", "unit"}};
    for (const Column &column : columns)
        listing.push_back({column.name, typeName(column.type), cellLength(column), column.unit});
    printTable(listing);
    if (columns.empty()) return;

    long rows = shown == ALL_ROWS ? nrow : std::min(shown, nrow);
    std::printf("\n");
    std::vector<std::vector<std::string>> values(1, {"row"});
    for (const Column &column : columns)
        values[0].push_back(column.name);
    for (long row = 0; row < rows; ++row) {
        values.push_back({std::to_string(row + 1)});
        for (const Column &column : columns)
            values.back().push_back(cell(column, row));
    }
    printTable(values);
    if (rows < nrow) std::printf("(%ld of %ld rows shown)\n", rows, nrow);
}

int run(const char *path, const std::string &extnam, long extver, long shown) {
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    KelFitsTable *table = nullptr;
    fyrOpen(path, "READ", &file, &blockf, &status);
    fyrBt2ft(file, extnam.c_str(), static_cast<int>(extver), 1, &table, &status);
    int id = kelP2I(table, &status);
    if (id != 0) listTable(id, extnam, extver, shown, &status);
    bool missing = status == 0 && table == nullptr;
    kelAnnul(id, &status);
    fyrClose(&file, &status);
    if (status != 0) {
        flushErrors(&status);
        return UNREADABLE;
    }
    if (missing) {
        std::fprintf(stderr, "fyrtab: %s has no binary-table extension %s of version %ld.\n", path,
                     extnam.c_str(), extver);
        return UNREADABLE;
    }
    return LISTED;
}

} // namespace

int main(int argc, char **argv) {
    static const option OPTIONS[] = {{"rows", required_argument, nullptr, 'n'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    long shown = 10;
    // getopt_long names a wrong option itself; the usage follows it.
    for (int option; (option = getopt_long(argc, argv, "n:hV", OPTIONS, nullptr)) != -1;) {
        switch (option) {
        case 'n':
            if (std::string(optarg) == "all") {
                shown = ALL_ROWS;
            } else if (!readNumber(optarg, 0, LONG_MAX, &shown)) {
                std::fprintf(stderr,
                             "fyrtab: --rows takes a number of rows or \"all\", not "
                             "\"%s\".\n",
                             optarg);
                return badUsage();
            }
            break;
        case 'h':
            std::printf("%s\n%s", USAGE, HELP);
            return LISTED;
        case 'V':
            std::printf("fyrtab (fyr) %s\n", fyrVersion());
            return LISTED;
        default:
            return badUsage();
        }
    }
    int operands = argc - optind;
    if (operands < 2 || operands > 3) return badUsage();
    long extver = 1;
    if (operands == 3 && !readNumber(argv[optind + 2], INT_MIN, INT_MAX, &extver)) {
        std::fprintf(stderr, "fyrtab: EXTVER must be an integer, not \"%s\".\n", argv[optind + 2]);
        return badUsage();
    }
    return run(argv[optind], argv[optind + 1], extver, shown);
}
