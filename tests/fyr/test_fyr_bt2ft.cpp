// fyr_bt2ft: binary tables made by astropy read into FitsTables with the
// values astropy reads, the extensions that are not there, and every way
// the routine fails, with its reports in order, the HDU it leaves current
// and no object or memory block left behind.
#include "table_test.h"

#include "internal/column_block.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace {

using fyrtest::pendingTexts;
using fyrtest::Texts;
using hdrtest::UnitFile;
using tabletest::attribute;
using tabletest::bt2ft;
using tabletest::Holdings;
using tabletest::makeTable;

// The fixture gives these tests a suite name and adds nothing to TableTest. The members they use
// without declaring them, such as fixture, dir and status, are inherited from it.
class Bt2ftTest : public tabletest::TableTest {};

// One expected column: the KEL type code, the elements in a row and the characters of each string.
// lenc is 0 for a column that is not of strings, so TRIPLE reads as 3 strings of 20 characters and
// SHAPED as 6 floats with lenc 0.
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

// The table is checked in two passes: first its shape, through attribute queries by column name,
// then its values, by writing them out as JSON and letting the fidelity helper compare them with
// the fixture file. The helper's answer is a text of differences, so an empty text is the pass.
TEST_F(Bt2ftTest, HoldsTheValuesAstropyReadsAndMovesBack) {
    Holdings before;
    UnitFile file = UnitFile::open(fixture);
    // The read starts from an HDU other than the primary, so that a routine which merely went back
    // to the first HDU would fail the check after the call.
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
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // comparison on the next line therefore finds the whole dump on disk; a named stream would
    // still be holding part of it.
    std::ofstream(dump) << tabletest::jsonOf(table);
    EXPECT_EQ(tabletest::fidelity("compare " + fixture + " ALLTYPES 1 " + dump), "");

    // The table's header describes no scaling and no longer-wider types.
    int header = kelGetTableHeader(table, &status);
    // The scaled values are already in the table, so a TSCAL or TZERO card left in its header
    // would make a later reader scale them a second time.
    for (const std::string &card : hdrtest::cardsOf(header)) {
        EXPECT_FALSE(card.starts_with("TSCAL") || card.starts_with("TZERO")) << card;
        // The thirteenth entry of the list above is UINT32, which is held as doubles, so its TFORM
        // must have changed to match. The blank in the searched text completes the eight-character
        // keyword, and the quote before D means that the format has no repeat count.
        if (card.starts_with("TFORM13 ")) {
            EXPECT_NE(card.find("'D"), std::string::npos) << card;
        }
    }
    // The header has a handle of its own beside the table's. Both are released before the
    // comparison, which would otherwise find them as objects left behind.
    kelAnnul(header, &status);
    kelAnnul(table, &status);
    EXPECT_EQ(status, 0);
    before.expectSame();
}

