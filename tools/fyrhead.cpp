// fyrhead: lists the FITS headers of files.
//
//   fyrhead [--all | -e HDU ...] [-k KEY ... | --summary] [--image-header]
//           [--format text|csv|json] [FILE ... | IN=FILE]
//   fyrhead --help | --version
//
// Shows the header of the HDU that each FILE names (CFITSIO's extended
// syntax chooses it: "m31.fits[2]"; the primary HDU otherwise), of every
// HDU with --all, or of the HDUs that -e chooses by number or name. A name
// without an extension gets ".fit". Each file's listing opens with a line
// that names it. The whole headers are listed by fyrShowHeader; with -k
// only the cards of those keywords, and with --format csv or json one
// record a card (header_cards.h). --summary lists a line an HDU instead
// (every HDU, or those -e chooses; hdu_summary.h). A tile-compressed
// image is said to be one; with --image-header its cards are those of the
// image header CFITSIO presents, listed as -k lists cards.
//
// The files are those the command line names, as FILE words or as the
// parameter IN (IN=FILE; a later IN word wins). Without either, the user
// is asked for IN by the parameter service, and asked again when the file
// cannot be opened. A file named on the command line is never asked for
// again: when it cannot be opened the reports go to standard error and
// fyrhead goes on with the next one.
//
// Exit status: 0 when every file was listed; 1 when any file could not be
// read (after listing the others; the reports go to standard error), when
// with --all a file holds more than the HDUs listed (fyrShowHeader reports
// it as damaged), or when the listing could not be written to standard
// output; 2 for a wrong command line (the usage goes to standard error).
// --help shows the usage on standard output and exits 0.
#include "command_line.h"
#include "hdu_choice.h"
#include "hdu_summary.h"
#include "header_cards.h"
#include "named_file.h"
#include "progress.h"
#include "standard_output.h"

#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/params.h>
#include <fyrenv/string_helpers.h>

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tools::Format;

constexpr int LISTED = 0;
constexpr int UNREADABLE = 1;
constexpr int BAD_USAGE = 2;
constexpr char TOOL[] = "fyrhead";

const char USAGE[] =
    "usage: fyrhead [--all | -e HDU ...] [-k KEY ... | --summary] [--image-header] "
    "[--format FORMAT] [FILE ... | IN=FILE]\n";
const char HELP[] =
    "Lists the FITS header of the HDU that each FILE names (FILE[2] chooses HDU 3 by\n"
    "CFITSIO's extended syntax; the primary HDU otherwise). A FILE without an\n"
    "extension gets \".fit\" unless only the name itself is a file. Without a FILE or IN=FILE, "
    "fyrhead asks for the\n"
    "parameter IN (answer :null or :abort to give up, ? for help).\n"
    "\n"
    "  -a, --all              list the headers of every HDU of the file\n"
    "  -e, --hdu HDU          list HDU number HDU (1 is the primary HDU) or the HDU\n"
    "                         of EXTNAME HDU (NAME,VERSION for one EXTVER); repeatable\n"
    "  -k, --keyword KEY      list only the cards of keyword KEY (wildcards * ? #,\n"
    "                         any case); repeatable\n"
    "  -s, --summary          list one line an HDU (number, EXTNAME, EXTVER, type,\n"
    "                         dimensions, BITPIX or column formats); every HDU\n"
    "                         unless -e chooses\n"
    "  -i, --image-header     list a tile-compressed image's header as CFITSIO presents\n"
    "                         it (the image's), not the binary table's that holds it\n"
    "  -f, --format FORMAT    text (the default), csv or json: one record a card with\n"
    "                         file, hdu, keyword, value and comment (typed), or an\n"
    "                         HDU with --summary\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Examples:\n"
    "  fyrhead a.fits b.fits               the primary header of each file\n"
    "  fyrhead --all obs.fits              every header of obs.fits\n"
    "  fyrhead -e EVENTS obs.fits          the header of the HDU named EVENTS\n"
    "  fyrhead -k 'NAXIS*' -k OBJECT *.fits  only those keywords, from every file\n"
    "  fyrhead --all --format csv obs.fits > cards.csv\n"
    "  fyrhead --summary *.fits            a line for each HDU of each file\n";

int badUsage() {
    std::fputs(USAGE, stderr);
    return BAD_USAGE;
}

const char PARAMETER[] = "IN";

struct Request {
    bool all = false;
    bool summary = false;
    bool imageHeaders = false;
    std::vector<tools::HduChoice> hdus;
    std::vector<std::string> keywords;
    Format format = Format::Text;
    std::vector<std::string> files; // empty: asked for through IN
};

