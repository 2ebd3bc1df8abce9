// Hand-made bad files through the readers a user runs on a file, in the
// order a user runs them: fyrOpen (and fyr_open), fyrShowHeader of every
// HDU, fyrHd2fc of each HDU, fyrBt2ft of the table and fyrClose. Each row
// of the table says what every call reports, in order, and what it gives
// back; after every row nothing is left behind: no object, memory block,
// unit or descriptor, no report pending and CFITSIO's message stack empty.
//
// The files are a primary HDU and one binary table T of three rows, a
// 32-bit column N (1, 2, 3) and a string column S ('one', 'two',
// 'three'), each row changing what it is about.
#include "live_objects.h"
#include "table_test.h"

#include <fyr.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// CFITSIO 4.2.0 refuses a negative NAXIS2 in a table's header and then
// sizes its column descriptors from a TFIELDS it never read: calloc is
// asked for whatever the stack held, often far more than there is. As in a
// real run, that request must fail (CFITSIO then reports it) instead of
// stopping the program under AddressSanitizer, whose other options stay
// as ASAN_OPTIONS sets them.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using fyrtest::pendingReports;
using fyrtest::Texts;
using hdrtest::Cards;

// In an expected list of reports: one or more of CFITSIO's own messages
// (reports named FITSIO_ERR), behind the library's first report of a
// fyr_fioer chain.
const std::string CFITSIO = "(CFITSIO's messages)";

// The pending reports as their texts, each run of CFITSIO's messages as
// CFITSIO; they are then gone.
Texts takeReports() {
    Texts texts;
    for (const fyrtest::Report &report : pendingReports())
        if (report.name != "FITSIO_ERR") {
            texts.push_back(report.text);
        } else if (texts.empty() || texts.back() != CFITSIO) {
            texts.push_back(CFITSIO);
        }
    fyrtest::discardReports();
    return texts;
}

int statusOf(const Texts &reports) {
    return reports.empty() ? 0 : FYR__ERROR;
}

const Cards PRIMARY = {"SIMPLE  =                    T", "BITPIX  =                    8",
                       "NAXIS   =                    0", "EXTEND  =                    T"};

// The table's header with `changes`: a card replaces the card of its
// keyword, or goes in before EXTNAME when there is none.
Cards tableHeader(const Cards &changes = {}) {
    Cards cards = {"XTENSION= 'BINTABLE'",
                   "BITPIX  =                    8",
                   "NAXIS   =                    2",
                   "NAXIS1  =                   12",
                   "NAXIS2  =                    3",
                   "PCOUNT  =                    0",
                   "GCOUNT  =                    1",
                   "TFIELDS =                    2",
                   "TTYPE1  = 'N       '",
                   "TFORM1  = 'J       '",
                   "TTYPE2  = 'S       '",
                   "TFORM2  = '8A      '",
                   "EXTNAME = 'T       '"};
    for (const std::string &change : changes) {
        auto same = std::find_if(cards.begin(), cards.end(), [&](const std::string &text) {
            return hdrtest::card(text).substr(0, 8) == hdrtest::card(change).substr(0, 8);
        });
        if (same != cards.end()) {
            *same = change;
        } else {
            cards.insert(cards.end() - 1, change);
        }
    }
    return cards;
}

// The three rows: N big-endian, then column 2 as `width` bytes: S's text
// cut or blank padded, or zeros.
std::string tableData(std::size_t width = 8, bool text = true) {
    std::string data;
    const char *texts[] = {"one", "two", "three"};
    for (char n = 1; n <= 3; ++n) {
        data += std::string{'\0', '\0', '\0', n};
        std::string cell = text ? texts[n - 1] : "";
        cell.resize(width, text ? ' ' : '\0');
        data += cell;
    }
    return data;
}

const std::string SOUND = R"({"N":[1,2,3],"S":["one     ","two     ","three   "]})";
const std::string X_LINE = "Failed to read a binary table from FITS extension T.";
const Texts OPEN_FAILS = {"FTOPEN: Error opening FITS file bad.fits.   Error was:", CFITSIO};
const Texts SHOW_FAILS = {"Failed to display HDU headers.   Error was:", CFITSIO};
const Texts READ_FAILS = {"Failed to read a FITS binary table.   Error was:", CFITSIO};

