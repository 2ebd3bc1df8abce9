// fyrtab: lists a binary table of a FITS file.
//
//   fyrtab [-c COLUMNS] [--rows N|all|A:B | --tail N] [--format text|csv|json]
//          FILE [EXTNAME [EXTVER]]
//   fyrtab --help | --version
//
// Lists the binary-table extension whose EXTNAME is EXTNAME and whose
// EXTVER is EXTVER (1 when not given), or without EXTNAME the HDU that FILE
// names ("obs.fits[2]", CFITSIO's extended syntax): its columns (name,
// type, cell length, unit) and then its first rows (10, or N, or all, or
// a range, or the last N), aligned for a terminal, or as CSV or JSON; with
// -c only the columns named, in that order. Rows keep their numbers in the
// file. A name without an extension gets ".fit". The values are those the
// library's table reader gives, read a block of the chosen rows at a time
// by the table's HDU number (row_block.h), so that a listing of a few rows
// reads only those and a listing of all of them prints as it reads, in
// bounded memory; an integer equal to its column's TNULLn is undefined. Columns of
// a type a table does not hold are named in the column list and left out
// of the rows.
//
// Exit status: 0 when the table was listed; 1 when the file cannot be read
// (the reports go to standard error), has no such table or column or ends
// before the table's last row (a message says so), or the listing could
// not be written to standard output; 2 for a
// wrong command line (the usage goes to standard error).
#include "command_line.h"
#include "named_file.h"
#include "progress.h"
#include "row_block.h"
#include "standard_output.h"
#include "table_listing.h"
#include "table_selection.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include <getopt.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using tools::ColumnEntry;
using tools::Format;

constexpr int LISTED = 0;
constexpr int UNREADABLE = 1;
constexpr int BAD_USAGE = 2;
constexpr char TOOL[] = "fyrtab";

// A block holds about this many bytes of rows (one row at least) and this
// many cells, which bounds the memory of a listing of any length.
constexpr long long BLOCK_BYTES = 1 << 20;
constexpr long long BLOCK_CELLS = 1 << 14;

const char USAGE[] = "usage: fyrtab [-c COLUMNS] [--rows N|all|A:B | --tail N] "
                     "[--format text|csv|json] FILE [EXTNAME [EXTVER]]\n";
const char HELP[] =
    "Lists the columns (name, type, cell length, unit) and the first rows of the\n"
    "binary-table extension of FILE whose EXTNAME is EXTNAME and whose EXTVER is\n"
    "EXTVER (1 when not given), or without EXTNAME of the HDU that FILE names\n"
    "(FILE[2] is HDU 3 by CFITSIO's extended syntax). A FILE without an extension\n"
    "gets \".fit\" unless only the name itself is a file.\n"
    "\n"
    "  -c, --columns COLUMNS  list only these columns, in this order: names (any case)\n"
    "                         or numbers from 1, by commas; repeatable\n"
    "  -n, --rows N|all|A:B   list the first N rows (10 by default), all of them, or\n"
    "                         rows A to B (A: to the last, :B from the first)\n"
    "      --head N           list the first N rows\n"
    "  -t, --tail N           list the last N rows\n"
    "  -f, --format FORMAT    text (aligned, the default), csv or json; rows keep\n"
    "                         their numbers in the file\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Examples:\n"
    "  fyrtab obs.fits EVENTS              the first 10 rows of EVENTS, version 1\n"
    "  fyrtab --rows all 'obs.fits[2]'     every row of HDU 3\n"
    "  fyrtab -c TIME,3 --rows 100:120 obs.fits EVENTS\n"
    "                                      rows 100 to 120 of TIME and column 3\n"
    "  fyrtab --format csv obs.fits EVENTS 2 > events.csv\n";

int badUsage() {
    std::fputs(USAGE, stderr);
    return BAD_USAGE;
}

struct Request {
    const char *path = nullptr;
    std::optional<std::string> extname; // none: the HDU that the path names
    long extver = 1;
    tools::RowChoice rows;
    std::vector<std::string> columns; // empty: all
    Format format = Format::Text;
};