// Whether a NAME=value word names IN (in any case, as the service reads it).
bool namesIn(const char *word) {
    std::string name(word, std::strchr(word, '=') - word);
    toUpper(name.data(), static_cast<int>(name.size()));
    return name == PARAMETER;
}

// The value of IN that the command line gives (the later word wins, as the
// parameter service takes it); false after its reports.
bool parameterFile(int argc, char **argv, std::string *file) {
    int status = 0;
    declareParameter(PARAMETER, "FITS file to list", nullptr, &status);
    setParameterArguments(argc, argv, &status);
    char value[FYR__MXPTH];
    getParameterString(PARAMETER, value, sizeof value, &status);
    if (status != 0) {
        flushErrors(&status);
        return false;
    }
    *file = std::string(value, static_cast<std::size_t>(usedLength(value, sizeof value)));
    return true;
}

enum class Operands { Files, Parameter, Wrong };

// The files the words after the options name, as FILE words or as IN=FILE;
// Wrong (with a message for another parameter) when both kinds are given.
Operands readOperands(int argc, char **argv, int first) {
    bool parameter = false;
    bool files = false;
    for (int i = first; i < argc; ++i) {
        const char *word = argv[i];
        if (isParameterWord(word) == 0) {
            files = true;
        } else if (namesIn(word)) {
            parameter = true;
        } else {
            std::fprintf(stderr, "fyrhead: it has no parameter %.*s\n",
                         static_cast<int>(std::strchr(word, '=') - word), word);
            return Operands::Wrong;
        }
    }
    if (parameter && files) return Operands::Wrong;
    return parameter ? Operands::Parameter : Operands::Files;
}

// ---- listing ----

// The HDUs the request lists, each made current in turn for `list`; with
// --all, a damaged HDU past the last one CFITSIO counts fails the file as
// fyrShowHeader fails it.
template <typename List>
void eachChosenHdu(fitsfile *file, const Request &request, List list, int *status) {
    if (!request.hdus.empty()) {
        for (const tools::HduChoice &choice : request.hdus)
            if (tools::moveToChosenHdu(file, choice, status)) list(status);
        return;
    }
    if (!request.all) {
        list(status);
        return;
    }
    int hdus = fyrHduCount(file);
    tools::Progress progress(TOOL, hdus, "HDUs listed");
    for (int hdu = 1; hdu <= hdus && *status == 0; ++hdu) {
        progress.show(hdu - 1);
        int hdutype = 0;
        int fstat = 0;
        fyrMoveToHdu(file, hdu, &hdutype, &fstat);
        if (fstat != 0) fyrFioer(fstat, " ", " ", "Failed to display HDU headers.", status);
        list(status);
    }
    int fstat = *status == 0 ? fyrUnreadableHdu(file) : 0;
    if (fstat != 0) fyrFioer(fstat, " ", " ", "Failed to display HDU headers.", status);
}

// After fyrShowHeader's listing, which names a tile-compressed image an
// image HDU and lists the binary table's cards that the file holds: a line
// for each such HDU listed that says what it is.
void noteCompressedImages(fitsfile *file, const Request &request, int *status) {
    if (*status != 0) return;
    eachChosenHdu(
        file, request,
        [&](int *) {
            if (!tools::isCompressedImage(file)) return;
            int hdu = 0;
            fits_get_hdu_num(file, &hdu);
            std::printf("(HDU %d is a tile-compressed image stored as a binary table; "
                        "--image-header lists its image header.)\n",
                        hdu);
        },
        status);
}

// What a file's listing writes to: the cards, the summary, or (neither)
// fyrShowHeader.
struct Listing {
    tools::CardListing *cards = nullptr;
    tools::HduSummary *summary = nullptr;
};

void listHeaders(fitsfile *file, const Request &request, const Listing &listing, int *status) {
    if (*status != 0) return;
    tools::CardListing *cards = listing.cards;
    if (listing.summary != nullptr) {
        Request every = request;
        every.all = true;
        eachChosenHdu(
            file, every, [&](int *) { listing.summary->addCurrentHdu(file); }, status);
        listing.summary->endFile();
    } else if (cards != nullptr) {
        eachChosenHdu(
            file, request, [&](int *lstatus) { cards->listCurrentHdu(file, lstatus); }, status);
    } else if (request.hdus.empty()) {
        fyrShowHeader(file, request.all ? 1 : 0, status);
        noteCompressedImages(file, request, status);
    } else {
        eachChosenHdu(
            file, request, [&](int *lstatus) { fyrShowHeader(file, 0, lstatus); }, status);
        noteCompressedImages(file, request, status);
    }
}