enum class NoEnd { none, primary, table };

struct BadFile {
    std::string what = {};
    // The file: the primary header, the table's header and its data
    // (each in whole blocks), the header left without END, and the length
    // it is cut to.
    Cards primary = PRIMARY;
    Cards table = tableHeader();
    std::string data = tableData();
    NoEnd noEnd = NoEnd::none;
    std::size_t cut = std::string::npos;
    std::string trailer = {};
    // What the calls report (status FYR__ERROR when they report anything)
    // and give: fyrOpen; fyrShowHeader, which lists the first `listed`
    // HDUs; fyrHd2fc, which copies every card of each listed HDU but those
    // `refused`, with its warning; fyrBt2ft, whose table holds `contents`
    // (as tabletest::jsonOf gives it; empty: no table).
    Texts open = {};
    int listed = 2;
    Texts show = {};
    Cards refused = {};
    Texts read = {};
    std::string contents = SOUND;

    std::string bytes() const {
        std::string bytes = fyrtest::rawHduBytes(primary, "", noEnd != NoEnd::primary) +
                            fyrtest::rawHduBytes(table, data, noEnd != NoEnd::table) + trailer;
        return bytes.substr(0, cut);
    }
    Cards cardsOf(int hdu) const { return hdu == 1 ? primary : table; }
};

// The header of T with column 2 a variable-length array of 32-bit
// integers with `descriptor` descriptors, and a heap of `pcount` bytes.
Cards variableHeader(char descriptor, long pcount) {
    char naxis1[81];
    char pcountCard[81];
    std::snprintf(naxis1, sizeof naxis1, "NAXIS1  = %20d", descriptor == 'Q' ? 20 : 12);
    std::snprintf(pcountCard, sizeof pcountCard, "PCOUNT  = %20ld", pcount);
    return tableHeader({naxis1, pcountCard, std::string("TFORM2  = '1") + descriptor + "J(2)'"});
}

// A big-endian integer of `bytes` bytes.
std::string bigEndian(long long value, int bytes) {
    std::string text;
    for (int at = bytes - 1; at >= 0; --at)
        text += static_cast<char>(static_cast<unsigned long long>(value) >> (8 * at) & 0xFF);
    return text;
}

// T with S a variable-length column of rows [10], [20, 30] and [], its heap
// those three integers, but for the descriptors `damaged` (row: {length,
// offset}) gives.
BadFile variableColumn(const std::string &what, char descriptor,
                       const std::map<int, std::pair<long long, long long>> &damaged,
                       const Texts &read = {}) {
    std::pair<long long, long long> rows[] = {{1, 0}, {2, 4}, {0, 0}};
    for (const auto &[row, extent] : damaged)
        rows[row - 1] = extent;
    int width = descriptor == 'Q' ? 8 : 4;
    std::string data;
    for (int n = 1; n <= 3; ++n)
        data += bigEndian(n, 4) + bigEndian(rows[n - 1].first, width) +
                bigEndian(rows[n - 1].second, width);
    for (int value : {10, 20, 30})
        data += bigEndian(value, 4);
    return {.what = what,
            .table = variableHeader(descriptor, 12),
            .data = data,
            .read = read,
            .contents =
                read.empty() ? R"({"N":[1,2,3],"S":[[10],[20,30],[]]})" : R"({"N":[1,2,3]})"};
}