// ---- finding the table ----

std::string keywordText(fitsfile *file, const char *keyword) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    fits_write_errmark();
    fits_read_key_str(file, keyword, value, nullptr, &fstat);
    fits_clear_errmark();
    return fstat == 0 ? value : "";
}

// "EVENTS (version 2)" for a table found by name, "HDU 3 of obs.fits
// (EVENTS)" for one named by its HDU.
std::string titleOf(fitsfile *file, const Request &request, int hdu) {
    if (request.extname)
        return *request.extname + " (version " + std::to_string(request.extver) + ")";
    std::string title = "HDU " + std::to_string(hdu) + " of " + request.path;
    std::string extname = keywordText(file, "EXTNAME");
    return extname.empty() ? title : title + " (" + extname + ")";
}

// Makes the wanted table the current HDU; false after a report or a
// message that it is not there.
bool findTable(fitsfile *file, const Request &request, int *status) {
    int fstat = 0;
    int hdutype = 0;
    if (request.extname) {
        fyrMoveToNamedHdu(file, BINARY_TBL, request.extname->c_str(),
                          static_cast<int>(request.extver), &fstat);
        if (fstat == BAD_HDU_NUM) {
            fits_clear_errmsg();
            fstat = fyrUnreadableHdu(file);
            if (fstat == 0) {
                std::fprintf(stderr, "%s: %s has no binary-table extension %s of version %ld.\n",
                             TOOL, request.path, request.extname->c_str(), request.extver);
                return false;
            }
        }
    } else {
        fits_get_hdu_type(file, &hdutype, &fstat);
        if (fstat == 0 && hdutype != BINARY_TBL) {
            int hdu = 0;
            int compressed = fits_is_compressed_image(file, &fstat);
            std::fprintf(stderr, "%s: HDU %d of %s is %s.\n", TOOL, fits_get_hdu_num(file, &hdu),
                         request.path,
                         compressed != 0 ? "a tile-compressed image (stored as a binary table), "
                                           "not a table"
                                         : "not a binary table");
            return false;
        }
    }
    if (fstat != 0) fyrFioer(fstat, " ", " ", "Failed to find the binary table.", status);
    return fstat == 0;
}

// ---- listing it ----

const char *unheldTypeName(int typecode) {
    if (typecode < 0) return "variable-length (not listed)";
    switch (typecode) {
    case TLOGICAL:
        return "logical (not listed)";
    case TBIT:
        return "bits (not listed)";
    case TLONGLONG:
        return "int64 (not listed)";
    case TCOMPLEX:
        return "complex (not listed)";
    case TDBLCOMPLEX:
        return "double complex (not listed)";
    }
    return "other (not listed)";
}

ColumnEntry unheldEntry(fitsfile *file, int icol) {
    int fstat = 0;
    int typecode = 0;
    LONGLONG repeat = 0;
    fits_write_errmark();
    fits_get_coltypell(file, icol, &typecode, &repeat, nullptr, &fstat);
    fits_clear_errmark();
    std::string number = std::to_string(icol);
    return {keywordText(file, ("TTYPE" + number).c_str()), unheldTypeName(typecode),
            std::to_string(repeat), keywordText(file, ("TUNIT" + number).c_str()), false};
}

bool isIn(const std::vector<int> &numbers, int icol) {
    return std::find(numbers.begin(), numbers.end(), icol) != numbers.end();
}

// The chosen columns of a block in the chosen order, each integer one
// with its elements equal to TNULLn marked.
std::vector<tools::Column> shownColumns(fitsfile *file, std::vector<tools::Column> block,
                                        const std::vector<int> &chosen,
                                        const std::vector<int> &read, long long first,
                                        long long count) {
    std::vector<tools::Column> shown;
    for (int icol : chosen) {
        auto at = std::find(read.begin(), read.end(), icol);
        if (at == read.end()) continue;
        auto index = static_cast<std::size_t>(at - read.begin());
        if (index >= block.size()) continue;
        shown.push_back(block[index]);
        shown.back().undefined = tools::undefinedIntegers(file, icol, first, count);
    }
    return shown;
}

