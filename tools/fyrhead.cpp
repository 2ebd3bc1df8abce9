// fyrhead: lists the FITS headers of a file.
//
//   fyrhead [--all] [FILE | IN=FILE]
//   fyrhead --help | --version
//
// Shows the header of the HDU that FILE names (CFITSIO's extended syntax
// chooses it: "m31.fits[2]"; the primary HDU otherwise), or of every HDU
// with --all. A name without an extension gets ".fit". The file is the
// value of the parameter IN, obtained by the parameter service: FILE, or
// IN=FILE, on the command line gives it; without either, or when the file
// cannot be opened, the user is asked for IN (on a terminal only; other
// standard input is never read). Exit status: 0 on success, 1
// when no file could be read (the reports go to standard error), 2 for a
// wrong command line (the usage goes to standard error). --help shows the
// usage on standard output and exits 0. With --all, a file that holds more
// than the HDUs listed (one that CFITSIO cannot read ends its count of
// HDUs) is reported as damaged by fyrShowHeader, with exit status 1.
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/params.h>
#include <fyrenv/string_helpers.h>

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int LISTED = 0;
constexpr int UNREADABLE = 1;
constexpr int BAD_USAGE = 2;

const char USAGE[] = "usage: fyrhead [--all] [FILE | IN=FILE]\n";
const char HELP[] = "Lists the FITS header of the HDU that FILE names (FILE[2] chooses HDU 3 by\n"
                    "CFITSIO's extended syntax; the primary HDU otherwise). A FILE without an\n"
                    "extension gets \".fit\". FILE is the parameter IN: without it, or when\n"
                    "the file cannot be opened, fyrhead asks for IN (answer :null or :abort\n"
                    "to give up, ? for help).\n"
                    "\n"
                    "  -a, --all      list the headers of every HDU of the file\n"
                    "  -h, --help     show this help and exit\n"
                    "  -V, --version  show the version and exit\n";

int badUsage() {
    std::fputs(USAGE, stderr);
    return BAD_USAGE;
}

const char PARAMETER[] = "IN";

// Whether a NAME=value word names IN (in any case, as the service reads it).
bool namesIn(const char *word) {
    std::string name(word, std::strchr(word, '=') - word);
    toUpper(name.data(), static_cast<int>(name.size()));
    return name == PARAMETER;
}

// Hands the parameter service the file that the command line names after
// its options, as FILE or as IN=FILE; false (reported) for more than one
// word or another parameter.
bool takeFile(int argc, char **argv, int first) {
    if (argc - first > 1) return false;
    const char *word = first < argc ? argv[first] : nullptr;
    if (word != nullptr && isParameterWord(word) != 0 && !namesIn(word)) {
        std::fprintf(stderr, "fyrhead: it has no parameter %.*s\n",
                     static_cast<int>(std::strchr(word, '=') - word), word);
        return false;
    }
    int status = 0;
    declareParameter(PARAMETER, "FITS file to list", nullptr, &status);
    setParameterArguments(argc, argv, &status);
    if (word != nullptr && isParameterWord(word) == 0) setParameter(PARAMETER, word, &status);
    return status == 0;
}

int listHeaders(int all) {
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrAssoc(PARAMETER, "READ", &file, &blockf, &status);
    fyrShowHeader(file, all, &status);
    fyrClose(&file, &status);
    if (status == 0) return LISTED;
    flushErrors(&status);
    return UNREADABLE;
}

} // namespace

int main(int argc, char **argv) {
    static const option OPTIONS[] = {{"all", no_argument, nullptr, 'a'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    int all = 0;
    // getopt_long names a wrong option itself; the usage follows it.
    for (int option; (option = getopt_long(argc, argv, "ahV", OPTIONS, nullptr)) != -1;) {
        switch (option) {
        case 'a':
            all = 1;
            break;
        case 'h':
            std::printf("%s\n%s", USAGE, HELP);
            return LISTED;
        case 'V':
            std::printf("fyrhead (fyr) %s\n", fyrVersion());
            return LISTED;
        default:
            return badUsage();
        }
    }
    if (!takeFile(argc, argv, optind)) return badUsage();
    return listHeaders(all);
}