std::vector<BadFile> badFiles() {
    const std::size_t BLOCK = 2880;
    std::vector<BadFile> files = {
        {.what = "a sound file, for comparison"},

        // Cut short.
        {.what = "cut inside the primary header", .cut = 1000, .open = OPEN_FAILS},
        {.what = "cut inside the table's header",
         .cut = BLOCK + 700,
         .listed = 1,
         .show = SHOW_FAILS,
         .read = READ_FAILS,
         .contents = ""},
        {.what = "cut inside the table's data",
         .cut = 2 * BLOCK + 20,
         .read = READ_FAILS,
         .contents = "{}"},
        {.what = "NAXIS2 larger than the data hold (300 rows of 12 bytes in one block)",
         .table = tableHeader({"NAXIS2  =                  300"}),
         .read = READ_FAILS,
         .contents = "{}"},

        // Negative and absurd axis lengths.
        {.what = "a negative NAXIS1 in the primary header",
         .primary = {PRIMARY[0], PRIMARY[1], "NAXIS   =                    1",
                     "NAXIS1  =                   -5", PRIMARY[3]},
         .open = OPEN_FAILS},
        {.what = "a negative NAXIS2 in the table's header",
         .table = tableHeader({"NAXIS2  =                   -3"}),
         .listed = 1,
         .show = SHOW_FAILS,
         .read = READ_FAILS,
         .contents = ""},
        // The table lies inside the 2^62 bytes of data that the primary
        // header declares, which run past the end of the file: that is
        // where CFITSIO's file ends.
        {.what = "NAXIS1 = 2^62 in the primary header",
         .primary = {PRIMARY[0], PRIMARY[1], "NAXIS   =                    1",
                     "NAXIS1  =  4611686018427387904", PRIMARY[3]},
         .listed = 1,
         .contents = ""},
        {.what = "NAXIS2 = 2^62 in the table's header",
         .table = tableHeader({"NAXIS2  =  4611686018427387904"}),
         .read = {"kelGetFitsI: the keyword NAXIS2 has the value 4611686018427387904, which is "
                  "not an integer.",
                  X_LINE},
         .contents = ""},

        // TFIELDS against the TFORMn cards.
        {.what = "TFIELDS = 3 with two TFORMn cards",
         .table = tableHeader({"TFIELDS =                    3"}),
         .listed = 1,
         .show = SHOW_FAILS,
         .read = READ_FAILS,
         .contents = ""},
        {.what = "TFIELDS = 1 with two TFORMn cards (the second one is not a column)",
         .table = tableHeader({"TFIELDS =                    1", "NAXIS1  =                    4"}),
         .data = tableData(0),
         .contents = R"({"N":[1,2,3]})"},

        // Column types: 'A' of no characters.
        {.what = "TFORM2 = '0A', strings of no characters",
         .table = tableHeader({"NAXIS1  =                    4", "TFORM2  = '0A'"}),
         .data = tableData(0),
         .read = {"Cannot determine the length of fixed-length strings in column 2.", X_LINE},
         .contents = R"({"N":[1,2,3]})"},

        // Headers without END.
        {.what = "a primary header without END and nothing after it",
         .noEnd = NoEnd::primary,
         .cut = BLOCK,
         .open = OPEN_FAILS},
        {.what = "the table's header without END",
         .noEnd = NoEnd::table,
         .listed = 1,
         .show = SHOW_FAILS,
         .read = READ_FAILS,
         .contents = ""},

        // Bytes above 127: the FitsChan refuses the card, which fyrHd2fc
        // leaves out with its warning; the table is built without it.
        {.what = "a byte above 127 in a keyword",
         .table = tableHeader({"K\xE9Y     =                    1"}),
         .refused = {"K\xE9Y     =                    1"}},
        {.what = "a byte above 127 in a value: TTYPE2's, so column 2 has no name of its own",
         .table = tableHeader({"TTYPE2  = 'S\xE9'"}),
         .refused = {"TTYPE2  = 'S\xE9'"},
         .contents = R"({"N":[1,2,3],"COL2":["one     ","two     ","three   "]})"},
        {.what = "a byte above 127 in a comment: TFORM2's, so column 2 has no type",
         .table = tableHeader({"TFORM2  = '8A      '           / \xE9t\xE9"}),
         .refused = {"TFORM2  = '8A      '           / \xE9t\xE9"},
         .read = {"kelFitsTable: the header gives no TFORM2 for column 2.", X_LINE},
         .contents = ""},

        // Files that CFITSIO reads and fitsverify rejects.
        // Bytes after the last HDU: a whole block that is no header is
        // passed by the search, which finds T first; a part of a block is a
        // header cut short, which the guarded search refuses wherever it
        // lies in the file.
        {.what = "a block of bytes after the last HDU",
         .trailer = std::string(2880, 'j'),
         .show = SHOW_FAILS},
        {.what = "a part of a block after the last HDU",
         .trailer = std::string(100, 'j'),
         .show = SHOW_FAILS,
         .read = READ_FAILS,
         .contents = ""},
        {.what = "a keyword in lower case", .table = tableHeader({"object  = 'M31'"})},
        {.what = "two columns of one name",
         .table = tableHeader({"TTYPE2  = 'N'"}),
         .read = {"kelFitsTable: column 2 has the name \"N\" of an earlier column.", X_LINE},
         .contents = ""},
        {.what = "TDIM2 that does not hold TFORM2's elements",
         .table = tableHeader({"TDIM2   = '(3,4)'"}),
         .read = {"kelFitsTable: TDIM2 = '(3,4)' does not hold the elements of TFORM2 = '8A'.",
                  X_LINE},
         .contents = ""},
    };
    // Variable-length arrays whose descriptors or heap are damaged.
    files.push_back(variableColumn("a variable-length column, for comparison", 'P', {}));
    files.push_back(variableColumn("a descriptor that points past the end of the heap", 'P',
                                   {{3, {2, 8}}},
                                   {"Row 3 of column 2 (S) points outside the table's heap: 2 "
                                    "elements from byte 8 of a heap of 12 bytes.",
                                    X_LINE}));
    files.push_back(variableColumn("a length of 2^32 - 1 elements", 'P', {{1, {0xFFFFFFFFLL, 0}}},
                                   {"Row 1 of column 2 (S) points outside the table's heap: "
                                    "4294967295 elements from byte 0 of a heap of 12 bytes.",
                                    X_LINE}));
    files.push_back(variableColumn("a negative length", 'Q', {{2, {-1, 4}}},
                                   {"Row 2 of column 2 (S) has a negative length (-1).", X_LINE}));
    files.push_back(variableColumn("a negative heap offset", 'Q', {{2, {1, -4}}},
                                   {"Row 2 of column 2 (S) points outside the table's heap: 1 "
                                    "elements from byte -4 of a heap of 12 bytes.",
                                    X_LINE}));
    BadFile largeHeap = variableColumn("a heap larger than the file", 'P', {});
    largeHeap.table = variableHeader('P', 100000);
    largeHeap.read = {"The table's heap of 100000 bytes from byte 5796 runs past the end of the "
                      "file, which has 8640 bytes.",
                      X_LINE};
    largeHeap.contents = R"({"N":[1,2,3]})";
    files.push_back(largeHeap);
    return files;
}