// Names, units and EXTNAME of the 68 characters a card value holds.
TEST_F(Bt2ftTest, NamesUnitsAndExtnamesOfUpTo68CharactersRead) {
    Holdings before;
    {
        // The inner block closes the fixture file before the second half of the test makes and
        // opens a file of its own.
        UnitFile file = UnitFile::open(fixture);
        int table = bt2ft(file.unit(), "LONGNAME", 1, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        std::string n40(40, 'N'), m68(68, 'M');
        EXPECT_EQ(tabletest::column<std::int32_t>(table, n40),
                  (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(attribute(table, "ColumnType(" + m68 + ")"), KEL__FLOATTYPE);
        char unit[81];
        kelColumnUnit(table, m68.c_str(), unit, sizeof unit, &status);
        // The text is compared over 69 characters, one more than the unit has: the first 68 show
        // that nothing was cut, and the blank after them shows that the buffer is blank padded and
        // not ended right behind the text.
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
        // The extension is opened by its number because its name is about to be replaced.
        fits_open_file(&fptr, (path + "[1]").c_str(), READWRITE, &fstat);
        fits_update_key_str(fptr, "EXTNAME", extname.c_str(), nullptr, &fstat);
        fits_close_file(fptr, &fstat);
        // CFITSIO routines do nothing when they are given a status that is already set, so this
        // one check after the close covers the open and the keyword update too.
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open(path);
    int table = bt2ft(file.unit(), extname, 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    // The format 2I puts two elements in each row, so the three rows of the made table give 6
    // values.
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
    // The shape of a column comes from the header and not from the data, so three strings a row
    // are reported even though there are no rows. The size in bytes on the next line does depend
    // on the rows and is 0.
    EXPECT_EQ(attribute(table, "ColumnLength(TRIPLE)"), 3);
    EXPECT_EQ(kelColumnSize(table, "TEXT20", &status), 0u);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
    kelAnnul(table, &status);
    before.expectSame();
}

// The routine tells "no such table" apart from a failure: it returns table 0 with a good status.
// The caller has to test the returned table as well as the status.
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
        // Each case begins on HDU 2, so the last check of the loop shows that the search, which
        // may walk through the whole file, was undone even though it found nothing.
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        EXPECT_EQ(bt2ft(file.unit(), c.extnam, c.extver, &status, 99), 0) << c.why;
        EXPECT_EQ(status, 0) << c.why;
        EXPECT_EQ(pendingTexts(), Texts{}) << c.why;
        // CFITSIO keeps a message stack of its own, apart from the pending reports. A message left
        // there by the fruitless search would turn up in the report of some later, unrelated
        // error.
        EXPECT_EQ(hdrtest::queuedFitsioMessages(), Texts{}) << c.why;
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 2) << c.why;
    }
    before.expectSame();
}

TEST_F(Bt2ftTest, StatusSetOnEntryDoesNothingButClearTheTable) {
    UnitFile file = UnitFile::open(fixture);
    fits_movabs_hdu(file.fits(), 3, nullptr, &status);
    // The failing status is a variable of its own, because the fixture's status must stay good for
    // the CFITSIO call that moves the file. HDU 3 is neither the first HDU nor one that the call
    // should choose, so any move would show.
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
    // HDUs are appended to whatever the path already holds, and the failure cases share one file
    // name. Without the removal the new HDUs would land behind the file of the case before.
    std::remove(path.c_str());
    fyrtest::appendRawHdu(path,
                          {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    0", "EXTEND  =                    T"});
    fyrtest::appendRawHdu(path, cards);
}

// One way to fail. The make function writes a file whose extension T breaks the read at a known
// column. From columnsBefore the test derives the columns, the rows and the highest numbered
// header card that the returned table may have.
struct FailureCase {
    const char *what;
    std::function<void(const std::string &)> make;
    Texts reports;     // exact, in order; empty: a CFITSIO chain (below)
    int columnsBefore; // columns read and stored before the failure
};

// Each case names the reports it expects with the cause first and the line about the extension
// last.
std::vector<FailureCase> failureCases() {
    const std::string xLine = "Failed to read a binary table from FITS extension T.";
    return {
        {"a string column whose TFORM has no upper-case A",
         [](const std::string &path) {
             // A and B are read before the third column is reached, which gives the 2 below. D has
             // a good format but comes after the failure, so it must not appear in the table.
             makeTable(path, {{"A", "J"}, {"B", "E"}, {"C", "20a"}, {"D", "I"}});
         },
         {"Cannot determine the length of fixed-length strings in column 3.", xLine},
         2},
        {"a scaled variable-length array of integers",
         [](const std::string &path) {
             // The array column is made plain and gets its TSCAL2 card afterwards. Column 1 is an
             // ordinary integer column and is already stored when the array is refused.
             makeTable(path, {{"A", "I"}, {"ARRAY", "1PJ(4)"}});
             fitsfile *fptr = nullptr;
             int fstat = 0;
             fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
             fits_write_key_dbl(fptr, "TSCAL2", 2, -10, nullptr, &fstat);
             fits_close_file(fptr, &fstat);
         },
         {"Column 2 (ARRAY) is a variable-length array scaled by TSCAL2 or TZERO2: a FitsTable "
          "does not hold scaled variable-length arrays.",
          xLine},
         1},
        {"a column of more bytes than one memory block can hold",
         [](const std::string &path) {
             // Only the header is written, since the refusal has to come before any data are read.
             // A row is 2147483647 * 8 = 17179869176 bytes, and 2147483647 such rows come to
             // nearly 2 to the power 65, more than a 64-bit size can express.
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
         0},
        {"a column read that fails (the data are not in the file)",
         [](const std::string &path) {
             // The header promises 10000 rows of 4 bytes, 40000 bytes in all, and the file ends
             // behind it. The description of the column is good, so the failure comes from reading
             // the data.
             writeBareTableHeader(
                 path, {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                        "NAXIS   =                    2", "NAXIS1  =                    4",
                        "NAXIS2  =                10000", "PCOUNT  =                    0",
                        "GCOUNT  =                    1", "TFIELDS =                    1",
                        "TTYPE1  = 'V'", "TFORM1  = 'J'", "EXTNAME = 'T'"});
         },
         {},
         0},
    };
}

// A failing read still hands back a table, and the caller owns it. The test checks the reports
// first, then that the partial table is consistent in itself, and last that it can be written to a
// new file.
TEST_F(Bt2ftTest, EachFailureIsReportedInOrderAndTheFileMovesBack) {
    for (const FailureCase &c : failureCases()) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("failing.fits");
        c.make(path);
        // The count is taken after the file was made and before it is opened, so it measures the
        // routine and not the preparation.
        Holdings before;
        int table = 0;
        {
            UnitFile file = UnitFile::open(path);
            // The expected error goes into a separate variable. The fixture's status stays 0 for
            // the calls further down that examine the partial table.
            int failing = 0;
            table = bt2ft(file.unit(), "T", 1, &failing);
            EXPECT_EQ(failing, FYR__ERROR);
            EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
        }
        Texts reports = pendingTexts();
        if (c.reports.empty()) {
            // The messages in the middle come from CFITSIO, so their wording is not compared. What
            // is fixed is the opening line, at least one message after it, and the absence of the
            // line about the extension that ends the other chains.
            ASSERT_GE(reports.size(), 2u) << testing::PrintToString(reports);
            EXPECT_EQ(reports.front(), "Failed to read a FITS binary table.   Error was:");
            EXPECT_EQ(std::count(reports.begin(), reports.end(),
                                 "Failed to read a binary table from FITS extension T."),
                      0);
        } else {
            EXPECT_EQ(reports, c.reports);
        }
        // The reports of the expected failure are dropped here, so that those printed if the write
        // further down fails belong to that write alone.
        fyrtest::discardReports();
        ASSERT_NE(table, 0) << "a table is returned with the failure";
        // It holds the columns before the failure and nothing of the
        // others, header cards included; rows are there only when one of
        // them was stored.
        EXPECT_EQ(attribute(table, "NColumn"), c.columnsBefore);
        // The tables built with makeTable have 3 rows. In the two bare files the first column
        // already fails, so the table has 0 rows although their headers declare many more.
        EXPECT_EQ(attribute(table, "NRow"), c.columnsBefore > 0 ? 3 : 0);
        int header = kelGetTableHeader(table, &status);
        for (const std::string &text : hdrtest::cardsOf(header)) {
            int number = 0;
            // The pattern skips the letters after T and reads the column number, so TFORM3 gives
            // 3. TFIELDS has no digits in its keyword, the conversion stops at the equals sign,
            // and the card is passed over.
            if (std::sscanf(text.c_str(), "T%*[A-Z]%d", &number) == 1) {
                EXPECT_LE(number, c.columnsBefore) << text;
            }
        }
        kelAnnul(header, &status);
        // Such a table is written back whole: every column it holds has
        // its data.
        {
            UnitFile copy = UnitFile::create(dir.file("copy.fits"));
            tabletest::ft2bt(table, copy.unit(), "COPY", 1, true, &status);
            EXPECT_EQ(status, 0) << testing::PrintToString(pendingTexts());
            fyrtest::discardReports();
            // A failed write has been recorded by the check above. Setting the status back lets
            // the calls that follow, the release of the table among them, work normally.
            status = 0;
        }
        EXPECT_EQ(status, 0);
        // The partial table is still held at this point, which is the one extra object allowed
        // for.
        before.expectSame(1);
        kelAnnul(table, &status);
    }
}

// The value of `keyword` in the table's header; "absent" when it has none.
std::string tableCard(int table, const std::string &keyword) {
    int status = 0;
    int header = kelGetTableHeader(table, &status);
    std::string value = "absent";
    // The blank added to the keyword keeps TNULL1 from matching TNULL10. The value of a FITS card
    // starts at its eleventh character, and the 20 characters taken are the field in which
    // fixed-format numbers stand.
    for (const std::string &card : hdrtest::cardsOf(header))
        if (card.starts_with(keyword + " ")) value = card.substr(10, 20);
    kelAnnul(header, &status);
    // The end is trimmed before the start. If nothing but blanks is found, the search gives npos,
    // npos + 1 wraps round to 0, and the whole text is erased. The quotes of a string value stay,
    // with the blanks inside them.
    value.erase(value.find_last_not_of(' ') + 1);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

// CFITSIO's flags of the undefined elements of column `icol` of HDU 2.
std::vector<char> undefinedFlags(const std::string &path, int icol, long rows) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[1]").c_str(), READONLY, &fstat);
    // The values are read only because the call delivers them together with the flags; they are
    // thrown away. Reading as doubles lets one function serve integer columns of any width.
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
    // The five columns stand for the different fates of a null value: two integer columns that are
    // scaled and widened, one that becomes doubles, one of strings and one that is not scaled at
    // all.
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
        // TNULLn is compared with the stored number, before scaling. Here that is -32768, which
        // TZERO1 turns into -32768 + 32768 = 0, so the table's own card must say 0.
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
    // The table's integers are the scaled ones, so its null value has to be the scaled one too. If
    // the card kept -32768, the first element would become an ordinary 0 in the written copy.
    EXPECT_EQ(tableCard(table, "TNULL1"), "0");
    EXPECT_EQ(tabletest::column<std::int16_t>(table, "SB"),
              (std::vector<std::int16_t>{-128, 0, 127}));
    // The stored null 0 becomes 0 - 128 = -128, in the same way as the first element of the
    // column.
    EXPECT_EQ(tableCard(table, "TNULL2"), "-128");
    // The stored -999 is the null, so it becomes the null value of doubles and not -499.5. The
    // other two are halved: 4 gives 2 and 7 gives 3.5.
    EXPECT_EQ(tabletest::column<double>(table, "HALF"), (std::vector<double>{-DBL_MAX, 2, 3.5}));
    // In a column of doubles an integer null has no meaning, because undefined elements are marked
    // by the value itself, so the card must be gone.
    EXPECT_EQ(tableCard(table, "TNULL3"), "absent");
    EXPECT_EQ(tabletest::strings(table, "S"), (std::vector<std::string>{"NONE", "    ", "ab  "}));
    // FITS pads a quoted string value to at least eight characters, hence the four blanks inside
    // the quotes.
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
    // A verdict with something in it is needed, or the comparison of the two files could succeed
    // with nothing compared.
    EXPECT_NE(verdict, "");
    // The verdict names the file it is about. The path of the original is exchanged for that of
    // the copy, and the rest must agree word for word.
    EXPECT_EQ(fyrtest::fitsverifyErrors(copy),
              verdict.replace(verdict.find(path), path.size(), copy));
    // Columns 1, 2 and 5 hold integers in the file and in the copy, so CFITSIO applies TNULLn to
    // both. Column 3 is written as doubles and column 4 is text, and they were checked in the
    // table above.
    for (int icol : {1, 2, 5})
        EXPECT_EQ(undefinedFlags(copy, icol, 3), undefinedFlags(path, icol, 3))
            << "column " << icol;
    kelAnnul(table, &status);
    before.expectSame();
}

// The routine fails before there is any file to read, so no table is returned, unlike the failures
// further up. The cause is again reported before the line about the extension.
TEST_F(Bt2ftTest, AFileThatIsNotOpenIsReported) {
    int unit = 77;
    int failing = 0;
    EXPECT_EQ(bt2ft(unit, "T", 1, &failing), 0);
    EXPECT_EQ(failing, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), (Texts{"FYR_BT2FT: No FITS file is open under unit 77.",
                                     "Failed to read a binary table from FITS extension T."}));
}

} // namespace

// ---- the row-block read against the column readers ----

namespace differential {

// A column of the cases' table: its format, scaling and null cards, and
// the values stored (written unscaled, before the scaling cards).
struct Stored {
    // An empty tdim stands for no TDIM card. The keywords below are given without their column
    // number, which makeCases adds, and the value text goes into the card as it is, so a string
    // value has to bring its own quotes.
    std::string ttype, tform, tdim;
    std::vector<std::pair<std::string, std::string>> cards; // keyword, value card text
    std::function<void(fitsfile *, int, long)> write;       // (file, icol, rows)
};

// The list holds six cells, so a sixth of its size is the number of elements in a row: 6 values
// make a scalar column, the 18 of VEC make 3 a row and the 36 of SHAPE make 6. From the seventh
// row on the cells repeat.
template <class T> std::function<void(fitsfile *, int, long)> numbers(int type, std::vector<T> v) {
    return [type, v](fitsfile *fptr, int icol, long rows) mutable {
        std::vector<T> all(static_cast<std::size_t>(rows) * (v.size() / 6));
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = v[i % v.size()];
        int fstat = 0;
        if (!all.empty())
            fits_write_col(fptr, type, icol, 1, 1, static_cast<LONGLONG>(all.size()), all.data(),
                           &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

// Strings of one cell each, `chars` characters with NULs kept, written as
// the row's bytes.
std::function<void(fitsfile *, int, long)> characters(int chars, std::vector<std::string> cells) {
    // CFITSIO's string writer ends a text at its first NUL. Writing the cells as bytes into the
    // character column puts the characters behind the NUL in the file too, which is what these
    // cases need.
    return [chars, cells](fitsfile *fptr, int icol, long rows) {
        std::string all;
        for (long row = 0; row < rows; ++row) {
            std::string cell = cells[static_cast<std::size_t>(row) % cells.size()];
            // A short cell is filled up with blanks, and what it holds is left alone: the five
            // characters of ab, NUL, cd are followed by 15 blanks in a 20-character column.
            cell.resize(static_cast<std::size_t>(chars), ' ');
            all += cell;
        }
        int fstat = 0;
        if (!all.empty())
            fits_write_col_byt(fptr, icol, 1, 1, static_cast<LONGLONG>(all.size()),
                               reinterpret_cast<unsigned char *>(all.data()), &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

// Both constants lie below the smallest normal number of their type, which is about 1.2e-38 for a
// float and 2.2e-308 for a double. Such values show whether a reader flushes subnormals to zero.
constexpr float FLT_SUB = 1e-40f;
constexpr double DBL_SUB = 4.9e-324;
const float FNAN = std::numeric_limits<float>::quiet_NaN();
const double DNAN = std::numeric_limits<double>::quiet_NaN();
const float FINF = std::numeric_limits<float>::infinity();
const double DINF = std::numeric_limits<double>::infinity();

// Six values a cell element (so that rows of any count cycle through them).
std::vector<Stored> storedColumns() {
    using S = std::string;
    // The length is given because a string built from the literal alone would end at the NUL.
    std::string nul("ab\0cd", 5);
    return {
        {"B", "B", "", {}, numbers<unsigned char>(TBYTE, {0, 255, 7, 128, 1, 9})},
        {"I", "I", "", {}, numbers<short>(TSHORT, {-32768, 32767, 0, -1, 5, 7})},
        {"J", "J", "", {}, numbers<int>(TINT, {INT_MIN, INT_MAX, 0, -1, 5, 7})},
        {"E", "E", "", {}, numbers<float>(TFLOAT, {-0.0f, FLT_SUB, FNAN, FINF, -FINF, FLT_MAX})},
        {"D", "D", "", {}, numbers<double>(TDOUBLE, {-0.0, DBL_SUB, DNAN, -DINF, 1e300, DBL_MIN})},
        {"T20", "20A", "", {}, characters(20, {"text", S(20, 'x'), "", nul, " lead", "a b"})},
        {"C", "A", "", {}, characters(1, {"x", "", "'", " ", S("\0", 1), "z"})},
        {"TRIP",
         "60A20",
         "",
         {},
         characters(60, {"one" + S(17, ' ') + "two", S(60, 'y'), S("a\0b", 3), "", "z", "q"})},
        {"SHAPE",
         "6E",
         "(3,2)",
         {},
         numbers<float>(TFLOAT, std::vector<float>{1,  -0.0f, 3,  FLT_SUB, 5,  6,  7,  8,  9,
                                                   10, 11,    12, 13,      14, 15, 16, 17, 18,
                                                   19, 20,    21, 22,      23, 24, 25, 26, 27,
                                                   28, 29,    30, 31,      32, 33, 34, 35, 36})},
        {"STR",
         "60A",
         "(20,3)",
         {},
         characters(60, {"s00", S(20, 'a') + "s01", "", "x", "y", "z"})},
        {"VEC",
         "3J",
         "",
         {},
         numbers<int>(TINT, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        {"IS",
         "I",
         "",
         {{"TSCAL", "2"}, {"TZERO", "10"}},
         numbers<short>(TSHORT, {5, 0, -32768, 32767, 1, -1})},
        {"U16",
         "I",
         "",
         {{"TZERO", "32768"}},
         numbers<short>(TSHORT, {-32768, 32767, 0, -1, 5, 7})},
        {"U32",
         "J",
         "",
         {{"TZERO", "2147483648"}},
         numbers<int>(TINT, {INT_MIN, INT_MAX, 0, -1, 5, 7})},
        {"SB",
         "B",
         "",
         {{"TZERO", "-128"}},
         numbers<unsigned char>(TBYTE, {0, 255, 128, 127, 135, 1})},
        // 128 to 383: more than a byte holds, so held as 16-bit integers.
        {"UB",
         "B",
         "",
         {{"TZERO", "128"}},
         numbers<unsigned char>(TBYTE, {0, 255, 128, 127, 135, 1})},
        {"HALF",
         "J",
         "",
         {{"TSCAL", "0.5"}, {"TNULL", "-999"}},
         numbers<int>(TINT, {-999, 4, 7, INT_MIN, INT_MAX, 0})},
        {"DATE",
         "E",
         "",
         {{"TZERO", "2450868.5"}},
         numbers<float>(TFLOAT, {0.1498f, -0.0f, FNAN, FLT_SUB, 0.5f, -FINF})},
        {"ESC",
         "E",
         "",
         {{"TSCAL", "2"}},
         numbers<float>(TFLOAT, {-0.0f, FLT_SUB, FNAN, 3.5f, FLT_MAX, 1})},
        {"DSC",
         "D",
         "",
         {{"TSCAL", "2"}, {"TZERO", "1"}},
         numbers<double>(TDOUBLE, {-0.0, DBL_SUB, DNAN, 3.5, -DINF, 1})},
        {"INUL", "I", "", {{"TNULL", "5"}}, numbers<short>(TSHORT, {5, 0, -1, 7, 5, 9})},
        {"BNUL", "B", "", {{"TNULL", "7"}}, numbers<unsigned char>(TBYTE, {7, 0, 255, 7, 1, 2})},
        {"SNUL",
         "4A",
         "",
         {{"TNULL", "'NONE'"}},
         characters(4, {"NONE", "    ", "ab", "NONE", "NON", "x"})},
    };
}

// The cases' table "T" of `rows` rows in a file of its own.
void makeCases(const std::string &path, long rows) {
    // The order matters: the columns are created plain, then given their shape and their stored
    // values, and get their scaling last. CFITSIO applies scaling when it writes, so cards already
    // in place would change the numbers that are stored.
    std::vector<Stored> columns = storedColumns();
    std::vector<tabletest::Field> fields;
    for (const Stored &c : columns)
        fields.push_back({c.ttype, c.tform});
    makeTable(path, fields, rows);
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int icol = static_cast<int>(i) + 1;
        if (!columns[i].tdim.empty())
            fits_write_key_str(fptr, ("TDIM" + std::to_string(icol)).c_str(),
                               columns[i].tdim.c_str(), nullptr, &fstat);
        columns[i].write(fptr, icol, rows);
    }
    // The scaling and null cards once the stored values are in place.
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (const auto &[keyword, value] : columns[i].cards) {
            // The card is put together as text, so the value stands in the file exactly as the
            // case spells it. The keyword is filled up to eight characters: TSCAL with column 12
            // and the value 2 gives "TSCAL12 = 2".
            std::string card = keyword + std::to_string(i + 1);
            card.resize(8, ' ');
            card += "= " + value;
            fits_write_record(fptr, card.c_str(), &fstat);
        }
    fits_close_file(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// The old method: each column with one call of CFITSIO's column reader of
// the type the table holds, undefined values as the table's null values,
// strings as their bytes blank padded from each NUL, and blanked where
// they equal the column's TNULLn.
std::vector<unsigned char> referenceColumn(fitsfile *fptr, int icol, int ctype, long long totnel,
                                           int clen) {
    // totnel counts the elements of all rows together. A string counts as one element of clen
    // bytes, so 2500 rows of 3 strings of 20 characters need 150000 bytes.
    std::size_t bytes =
        static_cast<std::size_t>(totnel) *
        (ctype == KEL__STRINGTYPE ? static_cast<std::size_t>(clen) : fyr::elementBytesOf(ctype));
    std::vector<unsigned char> out(bytes);
    if (totnel == 0) return out;
    int anyf = 0;
    int fstat = 0;
    void *at = out.data();
    switch (ctype) {
    case KEL__INTTYPE:
        // A null value of 0 tells CFITSIO not to look for undefined elements, so integers equal to
        // TNULLn come back as ordinary numbers. The floating-point cases below pass a real null
        // value and get it for NaN and for integer nulls.
        fits_read_col_int(fptr, icol, 1, 1, totnel, 0, static_cast<int *>(at), &anyf, &fstat);
        break;
    case KEL__SINTTYPE:
        fits_read_col_sht(fptr, icol, 1, 1, totnel, 0, static_cast<short *>(at), &anyf, &fstat);
        break;
    case KEL__BYTETYPE:
        fits_read_col_byt(fptr, icol, 1, 1, totnel, 0, out.data(), &anyf, &fstat);
        break;
    case KEL__DOUBLETYPE:
        fits_read_col_dbl(fptr, icol, 1, 1, totnel, -DBL_MAX, static_cast<double *>(at), &anyf,
                          &fstat);
        break;
    case KEL__FLOATTYPE:
        fits_read_col_flt(fptr, icol, 1, 1, totnel, -FLT_MAX, static_cast<float *>(at), &anyf,
                          &fstat);
        break;
    case KEL__STRINGTYPE: {
        // The strings are read as bytes, so that a NUL and whatever follows it arrive and can be
        // blanked by the rule below.
        fits_read_col_byt(fptr, icol, 1, 1, totnel * clen, 0, out.data(), &anyf, &fstat);
        char null[FLEN_VALUE] = "";
        int nstat = 0;
        fits_read_key_str(fptr, ("TNULL" + std::to_string(icol)).c_str(), null, nullptr, &nstat);
        std::string tnull(null);
        tnull.erase(tnull.find_last_not_of(' ') + 1);
        for (long long i = 0; i < totnel; ++i) {
            char *text = reinterpret_cast<char *>(out.data()) + i * clen;
            std::string element(text, static_cast<std::size_t>(clen));
            std::size_t nul = element.find('\0');
            if (nul != std::string::npos) element.replace(nul, std::string::npos, clen - nul, ' ');
            std::string used = element.substr(0, element.find_last_not_of(' ') + 1);
            // The comparison ignores trailing blanks on both sides. With TNULL set to NONE the
            // cell NONE is blanked here while NON stays, and this blanking is what later counts as
            // StringNullKept.
            if (nstat == 0 && !tnull.empty() && used == tnull) element.assign(clen, ' ');
            element.copy(text, static_cast<std::size_t>(clen));
        }
        break;
    }
    }
    EXPECT_EQ(fstat, 0) << "column " << icol;
    // A column without a TNULLn card is normal here, so any message its lookup leaves on CFITSIO's
    // stack is dropped before it can reach a later report.
    fits_clear_errmsg();
    return out;
}

// The kinds of difference between the two methods that are intended.
enum class Difference { None, UnderflowKept, StringNullKept, Other };

// This is called for elements whose bytes differ. The reader turns an underflow into zero and then
// scales it, which gives exactly TZEROn, or 0 without scaling. The other value must then be
// subnormal, equal or within 1e-30 of TZEROn. For -0.0 against 0.0 the bytes differ but the values
// are equal, so it counts as UnderflowKept.
template <class T> Difference floatingDifference(T got, T want, double tzero) {
    bool underflow = static_cast<double>(want) == tzero &&
                     (std::fpclassify(got) == FP_SUBNORMAL || got == want ||
                      std::fabs(static_cast<double>(got) - tzero) < 1e-30);
    return underflow ? Difference::UnderflowKept : Difference::Other;
}

Difference elementDifference(int ctype, const unsigned char *got, const unsigned char *want,
                             int clen, double tzero, const std::string &tnull) {
    std::size_t size =
        ctype == KEL__STRINGTYPE ? static_cast<std::size_t>(clen) : fyr::elementBytesOf(ctype);
    // The bytes are compared and not the numbers, since a comparison of numbers would let -0.0
    // pass for 0.0 and would never find two NaNs equal.
    if (std::memcmp(got, want, size) == 0) return Difference::None;
    if (ctype == KEL__FLOATTYPE) {
        float g, w;
        // The value is copied out of the byte buffer instead of being read through a cast pointer,
        // which the language's aliasing rules do not allow.
        std::memcpy(&g, got, 4);
        std::memcpy(&w, want, 4);
        return floatingDifference(g, w, tzero);
    }
    if (ctype == KEL__DOUBLETYPE) {
        double g, w;
        std::memcpy(&g, got, 8);
        std::memcpy(&w, want, 8);
        return floatingDifference(g, w, tzero);
    }
    if (ctype == KEL__STRINGTYPE) {
        std::string g(reinterpret_cast<const char *>(got), size);
        std::string w(reinterpret_cast<const char *>(want), size);
        g.erase(g.find_last_not_of(' ') + 1);
        // The intended difference needs both halves: the old method has nothing but blanks, and
        // the text that was kept is the column's null text. Any other change in a string falls
        // through to Other.
        if (w == std::string(size, ' ') && !tnull.empty() && g == tnull)
            return Difference::StringNullKept;
    }
    return Difference::Other;
}

// A keyword that is absent, or cannot be read as a number, gives the value passed as otherwise,
// and the message of the failed lookup is cleared.
double keyValue(fitsfile *fptr, const std::string &keyword, double otherwise) {
    double value = otherwise;
    int fstat = 0;
    fits_read_key_dbl(fptr, keyword.c_str(), &value, nullptr, &fstat);
    fits_clear_errmsg();
    return fstat == 0 ? value : otherwise;
}

std::string nullText(fitsfile *fptr, int icol) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    fits_read_key_str(fptr, ("TNULL" + std::to_string(icol)).c_str(), value, nullptr, &fstat);
    fits_clear_errmsg();
    std::string text = fstat == 0 ? value : "";
    return text.erase(text.find_last_not_of(' ') + 1);
}

// Compares every column of `table` with the old method's reading of the
// same HDU of `fptr`, counting the intended differences by kind; any other
// difference fails.
void compareWithColumnReaders(int table, fitsfile *fptr, std::map<Difference, int> *seen) {
    int ncol = attribute(table, "NColumn");
    long long nrow = attribute(table, "NRow");
    int fstat = 0;
    for (int icol = 1; icol <= ncol; ++icol) {
        std::string name = tabletest::columnName(table, icol);
        int status = 0;
        int ctype = attribute(table, "ColumnType(" + name + ")");
        int nel = attribute(table, "ColumnLength(" + name + ")");
        int clen = attribute(table, "ColumnLenC(" + name + ")");
        int fileColumn = 0;
        // The column is looked up by its name, so the comparison does not rest on the table and
        // the file having their columns in the same order.
        fits_get_colnum(fptr, CASEINSEN, name.data(), &fileColumn, &fstat);
        ASSERT_EQ(fstat, 0) << name;
        std::vector<unsigned char> want =
            referenceColumn(fptr, fileColumn, ctype, nrow * nel, clen);
        std::size_t size = kelColumnSize(table, name.c_str(), &status);
        // The loop below steps through both buffers with one offset, so their sizes must agree
        // first. The assertion leaves this helper alone, and the calling test goes on.
        ASSERT_EQ(size, want.size()) << name;
        std::vector<unsigned char> got(size);
        std::size_t nelem = 0;
        // The null values asked for are the ones referenceColumn gives to CFITSIO, so an undefined
        // element has the same bytes on both sides.
        kelGetColumnData(table, name.c_str(), -FLT_MAX, -DBL_MAX, size, got.data(), &nelem,
                         &status);
        std::size_t element =
            ctype == KEL__STRINGTYPE ? static_cast<std::size_t>(clen) : fyr::elementBytesOf(ctype);
        double tzero = keyValue(fptr, "TZERO" + std::to_string(fileColumn), 0);
        std::string tnull = nullText(fptr, fileColumn);
        std::size_t others = 0;
        std::size_t first = 0;
        for (std::size_t at = 0; at < size; at += element) {
            Difference kind =
                elementDifference(ctype, got.data() + at, want.data() + at, clen, tzero, tnull);
            // The index of the first unexplained element is kept and the rest are merely counted,
            // so a column that is wrong throughout gives one message. The index counts elements
            // from 0, not rows.
            if (kind == Difference::Other && others++ == 0) first = at / element;
            ++(*seen)[kind];
        }
        EXPECT_EQ(others, 0u) << name << ": elements differ from the column reader's, the first "
                              << first;
    }
}

} // namespace differential

// What the row blocks read is what CFITSIO's column readers give for the
// type each column is held in, on every kind of column and every way of
// naming or opening the file, bar the intended differences: floats and
// doubles keep -0.0 and subnormals (the readers give +0.0, or TZEROn), and
// a string equal to its column's TNULLn keeps its text (the old reading
// blanked it).
// A table of several row blocks (about a mebibyte each; rows of 17 bytes,
// so that no block ends at a record's end) is read whole: every value of
// every row, those of the last, shorter block too.
TEST_F(Bt2ftTest, ATableOfSeveralRowBlocksHasEveryRow) {
    constexpr long ROWS = 150000; // 2.4 MiB: three blocks
    auto text = [](long row) {
        char made[6];
        // The remainder keeps the text at five digits, which with the closing NUL fill the buffer.
        // Row 100000 therefore has the same text as row 0, and the two numeric columns tell such
        // rows apart.
        std::snprintf(made, sizeof made, "%05ld", row % 100000);
        return std::string(made);
    };
    std::string path = dir.file("long.fits");
    makeTable(path, {{"N", "J"}, {"X", "D"}, {"S", "5A"}}, ROWS);
    {
        std::vector<int> numbers(ROWS);
        std::vector<double> reals(ROWS);
        std::vector<std::string> texts(ROWS);
        std::vector<char *> pointers(ROWS);
        for (long row = 0; row < ROWS; ++row) {
            // The number differs in every row, so a row that is lost, doubled or shifted at a
            // block boundary is noticed. The last one is 7 * 149999 - 3 = 1049990, well inside an
            // int.
            numbers[row] = static_cast<int>(7 * row - 3);
            // Quarters are exact in binary, so the values can be compared for equality after the
            // read.
            reals[row] = static_cast<double>(row) / 4;
            texts[row] = text(row);
            // The pointers stay good because the vector of texts has its full size from the start
            // and does not move its strings.
            pointers[row] = texts[row].data();
        }
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
        fits_write_col_int(fptr, 1, 1, 1, ROWS, numbers.data(), &fstat);
        fits_write_col_dbl(fptr, 2, 1, 1, ROWS, reals.data(), &fstat);
        fits_write_col_str(fptr, 3, 1, 1, ROWS, pointers.data(), &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open(path);
    int table = bt2ft(file.unit(), "T", 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    ASSERT_EQ(attribute(table, "NRow"), ROWS);
    std::vector<std::int32_t> numbers = tabletest::column<std::int32_t>(table, "N");
    std::vector<double> reals = tabletest::column<double>(table, "X");
    std::vector<std::string> texts = tabletest::strings(table, "S");
    kelAnnul(table, &status);
    // The sizes are asserted before the loop, which indexes all three vectors up to the last row.
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(ROWS));
    ASSERT_EQ(reals.size(), static_cast<std::size_t>(ROWS));
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(ROWS));
    // Wrong rows are counted and reported once, because a misplaced block would otherwise print a
    // message for tens of thousands of rows.
    long wrong = 0;
    long first = -1;
    for (long row = 0; row < ROWS; ++row) {
        if (numbers[row] == 7 * row - 3 && reals[row] == static_cast<double>(row) / 4 &&
            texts[row] == text(row))
            continue;
        if (wrong++ == 0) first = row + 1;
    }
    EXPECT_EQ(wrong, 0) << "rows wrong, the first of them row " << first;
}

TEST_F(Bt2ftTest, RowBlocksGiveWhatTheColumnReadersGiveBarTheIntendedDifferences) {
    using differential::Difference;
    std::string path = dir.file("cases.fits");
    std::string empty = dir.file("empty.fits");
    differential::makeCases(path, 2500); // several row blocks
    differential::makeCases(empty, 0);
    int gzipped = 0;
    // With -c the original file is kept, and the other ways of opening still need it.
    fyrtest::run("gzip -c " + path + " > " + path + ".gz", &gzipped);
    ASSERT_EQ(gzipped, 0);
    // One way of reaching the same table. The filters are CFITSIO's file name syntax, so the
    // comparison with astropy is set for whole files alone.
    struct Way {
        const char *what;
        std::string name;
        bool byCaller;
        long long rows; // -1: not known in advance
        bool astropy;   // astropy reads the same whole file too
    };
    const Way ways[] = {
        {"a plain disk file", path, false, 2500, true},
        {"no rows", empty, false, 0, false},
        {"a gzip-compressed file", path + ".gz", false, 2500, true},
        {"a row filter", path + "[T][J > 0 && #row % 7 != 3]", false, -1, false},
        {"a column filter", path + "[T][col E;T20;HALF;SNUL;STR]", false, 2500, false},
        {"a file the caller opened through CFITSIO", path, true, 2500, false},
    };
    // The counts are gathered over all the ways and judged after the loop, since a single way need
    // not show every kind of difference: the empty table shows none.
    std::map<Difference, int> seen;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        Holdings before;
        fitsfile *fptr = nullptr;
        int fstat = 0;
        // The holder is filled on one branch only and is emptied by hand at the end of the turn,
        // so that the file is closed before the holdings are compared.
        std::unique_ptr<UnitFile> opened;
        int unit = 0;
        if (way.byCaller) {
            fits_open_file(&fptr, way.name.c_str(), READONLY, &fstat);
            ASSERT_EQ(fstat, 0);
            // CFITSIO's Fortran interface gives a unit number for a file opened through its C
            // functions, and the routine has to accept such a unit. The file stays the caller's,
            // so this test closes it itself.
            unit = CFITS2Unit(fptr);
        } else {
            opened = std::make_unique<UnitFile>(UnitFile::open(way.name));
            unit = opened->unit();
            fptr = opened->fits();
        }
        int table = bt2ft(unit, "T", 1, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        ASSERT_NE(table, 0);
        if (way.rows >= 0) {
            EXPECT_EQ(attribute(table, "NRow"), way.rows);
        } else {
            // About half of the rows have a positive J, and the second condition drops some of
            // those, so the count must lie strictly between none and all.
            EXPECT_GT(attribute(table, "NRow"), 0);
            EXPECT_LT(attribute(table, "NRow"), 2500);
        }
        // The routine has moved the file back to the HDU current on entry, so the handle is
        // brought to the table before the column readers use it.
        fits_movnam_hdu(fptr, BINARY_TBL, const_cast<char *>("T"), 1, &fstat);
        ASSERT_EQ(fstat, 0);
        differential::compareWithColumnReaders(table, fptr, &seen);
        if (way.astropy && fyrtest::haveAstropy()) {
            // astropy reads the same values from the file, floats bit for bit.
            std::string dump = dir.file("cases.json");
            std::ofstream(dump) << tabletest::jsonOf(table);
            EXPECT_EQ(tabletest::fidelity("compare " + way.name + " T 1 " + dump), "");
        }
        // The table is released and the file closed, by whichever side opened it, before the
        // holdings are compared.
        kelAnnul(table, &status);
        if (way.byCaller) fits_close_file(fptr, &fstat);
        opened.reset();
        before.expectSame();
    }
    // These three counts show that the comparison had something to work on. If the special values
    // vanished from the cases, the loop would still pass while the intended differences went
    // untested.
    EXPECT_GT(seen[Difference::None], 0);
    EXPECT_GT(seen[Difference::UnderflowKept], 0) << "the cases hold -0.0 and subnormals";
    EXPECT_GT(seen[Difference::StringNullKept], 0) << "the cases hold string nulls";
}