// The entries of the chosen columns in the chosen order: the held ones as
// a block holds them, the others from the header.
std::vector<ColumnEntry> columnList(fitsfile *file, const std::vector<tools::Column> &shown,
                                    const std::vector<int> &chosen, const std::vector<int> &read) {
    std::vector<ColumnEntry> entries;
    auto next = shown.begin();
    for (int icol : chosen) {
        if (!isIn(read, icol)) {
            entries.push_back(unheldEntry(file, icol));
        } else if (next != shown.end()) {
            entries.push_back(tools::entryOf(*next++));
        }
    }
    return entries;
}

long long rowsPerBlock(fitsfile *file, std::size_t columns) {
    LONGLONG rowBytes = 0;
    int fstat = 0;
    fits_read_key_lnglng(file, "NAXIS1", &rowBytes, nullptr, &fstat);
    long long byBytes = BLOCK_BYTES / std::max<long long>(rowBytes, 1);
    long long byCells = BLOCK_CELLS / std::max<long long>(static_cast<long long>(columns), 1);
    return std::max<long long>(1, std::min(byBytes, byCells));
}

// The chosen columns of one block, read and given back.
std::vector<tools::Column> shownBlock(fitsfile *file, const std::vector<int> &chosen,
                                      const tools::BlockColumns &columns, long long first,
                                      long long count, int *status) {
    std::vector<tools::Column> block = tools::readBlock(file, columns, first, count, status);
    if (*status != 0) return {};
    return shownColumns(file, std::move(block), chosen, columns.read, first, count);
}

// Whether the file ends before the last of the table's `nrow` rows, with a
// message saying so. CFITSIO holds a compressed file or standard input
// whole in memory, so its size is known before any row is read there too;
// a listing of the first rows would otherwise pass for the whole table.
bool cutShort(fitsfile *file, const Request &request, int hdu, LONGLONG nrow) {
    LONGLONG dataStart = 0;
    LONGLONG rowBytes = 0;
    int fstat = 0;
    fits_get_hduaddrll(file, nullptr, &dataStart, nullptr, &fstat);
    fits_read_key_lnglng(file, "NAXIS1", &rowBytes, nullptr, &fstat);
    LONGLONG held = fyrFileSize(file) - dataStart;
    if (fstat != 0 || rowBytes <= 0 || held >= rowBytes * nrow) return false;
    std::fprintf(stderr, "%s: %s is cut short: its data end inside row %lld of the %lld of %s.\n",
                 TOOL, request.path,
                 static_cast<long long>(std::max<LONGLONG>(held, 0) / rowBytes + 1),
                 static_cast<long long>(nrow), titleOf(file, request, hdu).c_str());
    return true;
}

// Lists the table that is current; false when a chosen column is not
// there (a message says so) or after reports.
bool listTable(fitsfile *file, const Request &request, int *status) {
    int hdu = 0;
    fits_get_hdu_num(file, &hdu);
    LONGLONG nrow = 0;
    int fstat = 0;
    fits_get_num_rowsll(file, &nrow, &fstat);
    if (cutShort(file, request, hdu, nrow)) return false;
    std::vector<int> chosen;
    if (!tools::chosenColumns(file, request.columns, TOOL, request.path, &chosen)) return false;
    long long first = 1;
    long long last = 0;
    tools::chosenRows(request.rows, nrow, &first, &last);
    long long wanted = std::max(0LL, last - first + 1);
    tools::BlockColumns columns = tools::blockColumns(file, chosen);
    long long perBlock = rowsPerBlock(file, std::max<std::size_t>(columns.read.size(), 1));

    long long count = std::min(wanted, perBlock);
    std::vector<tools::Column> shown =
        shownBlock(file, chosen, columns, wanted > 0 ? first : 1, count, status);
    if (*status != 0) return false;
    tools::TableListing listing(request.format);
    listing.begin({titleOf(file, request, hdu), request.path, hdu, nrow},
                  columnList(file, shown, chosen, columns.read));
    listing.rows(shown, first, count);
    tools::Progress progress(TOOL, wanted, "rows listed");
    for (long long row = first + count; row <= last && !shown.empty(); row += count) {
        if (tools::standardOutputFailed()) return true;
        progress.show(row - first);
        count = std::min(last - row + 1, perBlock);
        shown = shownBlock(file, chosen, columns, row, count, status);
        if (*status != 0) return false;
        listing.rows(shown, row, count);
    }
    listing.end(wanted, nrow);
    return *status == 0;
}