// What fyrShowHeader shows of the first `listed` HDUs of `file`.
Texts listing(const BadFile &file) {
    Texts lines = {"", ">> Displaying headers for FITS file bad.fits:"};
    for (int hdu = 1; hdu <= file.listed; ++hdu) {
        lines.push_back("");
        lines.push_back(hdu == 1 ? ">> Header for primary HDU 1 (the current HDU):"
                                 : ">> Header for binary table HDU 2:");
        lines.push_back("");
        for (const std::string &text : file.cardsOf(hdu)) {
            std::string card = hdrtest::card(text);
            lines.push_back(card.substr(0, card.find_last_not_of(' ') + 1));
        }
    }
    return lines;
}

// The cards that fyrHd2fc copies from `hdu`: all but those refused.
Cards copied(const BadFile &file, int hdu) {
    Cards cards;
    for (const std::string &text : file.cardsOf(hdu))
        if (hdu == 1 ||
            std::find(file.refused.begin(), file.refused.end(), text) == file.refused.end())
            cards.push_back(hdrtest::card(text));
    return cards;
}

class BadFiles : public fyrtest::RoutineTest {};

TEST_F(BadFiles, EachGivesTheReportsOfItsFaultAndLeavesNothingBehind) {
    for (const BadFile &file : badFiles()) {
        SCOPED_TRACE(file.what);
        std::ofstream("bad.fits", std::ios::binary) << file.bytes();
        fyrtest::Resources before;
        int units = fyrtest::unitsInUse();
        int descriptors = fyrtest::openDescriptors();
        fyrtest::Shown shown;

        // The Fortran binding's open says the same as the C binding's.
        int status = 0;
        int unit = fyrtest::openUnit("bad.fits", "READ", &status);
        EXPECT_EQ(takeReports(), file.open);
        EXPECT_EQ(status, statusOf(file.open));
        fyr_close_(&unit, &status);

        status = 0;
        int blockf = 0;
        fitsfile *fptr = nullptr;
        fyrOpen("bad.fits", "READ", &fptr, &blockf, &status);
        EXPECT_EQ(takeReports(), file.open);
        EXPECT_EQ(status, statusOf(file.open));
        EXPECT_EQ(fptr == nullptr, !file.open.empty());

        if (fptr != nullptr) {
            status = 0;
            fyrShowHeader(fptr, 1, &status);
            EXPECT_EQ(takeReports(), file.show);
            EXPECT_EQ(status, statusOf(file.show));
            EXPECT_EQ(shown.messages, listing(file));
            int hdu = 0;
            EXPECT_EQ(fits_get_hdu_num(fptr, &hdu), 1);

            int hdus = 0;
            int fstat = 0;
            fits_get_num_hdus(fptr, &hdus, &fstat);
            fits_clear_errmsg();
            EXPECT_EQ(hdus, file.listed) << "the HDUs that CFITSIO counts";
            for (hdu = 1; hdu <= hdus; ++hdu) {
                SCOPED_TRACE("fyrHd2fc of HDU " + std::to_string(hdu));
                fits_movabs_hdu(fptr, hdu, nullptr, &fstat);
                status = 0;
                int fc = kelFitsChan(nullptr, nullptr, " ", &status);
                shown.errors.clear();
                fyrHd2fc(fptr, static_cast<KelFitsChan *>(kelI2P(fc, &status)), &status);
                EXPECT_EQ(status, 0);
                EXPECT_EQ(takeReports(), Texts{});
                EXPECT_EQ(hdrtest::cardsOf(fc), copied(file, hdu));
                Texts warning;
                if (hdu == 2 && !file.refused.empty())
                    warning.push_back("! WARNING: " + std::to_string(file.refused.size()) +
                                      " FITS header cards could not be read and were not used.");
                EXPECT_EQ(shown.errors, warning);
                kelAnnul(fc, &status);
            }
            fits_movabs_hdu(fptr, 1, nullptr, &fstat);
            ASSERT_EQ(fstat, 0);

            status = 0;
            KelFitsTable *table = nullptr;
            fyrBt2ft(fptr, "T", 1, 0, &table, &status);
            EXPECT_EQ(takeReports(), file.read);
            EXPECT_EQ(status, statusOf(file.read));
            EXPECT_EQ(fits_get_hdu_num(fptr, &hdu), 1);
            EXPECT_EQ(table == nullptr, file.contents.empty());
            if (table != nullptr) {
                status = 0;
                int id = kelP2I(table, &status);
                EXPECT_EQ(tabletest::jsonOf(id), file.contents);
                kelAnnul(id, &status);
            }
        }

        status = 0;
        fyrClose(&fptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fptr, nullptr);
        EXPECT_EQ(takeReports(), Texts{});

        fyrtest::Resources after;
        EXPECT_EQ(after.objects, before.objects) << "objects left behind";
        EXPECT_EQ(after.blocks, before.blocks) << "memory blocks left behind";
        EXPECT_EQ(fyrtest::unitsInUse(), units) << "units left behind";
        EXPECT_EQ(fyrtest::openDescriptors(), descriptors) << "files left open";
        EXPECT_EQ(fyrtest::cfitsioMessages(), Texts{}) << "CFITSIO's stack not drained";
    }
}

} // namespace
