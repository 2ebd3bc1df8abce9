// fyrdiff: compares two FITS files.
//
//   fyrdiff [-k KEY ...] [--ignore-comments] [--rtol R] [--atol A]
//           [--shown N] [--quiet] FILE_A FILE_B
//   fyrdiff --help | --version
//
// Compares the files HDU by HDU (file_difference.h): headers card by card,
// images element by element, tables column by column, numbers within the
// tolerances; prints each difference under a line naming its HDU, then
// "The files differ." or "No differences found.". Names are completed
// and opened as the library's open does.
//
// Exit status: 0 when the files match; 1 when they differ; 2 for a wrong
// command line (the usage goes to standard error) or a file that cannot be
// read (the reports go to standard error).
#include "command_line.h"
#include "file_difference.h"
#include "named_file.h"
#include "standard_output.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int SAME = 0;
constexpr int DIFFERENT = 1;
constexpr int TROUBLE = 2;
constexpr char TOOL[] = "fyrdiff";

const char USAGE[] = "usage: fyrdiff [-k KEY ...] [--ignore-comments] [--rtol R] [--atol A] "
                     "[--shown N] [--quiet] FILE_A FILE_B\n";
const char HELP[] =
    "Compares two FITS files HDU by HDU: the number of HDUs, each header card by\n"
    "card, each image element by element and each table column by column, and\n"
    "prints the differences. Two numbers match when |a - b| <= ATOL + RTOL * |b|.\n"
    "A FILE without an extension gets \".fit\" unless only the name itself is a file.\n"
    "\n"
    "  -k, --ignore-keyword KEY  do not compare the cards of keyword KEY (wildcards\n"
    "                            * ? #, any case), such as DATE or CHECKSUM;\n"
    "                            repeatable\n"
    "  -c, --ignore-comments     do not compare the comments of cards\n"
    "  -r, --rtol R              relative tolerance of numbers (0 by default)\n"
    "  -a, --atol A              absolute tolerance of numbers (0 by default)\n"
    "  -n, --shown N             show at most N differences of each kind in an HDU\n"
    "                            (10 by default; their count always)\n"
    "  -q, --quiet               print nothing: the exit status tells\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n"
    "\n"
    "Exit status: 0 the files match, 1 they differ, 2 a wrong command line or a\n"
    "file that cannot be read.\n"
    "\n"
    "Examples:\n"
    "  fyrdiff old.fits new.fits\n"
    "  fyrdiff -k DATE -k CHECKSUM -k DATASUM --rtol 1e-6 run1.fits run2.fits\n";

int badUsage() {
    std::fputs(USAGE, stderr);
    return TROUBLE;
}

bool readTolerance(const char *option, const char *text, double *value) {
    char *end = nullptr;
    errno = 0;
    double number = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(number >= 0) || std::isinf(number)) {
        std::fprintf(stderr, "fyrdiff: %s takes a number from 0, not \"%s\".\n", option, text);
        return false;
    }
    *value = number;
    return true;
}

fitsfile *openFile(const char *name, int *status) {
    if (!tools::openableName(TOOL, name)) {
        *status = FYR__ERROR;
        return nullptr;
    }
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(name, "READ", &file, &blockf, status);
    return file;
}

int compare(const char *nameA, const char *nameB, const tools::Comparison &comparison, bool quiet) {
    int status = 0;
    fitsfile *a = openFile(nameA, &status);
    fitsfile *b = status == 0 ? openFile(nameB, &status) : nullptr;
    bool differ = false;
    if (status == 0) {
        // Quiet: the differences go nowhere, but are still sought.
        FILE *shown = quiet ? std::freopen("/dev/null", "w", stdout) : stdout;
        if (shown == nullptr) status = FYR__ERROR;
        differ = tools::compareFiles(a, b, nameA, nameB, comparison, &status);
    }
    int closing = 0;
    fyrClose(&b, &closing);
    fyrClose(&a, &closing);
    if (status == 0 && closing != 0) status = closing;
    if (status != 0) {
        flushErrors(&status);
        return TROUBLE;
    }
    return differ ? DIFFERENT : SAME;
}

} // namespace

int main(int argc, char **argv) {
    static const option OPTIONS[] = {{"ignore-keyword", required_argument, nullptr, 'k'},
                                     {"ignore-comments", no_argument, nullptr, 'c'},
                                     {"rtol", required_argument, nullptr, 'r'},
                                     {"atol", required_argument, nullptr, 'a'},
                                     {"shown", required_argument, nullptr, 'n'},
                                     {"quiet", no_argument, nullptr, 'q'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    tools::Comparison comparison;
    bool quiet = false;
    // getopt_long names a wrong option itself; the usage follows it.
    for (int option; (option = getopt_long(argc, argv, "k:cr:a:n:qhV", OPTIONS, nullptr)) != -1;) {
        switch (option) {
        case 'k':
            comparison.ignoredKeywords.emplace_back(optarg);
            break;
        case 'c':
            comparison.compareComments = false;
            break;
        case 'r':
            if (!readTolerance("--rtol", optarg, &comparison.relative)) return badUsage();
            break;
        case 'a':
            if (!readTolerance("--atol", optarg, &comparison.absolute)) return badUsage();
            break;
        case 'n':
            if (!tools::readWholeNumber(optarg, 0, 1000000000, &comparison.shown)) {
                std::fprintf(stderr, "fyrdiff: --shown takes a number, not \"%s\".\n", optarg);
                return badUsage();
            }
            break;
        case 'q':
            quiet = true;
            break;
        case 'h':
            std::printf("%s\n%s", USAGE, HELP);
            return tools::finishStandardOutput(TOOL) ? SAME : TROUBLE;
        case 'V':
            std::printf("fyrdiff (fyr) %s\n", fyrVersion());
            return tools::finishStandardOutput(TOOL) ? SAME : TROUBLE;
        default:
            return badUsage();
        }
    }
    if (argc - optind != 2) return badUsage();
    if (!quiet && !tools::standardOutputIsOpen(TOOL)) return TROUBLE;
    int result = compare(argv[optind], argv[optind + 1], comparison, quiet);
    if (!quiet && !tools::finishStandardOutput(TOOL)) return TROUBLE;
    return result;
}
