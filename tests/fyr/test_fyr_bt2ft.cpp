// fyr_bt2ft: binary tables made by astropy read into FitsTables with the
// values astropy reads, the extensions that are not there, and every way
// the routine fails, with its reports in order, the HDU it leaves current
// and no object or memory block left behind.
#include "table_test.h"

#include <climits>
#include <cstdint>
#include <functional>

namespace {

using fyrtest::pendingTexts;
using fyrtest::Texts;
using hdrtest::UnitFile;
using tabletest::attribute;
using tabletest::bt2ft;
using tabletest::Holdings;
using tabletest::makeTable;

class Bt2ftTest : public tabletest::TableTest {};

struct ColumnCase {
    const char *name;
    int type;
    int length;
    int lenc;
};

// What the table makes of each astropy column; the scaled integer columns
// are held in the narrowest type that holds their scaled values.
const ColumnCase ALLTYPES_COLUMNS[] = {
    {"INT32", KEL__INTTYPE, 1, 0},     {"INT16", KEL__SINTTYPE, 1, 0},
    {"BYTES", KEL__BYTETYPE, 1, 0},    {"FLOAT", KEL__FLOATTYPE, 1, 0},
    {"DOUBLE", KEL__DOUBLETYPE, 1, 0}, {"TEXT20", KEL__STRINGTYPE, 1, 20},
    {"CHAR", KEL__STRINGTYPE, 1, 1},   {"TRIPLE", KEL__STRINGTYPE, 3, 20},
    {"SHAPED", KEL__FLOATTYPE, 6, 0},  {"STRINGS", KEL__STRINGTYPE, 3, 20},
    {"SCALED", KEL__INTTYPE, 1, 0},    {"UINT16", KEL__INTTYPE, 1, 0},
    {"UINT32", KEL__DOUBLETYPE, 1, 0}, {"INT8", KEL__SINTTYPE, 1, 0},
    {"HALVES", KEL__DOUBLETYPE, 1, 0},
};

TEST_F(Bt2ftTest, HoldsTheValuesAstropyReadsAndMovesBack) {
    Holdings before;
    UnitFile file = UnitFile::open(fixture);
    fits_movabs_hdu(file.fits(), 4, nullptr, &status);
    int table = bt2ft(file.unit(), "ALLTYPES", 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    ASSERT_NE(table, 0);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 4) << "back on the HDU current on entry";

    EXPECT_EQ(attribute(table, "NRow"), 5);
    EXPECT_EQ(attribute(table, "NColumn"), 15);
    for (const ColumnCase &want : ALLTYPES_COLUMNS) {
        std::string name = want.name;
        EXPECT_EQ(attribute(table, "ColumnType(" + name + ")"), want.type) << name;
        EXPECT_EQ(attribute(table, "ColumnLength(" + name + ")"), want.length) << name;
        EXPECT_EQ(attribute(table, "ColumnLenC(" + name + ")"), want.lenc) << name;
    }
    // TSCAL = 2, TZERO = 10 and a stored 5: the table holds 20.
    EXPECT_EQ(tabletest::column<std::int32_t>(table, "SCALED").front(), 20);

    std::string dump = dir.file("alltypes.json");
    std::ofstream(dump) << tabletest::jsonOf(table);
    EXPECT_EQ(tabletest::fidelity("compare " + fixture + " ALLTYPES 1 " + dump), "");

    // The table's header describes no scaling and no longer-wider types.
    int header = kelGetTableHeader(table, &status);
    for (const std::string &card : hdrtest::cardsOf(header)) {
        EXPECT_FALSE(card.starts_with("TSCAL") || card.starts_with("TZERO")) << card;
        if (card.starts_with("TFORM13 ")) {
            EXPECT_NE(card.find("'D"), std::string::npos) << card;
        }
    }
    kelAnnul(header, &status);
    kelAnnul(table, &status);
    EXPECT_EQ(status, 0);
    before.expectSame();
}

// Names, units and EXTNAME of the 68 characters a card value holds.
TEST_F(Bt2ftTest, NamesUnitsAndExtnamesOfUpTo68CharactersRead) {
    Holdings before;
    {
        UnitFile file = UnitFile::open(fixture);
        int table = bt2ft(file.unit(), "LONGNAME", 1, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        std::string n40(40, 'N'), m68(68, 'M');
        EXPECT_EQ(tabletest::column<std::int32_t>(table, n40),
                  (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(attribute(table, "ColumnType(" + m68 + ")"), KEL__FLOATTYPE);
        char unit[81];
        kelColumnUnit(table, m68.c_str(), unit, sizeof unit, &status);
        EXPECT_EQ(std::string(unit).substr(0, 69), std::string(68, 'u') + " ");
        std::string dump = dir.file("longname.json");
        std::ofstream(dump) << tabletest::jsonOf(table);
        EXPECT_EQ(tabletest::fidelity("compare " + fixture + " LONGNAME 1 " + dump), "");
        kelAnnul(table, &status);
    }
    std::string path = dir.file("extname.fits");
    std::string extname(68, 'E');
    makeTable(path, {{std::string(68, 'C'), "2I"}});
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, (path + "[1]").c_str(), READWRITE, &fstat);
        fits_update_key_str(fptr, "EXTNAME", extname.c_str(), nullptr, &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open(path);
    int table = bt2ft(file.unit(), extname, 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(tabletest::column<std::int16_t>(table, std::string(68, 'C')).size(), 6u);
    kelAnnul(table, &status);
    before.expectSame();
}

TEST_F(Bt2ftTest, AnExtensionOfNoRowsGivesEmptyColumns) {
    Holdings before;
    UnitFile file = UnitFile::open(fixture);
    int table = bt2ft(file.unit(), "EMPTY", 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(attribute(table, "NRow"), 0);
    ASSERT_EQ(attribute(table, "NColumn"), 14);
    EXPECT_EQ(attribute(table, "ColumnLength(TRIPLE)"), 3);
    EXPECT_EQ(kelColumnSize(table, "TEXT20", &status), 0u);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
    kelAnnul(table, &status);
    before.expectSame();
}

TEST_F(Bt2ftTest, AnExtensionThatIsNotThereIsNoTableAndNoError) {
    struct Case {
        const char *extnam;
        int extver;
        const char *why;
    };
    const Case cases[] = {
        {"PICTURE", 1, "an image extension of that name"},
        {"ALLTYPES", 2, "no such version"},
        {"NOSUCH", 1, "no such name"},
    };
    Holdings before;
    UnitFile file = UnitFile::open(fixture);
    for (const Case &c : cases) {
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        EXPECT_EQ(bt2ft(file.unit(), c.extnam, c.extver, &status, 99), 0) << c.why;
        EXPECT_EQ(status, 0) << c.why;
        EXPECT_EQ(pendingTexts(), Texts{}) << c.why;
        EXPECT_EQ(hdrtest::queuedFitsioMessages(), Texts{}) << c.why;
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 2) << c.why;
    }
    before.expectSame();
}

TEST_F(Bt2ftTest, StatusSetOnEntryDoesNothingButClearTheTable) {
    UnitFile file = UnitFile::open(fixture);
    fits_movabs_hdu(file.fits(), 3, nullptr, &status);
    int entry = FYR__ERROR;
    EXPECT_EQ(bt2ft(file.unit(), "ALLTYPES", 1, &entry), 0);
    EXPECT_EQ(entry, FYR__ERROR);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 3);
    EXPECT_EQ(pendingTexts(), Texts{});
}

// ---- failures ----

// A file written byte by byte: an empty primary HDU, then a binary-table
// header of `cards` with no data behind it, as a header that declares more
// data than the file holds.
void writeBareTableHeader(const std::string &path, const std::vector<std::string> &cards) {
    std::remove(path.c_str());
    fyrtest::appendRawHdu(path,
                          {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    0", "EXTEND  =                    T"});
    fyrtest::appendRawHdu(path, cards);
}

struct FailureCase {
    const char *what;
    std::function<void(const std::string &)> make;
    Texts reports;      // exact, in order; empty: a CFITSIO chain (below)
    bool columnsBefore; // columns read and stored before the failure
};

std::vector<FailureCase> failureCases() {
    const std::string xLine = "Failed to read a binary table from FITS extension T.";
    return {
        {"a string column whose TFORM has no upper-case A",
         [](const std::string &path) {
             makeTable(path, {{"A", "J"}, {"B", "E"}, {"C", "20a"}, {"D", "I"}});
         },
         {"Cannot determine the length of fixed-length strings in column 3.", xLine},
         true},
        {"a string column whose TFORM has no number before the A",
         [](const std::string &path) {
             makeTable(path, {{"A", "J"}, {"B", "E"}, {"C", "1PA(40)"}});
         },
         {"Cannot determine the length of fixed-length strings in column 3.", xLine},
         true},
        {"a 64-bit integer column",
         [](const std::string &path) {
             makeTable(path, {{"A", "D"}, {"B", "K"}});
         },
         {"Column 2 (B) has TFORM2 = 'K': a FitsTable does not hold that type.", xLine},
         true},
        {"a logical column",
         [](const std::string &path) {
             makeTable(path, {{"FLAGS", "L"}, {"B", "J"}});
         },
         {"Column 1 (FLAGS) has TFORM1 = 'L': a FitsTable does not hold that type.", xLine},
         false},
        {"a bit column",
         [](const std::string &path) {
             makeTable(path, {{"A", "E"}, {"BITS", "13X"}});
         },
         {"Column 2 (BITS) has TFORM2 = '13X': a FitsTable does not hold that type.", xLine},
         true},
        {"a variable-length array of integers",
         [](const std::string &path) {
             makeTable(path, {{"A", "I"}, {"ARRAY", "1PJ(4)"}});
         },
         {"Column 2 (ARRAY) has TFORM2 = '1PJ(4)': a FitsTable does not hold that type.", xLine},
         true},
        {"a column of more bytes than one memory block can hold",
         [](const std::string &path) {
             writeBareTableHeader(
                 path, {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                        "NAXIS   =                    2", "NAXIS1  =          17179869176",
                        "NAXIS2  =           2147483647", "PCOUNT  =                    0",
                        "GCOUNT  =                    1", "TFIELDS =                    1",
                        "TTYPE1  = 'HUGE'", "TFORM1  = '2147483647D'", "EXTNAME = 'T'"});
         },
         {"Column 1 has 2147483647 rows of 2147483647 elements of 8 bytes, more than one "
          "memory block can hold.",
          xLine},
         false},
        {"a column read that fails (the data are not in the file)",
         [](const std::string &path) {
             writeBareTableHeader(
                 path, {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                        "NAXIS   =                    2", "NAXIS1  =                    4",
                        "NAXIS2  =                10000", "PCOUNT  =                    0",
                        "GCOUNT  =                    1", "TFIELDS =                    1",
                        "TTYPE1  = 'V'", "TFORM1  = 'J'", "EXTNAME = 'T'"});
         },
         {},
         false},
    };
}

TEST_F(Bt2ftTest, EachFailureIsReportedInOrderAndTheFileMovesBack) {
    for (const FailureCase &c : failureCases()) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("failing.fits");
        c.make(path);
        Holdings before;
        int table = 0;
        {
            UnitFile file = UnitFile::open(path);
            int failing = 0;
            table = bt2ft(file.unit(), "T", 1, &failing);
            EXPECT_EQ(failing, FYR__ERROR);
            EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
        }
        Texts reports = pendingTexts();
        if (c.reports.empty()) {
            ASSERT_GE(reports.size(), 2u) << testing::PrintToString(reports);
            EXPECT_EQ(reports.front(), "Failed to read a FITS binary table.   Error was:");
            EXPECT_EQ(std::count(reports.begin(), reports.end(),
                                 "Failed to read a binary table from FITS extension T."),
                      0);
        } else {
            EXPECT_EQ(reports, c.reports);
        }
        fyrtest::discardReports();
        ASSERT_NE(table, 0) << "a table is returned with the failure";
        // Rows are there only when a column before the failure was stored.
        EXPECT_EQ(attribute(table, "NRow"), c.columnsBefore ? 3 : 0);
        EXPECT_EQ(status, 0);
        before.expectSame(1);
        kelAnnul(table, &status);
    }
}

// The value of `keyword` in the table's header; "absent" when it has none.
std::string tableCard(int table, const std::string &keyword) {
    int status = 0;
    int header = kelGetTableHeader(table, &status);
    std::string value = "absent";
    for (const std::string &card : hdrtest::cardsOf(header))
        if (card.starts_with(keyword + " ")) value = card.substr(10, 20);
    kelAnnul(header, &status);
    value.erase(value.find_last_not_of(' ') + 1);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

// CFITSIO's flags of the undefined elements of column `icol` of HDU 2.
std::vector<char> undefinedFlags(const std::string &path, int icol, long rows) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[1]").c_str(), READONLY, &fstat);
    std::vector<double> values(static_cast<std::size_t>(rows));
    std::vector<char> flags(static_cast<std::size_t>(rows));
    int anynul = 0;
    fits_read_colnull(fptr, TDOUBLE, icol, 1, 1, rows, values.data(), flags.data(), &anynul,
                      &fstat);
    fits_close_file(fptr, &fstat);
    EXPECT_EQ(fstat, 0) << path;
    return flags;
}

// Undefined elements stay undefined: TNULLn follows the scaling of an
// integer column, goes with a column held as doubles, and a string column
// keeps its nulls as their text, so that a blank stays a blank.
TEST_F(Bt2ftTest, UndefinedElementsStayUndefinedThroughAReadAndAWrite) {
    std::string path = dir.file("nulls.fits");
    makeTable(path, {{"U16", "I"}, {"SB", "B"}, {"HALF", "J"}, {"S", "4A"}, {"PLAIN", "J"}}, 3);
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
        short u16[] = {-32768, 0, 5};
        unsigned char sb[] = {0, 128, 255};
        int half[] = {-999, 4, 7};
        const char *s[] = {"NONE", "    ", "ab"};
        int plain[] = {7, 8, 9};
        fits_write_col_sht(fptr, 1, 1, 1, 3, u16, &fstat);
        fits_write_col_byt(fptr, 2, 1, 1, 3, sb, &fstat);
        fits_write_col_int(fptr, 3, 1, 1, 3, half, &fstat);
        fits_write_col_str(fptr, 4, 1, 1, 3, const_cast<char **>(s), &fstat);
        fits_write_col_int(fptr, 5, 1, 1, 3, plain, &fstat);
        // The scaling cards after the data, which are stored as given.
        fits_write_key_dbl(fptr, "TZERO1", 32768, -10, nullptr, &fstat);
        fits_write_key_lng(fptr, "TNULL1", -32768, nullptr, &fstat);
        fits_write_key_dbl(fptr, "TZERO2", -128, -10, nullptr, &fstat);
        fits_write_key_lng(fptr, "TNULL2", 0, nullptr, &fstat);
        fits_write_key_dbl(fptr, "TSCAL3", 0.5, -10, nullptr, &fstat);
        fits_write_key_lng(fptr, "TNULL3", -999, nullptr, &fstat);
        fits_write_key_str(fptr, "TNULL4", "NONE", nullptr, &fstat);
        fits_write_key_lng(fptr, "TNULL5", 7, nullptr, &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    Holdings before;
    UnitFile file = UnitFile::open(path);
    int table = bt2ft(file.unit(), "T", 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(tabletest::column<std::int32_t>(table, "U16"),
              (std::vector<std::int32_t>{0, 32768, 32773}));
    EXPECT_EQ(tableCard(table, "TNULL1"), "0");
    EXPECT_EQ(tabletest::column<std::int16_t>(table, "SB"),
              (std::vector<std::int16_t>{-128, 0, 127}));
    EXPECT_EQ(tableCard(table, "TNULL2"), "-128");
    EXPECT_EQ(tabletest::column<double>(table, "HALF"), (std::vector<double>{-DBL_MAX, 2, 3.5}));
    EXPECT_EQ(tableCard(table, "TNULL3"), "absent");
    EXPECT_EQ(tabletest::strings(table, "S"), (std::vector<std::string>{"NONE", "    ", "ab  "}));
    EXPECT_EQ(tableCard(table, "TNULL4"), "'NONE    '");
    EXPECT_EQ(tableCard(table, "TNULL5"), "7");

    std::string copy = dir.file("copy.fits");
    {
        UnitFile out = UnitFile::create(copy);
        tabletest::ft2bt(table, out.unit(), "T", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    }
    // TNULLn is for integer columns alone in a binary table: fitsverify
    // finds the same fault in the copy as in the file, and no other.
    std::string verdict = fyrtest::fitsverifyErrors(path);
    EXPECT_NE(verdict, "");
    EXPECT_EQ(fyrtest::fitsverifyErrors(copy),
              verdict.replace(verdict.find(path), path.size(), copy));
    for (int icol : {1, 2, 5})
        EXPECT_EQ(undefinedFlags(copy, icol, 3), undefinedFlags(path, icol, 3))
            << "column " << icol;
    kelAnnul(table, &status);
    before.expectSame();
}

TEST_F(Bt2ftTest, AFileThatIsNotOpenIsReported) {
    int unit = 77;
    int failing = 0;
    EXPECT_EQ(bt2ft(unit, "T", 1, &failing), 0);
    EXPECT_EQ(failing, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), (Texts{"FYR_BT2FT: No FITS file is open under unit 77.",
                                     "Failed to read a binary table from FITS extension T."}));
}

} // namespace