// Opens the file `name`, or the one the user names for IN when `name` is
// null, and lists it; false after its reports.
bool listFile(const char *name, const Request &request, const Listing &listing) {
    if (name != nullptr && !tools::openableName(TOOL, name)) return false;
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    if (name != nullptr) {
        fyrOpen(name, "READ", &file, &blockf, &status);
    } else {
        declareParameter(PARAMETER, "FITS file to list", nullptr, &status);
        fyrAssoc(PARAMETER, "READ", &file, &blockf, &status);
    }
    listHeaders(file, request, listing, &status);
    fyrClose(&file, &status);
    if (status == 0) return true;
    flushErrors(&status);
    return false;
}

int listFiles(const Request &request) {
    std::unique_ptr<tools::CardListing> cards;
    std::unique_ptr<tools::HduSummary> summary;
    if (request.summary) {
        summary = std::make_unique<tools::HduSummary>(request.format);
    } else if (!request.keywords.empty() || request.format != Format::Text ||
               request.imageHeaders) {
        cards = std::make_unique<tools::CardListing>(request.format, request.keywords,
                                                     request.imageHeaders);
    }
    Listing listing{cards.get(), summary.get()};
    if (request.files.empty()) return listFile(nullptr, request, listing) ? LISTED : UNREADABLE;
    bool failed = false;
    tools::Progress progress(TOOL, static_cast<long long>(request.files.size()), "files listed");
    for (std::size_t i = 0; i < request.files.size() && !tools::standardOutputFailed(); ++i) {
        progress.show(static_cast<long long>(i));
        if (!listFile(request.files[i].c_str(), request, listing)) failed = true;
    }
    return failed ? UNREADABLE : LISTED;
}

} // namespace

int main(int argc, char **argv) {
    static const option OPTIONS[] = {{"all", no_argument, nullptr, 'a'},
                                     {"hdu", required_argument, nullptr, 'e'},
                                     {"keyword", required_argument, nullptr, 'k'},
                                     {"format", required_argument, nullptr, 'f'},
                                     {"summary", no_argument, nullptr, 's'},
                                     {"image-header", no_argument, nullptr, 'i'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    Request request;
    // getopt_long names a wrong option itself; the usage follows it.
    for (int option; (option = getopt_long(argc, argv, "ae:k:f:sihV", OPTIONS, nullptr)) != -1;) {
        switch (option) {
        case 'a':
            request.all = true;
            break;
        case 'e': {
            tools::HduChoice choice;
            if (!tools::readHduChoice(optarg, &choice)) {
                std::fprintf(stderr,
                             "fyrhead: --hdu takes an HDU number from 1 or an EXTNAME, not "
                             "\"%s\".\n",
                             optarg);
                return badUsage();
            }
            request.hdus.push_back(choice);
            break;
        }
        case 'k':
            request.keywords.emplace_back(optarg);
            break;
        case 's':
            request.summary = true;
            break;
        case 'i':
            request.imageHeaders = true;
            break;
        case 'f':
            if (!tools::readFormatOption(TOOL, optarg, &request.format)) return badUsage();
            break;
        case 'h':
            std::printf("%s\n%s", USAGE, HELP);
            return tools::finishStandardOutput(TOOL) ? LISTED : UNREADABLE;
        case 'V':
            std::printf("fyrhead (fyr) %s\n", fyrVersion());
            return tools::finishStandardOutput(TOOL) ? LISTED : UNREADABLE;
        default:
            return badUsage();
        }
    }
    if (request.all && !request.hdus.empty()) {
        std::fprintf(stderr, "fyrhead: --all and --hdu choose HDUs both; give one of them.\n");
        return badUsage();
    }
    if (request.summary && !request.keywords.empty()) {
        std::fprintf(stderr, "fyrhead: --summary lists no cards; give it or --keyword.\n");
        return badUsage();
    }
    Operands operands = readOperands(argc, argv, optind);
    if (operands == Operands::Wrong) return badUsage();
    if (!tools::standardOutputIsOpen(TOOL)) return UNREADABLE;
    if (operands == Operands::Parameter) {
        std::string file;
        if (!parameterFile(argc, argv, &file)) return UNREADABLE;
        request.files.push_back(file);
    } else {
        request.files.assign(argv + optind, argv + argc);
    }
    int listed = listFiles(request);
    return tools::finishStandardOutput(TOOL) ? listed : UNREADABLE;
}