int run(const Request &request) {
    if (!tools::openableName(TOOL, request.path)) return UNREADABLE;
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(request.path, "READ", &file, &blockf, &status);
    bool listed =
        status == 0 && findTable(file, request, &status) && listTable(file, request, &status);
    fyrClose(&file, &status);
    if (status != 0) {
        flushErrors(&status);
        return UNREADABLE;
    }
    return listed ? LISTED : UNREADABLE;
}

} // namespace

int main(int argc, char **argv) {
    static const option OPTIONS[] = {
        {"rows", required_argument, nullptr, 'n'},   {"head", required_argument, nullptr, 'H'},
        {"tail", required_argument, nullptr, 't'},   {"columns", required_argument, nullptr, 'c'},
        {"format", required_argument, nullptr, 'f'}, {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0}};
    Request request;
    // getopt_long names a wrong option itself; the usage follows it.
    for (int option; (option = getopt_long(argc, argv, "n:t:c:f:hV", OPTIONS, nullptr)) != -1;) {
        switch (option) {
        case 'n':
            if (!tools::readRowChoice(optarg, &request.rows)) {
                std::fprintf(stderr,
                             "fyrtab: --rows takes a number of rows, \"all\" or a range A:B of "
                             "row numbers from 1, not \"%s\".\n",
                             optarg);
                return badUsage();
            }
            break;
        case 'H':
        case 't': {
            long count = 0;
            if (!tools::readWholeNumber(optarg, 0, LONG_MAX, &count)) {
                std::fprintf(stderr, "fyrtab: --%s takes a number of rows, not \"%s\".\n",
                             option == 't' ? "tail" : "head", optarg);
                return badUsage();
            }
            request.rows = {option == 't' ? tools::RowChoice::Kind::Last
                                          : tools::RowChoice::Kind::First,
                            count};
            break;
        }
        case 'c':
            if (!tools::readColumnChoice(optarg, &request.columns)) {
                std::fprintf(stderr,
                             "fyrtab: -c takes column names or numbers by commas, not \"%s\".\n",
                             optarg);
                return badUsage();
            }
            break;
        case 'f':
            if (!tools::readFormatOption(TOOL, optarg, &request.format)) return badUsage();
            break;
        case 'h':
            std::printf("%s\n%s", USAGE, HELP);
            return tools::finishStandardOutput(TOOL) ? LISTED : UNREADABLE;
        case 'V':
            std::printf("fyrtab (fyr) %s\n", fyrVersion());
            return tools::finishStandardOutput(TOOL) ? LISTED : UNREADABLE;
        default:
            return badUsage();
        }
    }
    int operands = argc - optind;
    if (operands < 1 || operands > 3) return badUsage();
    request.path = argv[optind];
    if (operands >= 2) request.extname = argv[optind + 1];
    if (operands == 3 &&
        !tools::readWholeNumber(argv[optind + 2], INT_MIN, INT_MAX, &request.extver)) {
        std::fprintf(stderr, "fyrtab: EXTVER must be an integer, not \"%s\".\n", argv[optind + 2]);
        return badUsage();
    }
    if (!tools::standardOutputIsOpen(TOOL)) return UNREADABLE;
    int listed = run(request);
    return tools::finishStandardOutput(TOOL) ? listed : UNREADABLE;
}
