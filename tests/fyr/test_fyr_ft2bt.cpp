// fyr_ft2bt: tables read from astropy's files written back and checked by
// astropy (values, CHECKSUM, DATASUM, one EXTNAME) and fitsverify; the
// existing-extension rules with the "WCS-TAB" exception; the HDU current on
// return; each failure with its reports in order; no leaks.
#include "table_test.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <tuple>

namespace {

using fyrtest::pendingTexts;
using fyrtest::Texts;
using hdrtest::card;
using hdrtest::UnitFile;
using tabletest::bt2ft;
using tabletest::ft2bt;
using tabletest::Holdings;

class Ft2btTest : public tabletest::TableTest {
  protected:
    // Table `extnam` of the fixture, read with fyr_bt2ft.
    int readFixture(const std::string &extnam) {
        UnitFile file = UnitFile::open(fixture);
        int table = bt2ft(file.unit(), extnam, 1, &status);
        EXPECT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        return table;
    }

    // A table of `cards` with column A (1J) holding 1, 2, 3 when it has one.
    int smallTable(const std::vector<std::string> &cards) {
        int fc = hdrtest::channelOf(cards);
        int table = kelFitsTable(fc, " ", &status);
        kelAnnul(fc, &status);
        if (kelGetI(table, "NColumn", &status) > 0) {
            const std::int32_t values[] = {1, 2, 3};
            kelPutColumnData(table, "A", 0, sizeof values, values, &status);
        }
        EXPECT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        return table;
    }

    static int hduCount(const UnitFile &file) {
        int count = 0;
        int fstat = 0;
        fits_get_num_hdus(file.fits(), &count, &fstat);
        return count;
    }

    // Whether CFITSIO finds the current HDU's CHECKSUM and DATASUM right.
    static bool checksumsVerify(const UnitFile &file) {
        int dataok = 0;
        int hduok = 0;
        int fstat = 0;
        fits_verify_chksum(file.fits(), &dataok, &hduok, &fstat);
        return fstat == 0 && dataok == 1 && hduok == 1;
    }

    static bool hasKeyword(const UnitFile &file, const char *keyword) {
        char value[FLEN_VALUE];
        int fstat = 0;
        fits_read_keyword(file.fits(), keyword, value, nullptr, &fstat);
        fits_clear_errmsg();
        return fstat == 0;
    }

    void expectVerified(const std::string &path) {
        if (!fyrtest::haveFitsverify()) return;
        EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
    }
};

const std::vector<std::string> ONE_COLUMN = {card("TFIELDS =                    1"),
                                             card("TTYPE1  = 'A'"), card("TFORM1  = 'J'")};

TEST_F(Ft2btTest, WritesBackWhatWasReadForAstropyAndFitsverify) {
    Holdings before;
    int table = readFixture("ALLTYPES");
    std::string copy = dir.file("copy.fits");
    {
        UnitFile file = UnitFile::create(copy);
        ft2bt(table, file.unit(), "COPY", 1, true, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 2) << "mkchdu: the new extension is current";
        // The table's EXTNAME card took the new value in its place, with
        // its comment.
        std::vector<std::string> cards = hdrtest::headerCards(file.fits());
        std::vector<std::string> names;
        for (const std::string &text : cards)
            if (text.starts_with("EXTNAME ")) names.push_back(text);
        EXPECT_EQ(names, (std::vector<std::string>{
                             card("EXTNAME = 'COPY    '           / extension name")}));
    }
    kelAnnul(table, &status);
    EXPECT_EQ(tabletest::fidelity("roundtrip " + fixture + " " + copy + " COPY"), "");
    expectVerified(copy);
    before.expectSame();
}

// A gzip-compressed file, which CFITSIO writes in memory and compresses at
// the close, takes the row blocks as a plain one does.
TEST_F(Ft2btTest, AGzipFileGetsTheSameTable) {
    int table = readFixture("ALLTYPES");
    std::string copy = dir.file("copy.fits.gz");
    {
        UnitFile file = UnitFile::create(copy);
        ft2bt(table, file.unit(), "COPY", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_TRUE(file.close());
    }
    kelAnnul(table, &status);
    EXPECT_EQ(tabletest::fidelity("roundtrip " + fixture + " " + copy + " COPY"), "");
}

TEST_F(Ft2btTest, AZeroRowTableWritesItsColumnsAndNoData) {
    Holdings before;
    int table = readFixture("EMPTY");
    std::string copy = dir.file("empty.fits");
    {
        UnitFile file = UnitFile::create(copy);
        ft2bt(table, file.unit(), "NOROWS", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1) << "without mkchdu: the HDU of entry";
        int count = hduCount(file);
        EXPECT_EQ(count, 2);
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        EXPECT_TRUE(checksumsVerify(file));
        long rows = -1;
        int ncols = 0;
        fits_get_num_rows(file.fits(), &rows, &status);
        fits_get_num_cols(file.fits(), &ncols, &status);
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(ncols, 14);
    }
    kelAnnul(table, &status);
    EXPECT_EQ(tabletest::fidelity("roundtrip " + fixture + " " + copy + " NOROWS EMPTY"), "");
    expectVerified(copy);
    before.expectSame();
}

TEST_F(Ft2btTest, ATableOfNoColumnsGetsItsHeaderExtnameAndChecksums) {
    Holdings before;
    int table = smallTable({card("OBSERVER= 'Somebody'"), card("EXTNAME = 'OLD' / a name"),
                            card("EXTNAME = 'OLDER'")});
    std::string path = dir.file("nocolumns.fits");
    {
        UnitFile file = UnitFile::create(path);
        ft2bt(table, file.unit(), "BARE", 1, true, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_TRUE(checksumsVerify(file));
        std::vector<std::string> cards = hdrtest::headerCards(file.fits());
        ASSERT_GE(cards.size(), 10u);
        EXPECT_EQ(cards[8], card("OBSERVER= 'Somebody'"));
        EXPECT_EQ(cards[9], card("EXTNAME = 'BARE    '           / a name"));
        EXPECT_EQ(std::count_if(cards.begin(), cards.end(),
                                [](const std::string &c) { return c.starts_with("EXTNAME "); }),
                  1);
    }
    kelAnnul(table, &status);
    expectVerified(path);
    before.expectSame();
}

TEST_F(Ft2btTest, AnExtensionOfThatNameAndVersionIsNotWrittenAgain) {
    struct Case {
        const char *why;
        std::vector<std::string> fileExtension; // extra cards of the existing "T"
        std::vector<std::string> tableCards;    // extra cards of the table's header
        int version;
    };
    const Case cases[] = {
        {"neither has EXTVER", {}, {}, 1},
        {"the file's EXTVER is 1, the table has none", {card("EXTVER  = 1")}, {}, 1},
        {"both say 3", {card("EXTVER  = 3")}, {card("EXTVER  = 3")}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Holdings before;
        std::string path = dir.file("exists.fits");
        {
            UnitFile file = UnitFile::create(path);
            int existing = smallTable(ONE_COLUMN);
            ft2bt(existing, file.unit(), "T", 1, false, &status);
            fits_movabs_hdu(file.fits(), 2, nullptr, &status);
            for (const std::string &text : c.fileExtension)
                fits_write_record(file.fits(), text.c_str(), &status);
            fits_movabs_hdu(file.fits(), 1, nullptr, &status);
            kelAnnul(existing, &status);
            ASSERT_EQ(status, 0);

            std::vector<std::string> cards = ONE_COLUMN;
            cards.insert(cards.end(), c.tableCards.begin(), c.tableCards.end());
            int table = smallTable(cards);
            int failing = 0;
            ft2bt(table, file.unit(), "T", 1, true, &failing);
            EXPECT_EQ(failing, FYR__ERROR);
            EXPECT_EQ(pendingTexts(),
                      (Texts{"Cannot write a binary table to FITS extension T (version " +
                                 std::to_string(c.version) + "): extension already exists.",
                             "Failed to create a binary table in FITS extension T."}));
            fyrtest::discardReports();
            EXPECT_EQ(hduCount(file), 2) << "the file is unchanged";
            EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1) << "back on the HDU of entry";
            kelAnnul(table, &status);
        }
        before.expectSame();
    }
}

// Appends on one unit answer from the record of the file's names; what a
// caller changes through CFITSIO between them is still seen: a rename of
// another HDU, and one of the HDU the last append left current.
TEST_F(Ft2btTest, RenamesThroughCfitsioBetweenAppendsAreSeen) {
    Holdings before;
    std::string path = dir.file("renamed.fits");
    int table = smallTable(ONE_COLUMN);
    {
        UnitFile file = UnitFile::create(path);
        for (const char *name : {"A", "B"})
            ft2bt(table, file.unit(), name, 1, false, &status);
        ASSERT_EQ(status, 0);
        auto rename = [&](int hdu, const char *name) {
            int fstat = 0;
            fits_movabs_hdu(file.fits(), hdu, nullptr, &fstat);
            fits_update_key_str(file.fits(), "EXTNAME", name, nullptr, &fstat);
            ASSERT_EQ(fstat, 0);
        };
        rename(2, "Z");
        fits_movabs_hdu(file.fits(), 1, nullptr, &status);
        ft2bt(table, file.unit(), "A", 1, true, &status);
        EXPECT_EQ(status, 0) << "A was renamed Z";
        rename(4, "C");
        for (const char *name : {"Z", "C", "B"}) {
            int failing = 0;
            ft2bt(table, file.unit(), name, 1, false, &failing);
            EXPECT_EQ(failing, FYR__ERROR) << name;
            fyrtest::discardReports();
        }
        ft2bt(table, file.unit(), "A", 1, false, &status);
        EXPECT_EQ(status, 0) << "the last A was renamed C";
        EXPECT_EQ(hduCount(file), 5);
    }
    kelAnnul(table, &status);
    before.expectSame();
}

TEST_F(Ft2btTest, AnExistingWcsTabOfTheCallersVersionOnlyGetsFreshChecksums) {
    std::string path = dir.file("wcstab.fits");
    UnitFile file = UnitFile::create(path);
    std::vector<std::string> cards = ONE_COLUMN;
    cards.push_back(card("EXTVER  = 2"));
    int table = smallTable(cards);
    ft2bt(table, file.unit(), "WCS-TAB", 2, false, &status);
    ASSERT_EQ(status, 0);
    Holdings before;

    for (bool mkchdu : {true, false}) {
        SCOPED_TRACE(mkchdu ? "mkchdu" : "no mkchdu");
        // Spoil the checksum, so that a fresh one shows.
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        fits_update_key_str(file.fits(), "CHECKSUM", "AAAAAAAAAAAAAAAA", "&", &status);
        fits_movabs_hdu(file.fits(), 1, nullptr, &status);
        ft2bt(table, file.unit(), "WCS-TAB", 2, mkchdu, &status);
        EXPECT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(hduCount(file), 2) << "no new extension";
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), mkchdu ? 2 : 1);
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        EXPECT_TRUE(checksumsVerify(file));
        fits_movabs_hdu(file.fits(), 1, nullptr, &status);
    }

    // Another version of the caller's, or a name that is not exactly
    // "WCS-TAB", is no exception.
    for (auto [name, kelver] : {std::pair<std::string, int>{"WCS-TAB", 3}, {"wcs-tab", 2}}) {
        SCOPED_TRACE(name + " " + std::to_string(kelver));
        int failing = 0;
        ft2bt(table, file.unit(), name, kelver, true, &failing);
        EXPECT_EQ(failing, FYR__ERROR);
        EXPECT_EQ(pendingTexts(),
                  (Texts{"Cannot write a binary table to FITS extension " + name +
                             " (version 2): extension already exists.",
                         "Failed to create a binary table in FITS extension " + name + "."}));
        fyrtest::discardReports();
        EXPECT_EQ(hduCount(file), 2);
    }
    kelAnnul(table, &status);
    before.expectSame(-1);
}

// What a FITS header cannot carry is refused before the file is touched,
// never cut or blanked: each case's table, EXTNAME and reports.
TEST_F(Ft2btTest, WhatFitsCannotCarryIsRefusedWithTheFileUntouched) {
    struct Column {
        std::string name;
        std::string unit;
    };
    struct Case {
        const char *why;
        std::vector<Column> columns;
        std::vector<std::string> cards; // a header to make the table of instead
        std::string extnam;
        Texts reports; // before the closing "Failed to create ..." line
    };
    const std::string seventy(70, 'u');
    const std::vector<Case> cases = {
        {"a name with bytes above 127",
         {{"fl\xC3\xBCx", ""}},
         {},
         "T",
         {"The name of column 1, \"fl??x\", holds characters outside printable ASCII (shown as "
          "?), which a FITS header cannot carry."}},
        {"a name with DEL (0x7F), the one ASCII byte past '~'",
         {{"A\x7F"
           "B",
           ""}},
         {},
         "T",
         {"The name of column 1, \"A?B\", holds characters outside printable ASCII (shown as "
          "?), which a FITS header cannot carry."}},
        {"a name of 68 characters with an apostrophe, 69 in the card",
         {{"O'" + std::string(66, 'n'), ""}},
         {},
         "T",
         {"The name of column 1, \"O'" + std::string(66, 'n') +
          "\", is longer than the 68 characters that a FITS header card holds (an apostrophe "
          "counts twice)."}},
        {"a unit of 70 characters and one with a micro sign",
         {{"A", seventy}, {"B", "\xC2\xB5m"}},
         {},
         "T",
         {"The unit of column 1, \"" + seventy +
              "\", is longer than the 68 characters that a FITS header card holds (an "
              "apostrophe counts twice).",
          "The unit of column 2, \"??m\", holds characters outside printable ASCII (shown as ?), "
          "which a FITS header cannot carry."}},
        {"an EXTNAME of 75 characters",
         {{"A", ""}},
         {},
         std::string(75, 'E'),
         {"The extension name, \"" + std::string(75, 'E') +
          "\", is longer than the 68 characters that a FITS header card holds (an apostrophe "
          "counts twice)."}},
        {"1,000 columns",
         std::vector<Column>(1000, Column{"", ""}),
         {},
         "T",
         {"The table has 1000 columns; a FITS binary table holds at most 999."}},
        {"a column of a type that a table holds no data of",
         {},
         {card("TFIELDS =                    2"), card("TTYPE1  = 'A'"), card("TFORM1  = 'J'"),
          card("TTYPE2  = 'B'"), card("TFORM2  = '2PD(9)'")},
         "T",
         {"FYR_FT2BT: Unsupported data type 8 (programming error)."}},
        {"a column given no data in a table of rows, which would be written undefined",
         {},
         {card("TFIELDS =                    3"), card("TTYPE1  = 'A'"), card("TFORM1  = 'J'"),
          card("TTYPE2  = 'B'"), card("TFORM2  = 'E'"), card("TTYPE3  = 'NONE'"),
          card("TFORM3  = '0E'")},
         "T",
         {"Column 2 (B) holds none of the table's 3 rows: a column is written only with data "
          "it was given."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Holdings before;
        int table = 0;
        if (c.cards.empty()) {
            table = kelFitsTable(0, " ", &status);
            for (std::size_t i = 0; i < c.columns.size(); ++i) {
                std::string name =
                    c.columns[i].name.empty() ? "C" + std::to_string(i + 1) : c.columns[i].name;
                kelAddColumn(table, name.c_str(), KEL__INTTYPE, 0, nullptr, 0,
                             c.columns[i].unit.c_str(), &status);
            }
        } else {
            table = smallTable(c.cards);
        }
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        std::string path = dir.file("refused.fits");
        { UnitFile made = UnitFile::create(path); }
        const auto size = std::filesystem::file_size(path);
        {
            UnitFile file = UnitFile::open(path, "UPDATE");
            int failing = 0;
            ft2bt(table, file.unit(), c.extnam, 1, true, &failing);
            EXPECT_EQ(failing, FYR__ERROR);
            Texts want = c.reports;
            want.push_back("Failed to create a binary table in FITS extension " + c.extnam + ".");
            EXPECT_EQ(pendingTexts(), want);
            fyrtest::discardReports();
            EXPECT_EQ(hduCount(file), 1);
            EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
        }
        EXPECT_EQ(std::filesystem::file_size(path), size) << "the file is untouched";
        kelAnnul(table, &status);
        before.expectSame();
    }
}

// Names, units and an EXTNAME of up to 68 characters (37 to 68 were cut
// once) are written whole, for CFITSIO, astropy and fitsverify alike.
TEST_F(Ft2btTest, NamesUnitsAndExtnamesOf68CharactersAreWrittenWhole) {
    const std::string forty(40, 'N');
    const std::string longest = "O''" + std::string(64, 'M'); // 68 in the card
    const std::string unit(68, 'u');
    const std::string extnam(68, 'E');
    int table = kelFitsTable(0, " ", &status);
    kelAddColumn(table, forty.c_str(), KEL__INTTYPE, 0, nullptr, 0, unit.c_str(), &status);
    kelAddColumn(table, "O'MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
                 KEL__DOUBLETYPE, 0, nullptr, 0, "m", &status);
    const std::int32_t ints[] = {1, 2};
    const double doubles[] = {0.5, -0.0};
    kelPutColumnData(table, forty.c_str(), 0, sizeof ints, ints, &status);
    kelPutColumnData(table, std::string(longest).replace(1, 2, "'").c_str(), 0, sizeof doubles,
                     doubles, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    std::string path = dir.file("long.fits");
    {
        UnitFile file = UnitFile::create(path);
        ft2bt(table, file.unit(), extnam, 1, true, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        std::vector<std::string> cards = hdrtest::headerCards(file.fits());
        auto has = [&cards](const std::string &text) {
            return std::find(cards.begin(), cards.end(), card(text)) != cards.end();
        };
        EXPECT_TRUE(has("TTYPE1  = '" + forty + "' / label for field"));
        EXPECT_TRUE(has("TUNIT1  = '" + unit + "'"));
        EXPECT_TRUE(has("TTYPE2  = '" + longest + "'"));
        EXPECT_TRUE(has("EXTNAME = '" + extnam + "'"));
        EXPECT_TRUE(checksumsVerify(file));
    }
    kelAnnul(table, &status);
    expectVerified(path);
}

// The big-endian bytes of `values` in hexadecimal, as table_fidelity.py
// bits prints them.
template <class T> std::string bigEndianHex(const std::vector<T> &values) {
    std::string out;
    for (T value : values) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (std::size_t i = sizeof(T); i-- > 0;) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", bytes[i]);
            out += two;
        }
    }
    return out;
}

// Undefined float and double elements (NaN, or the most negative finite
// value) are written as NaN, every other value to the bit (-0.0 and
// subnormals too); a float or double column's TNULLn is left out, as
// fitsverify asks, and an integer column's kept as the table carries it.
TEST_F(Ft2btTest, UndefinedElementsStayUndefinedAndOtherValuesExact) {
    if (!fyrtest::haveFitsverify()) GTEST_SKIP() << "no fitsverify";
    int table = smallTable({card("TFIELDS =                    3"), card("TTYPE1  = 'A'"),
                            card("TFORM1  = 'J'"), card("TNULL1  = -999"), card("TTYPE2  = 'F'"),
                            card("TFORM2  = 'E'"), card("TNULL2  = 5"), card("TTYPE3  = 'D'"),
                            card("TFORM3  = 'D'"), card("TNULL3  = 5")});
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const float floats[] = {-FLT_MAX, fnan, -0.0f};
    const double doubles[] = {4.9e-324, -DBL_MAX, -0.0};
    kelPutColumnData(table, "F", 0, sizeof floats, floats, &status);
    kelPutColumnData(table, "D", 0, sizeof doubles, doubles, &status);
    const std::vector<std::int32_t> ints = {1, 2, 3};
    std::string path = dir.file("nulls.fits");
    {
        UnitFile file = UnitFile::create(path);
        ft2bt(table, file.unit(), "NULLS", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    }
    kelAnnul(table, &status);
    int exitCode = 0;
    std::string output = fyrtest::run(
        "/usr/bin/python3 " FYR_TABLE_FIDELITY_SCRIPT " bits " + path + " NULLS", &exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(output, "A " + bigEndianHex(ints) + "\nF " +
                          bigEndianHex(std::vector<float>{fnan, fnan, -0.0f}) + "\nD " +
                          bigEndianHex(std::vector<double>{4.9e-324, dnan, -0.0}) + "\nTNULL 1\n");
    expectVerified(path);
}

// A table read and written back has the undefined elements of the file it
// came from, each in its own way: 'J' with TSCAL 0.5 and TNULL -999 (held
// as doubles, written as 'D' with NaN), 'I' with TZERO 32768 and TNULL
// -32768 (held as 32-bit integers, TNULL 0), 'B' with TZERO -128 and TNULL
// 0 (held as 16-bit integers, TNULL -128), and '4A' with a null (its
// TNULLn kept, the element's text too). CFITSIO's column readers find the
// same elements undefined in both files; fitsverify finds the copy clean
// but for the string column's TNULLn, which it refuses in the original too.
TEST_F(Ft2btTest, ATableReadAndWrittenBackKeepsItsUndefinedElements) {
    std::string original = dir.file("nulls.fits");
    tabletest::makeTable(original, {{"HALF", "J"}, {"U16", "I"}, {"S8", "B"}, {"TEXT", "4A"}});
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, original.c_str(), READWRITE, &fstat);
        fits_movabs_hdu(file, 2, nullptr, &fstat);
        int half[] = {-999, 4, 6};
        short u16[] = {-32768, 0, 100};
        unsigned char s8[] = {0, 128, 255};
        fits_write_col_int(file, 1, 1, 1, 3, half, &fstat);
        fits_write_col_sht(file, 2, 1, 1, 3, u16, &fstat);
        fits_write_col_byt(file, 3, 1, 1, 3, s8, &fstat);
        unsigned char text[] = "NULLabcd    ";
        fits_write_col_byt(file, 4, 1, 1, 12, text, &fstat);
        // The scaling after the data, so that the data stay as given.
        fits_write_key_dbl(file, "TSCAL1", 0.5, -1, "", &fstat);
        fits_write_key_lng(file, "TNULL1", -999, "", &fstat);
        fits_write_key_lng(file, "TZERO2", 32768, "", &fstat);
        fits_write_key_lng(file, "TNULL2", -32768, "", &fstat);
        fits_write_key_lng(file, "TZERO3", -128, "", &fstat);
        fits_write_key_lng(file, "TNULL3", 0, "", &fstat);
        fits_write_key_str(file, "TNULL4", "NULL", "", &fstat);
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    std::string copy = dir.file("copy.fits");
    {
        UnitFile in = UnitFile::open(original);
        int table = bt2ft(in.unit(), "T", 1, &status);
        UnitFile out = UnitFile::create(copy);
        ft2bt(table, out.unit(), "T", 1, false, &status);
        kelAnnul(table, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    }
    // Which elements of each numeric column CFITSIO reads as undefined.
    auto undefinedOf = [](const std::string &path) {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, path.c_str(), READONLY, &fstat);
        fits_movabs_hdu(file, 2, nullptr, &fstat);
        std::vector<std::vector<int>> flags;
        for (int icol = 1; icol <= 3; ++icol) {
            double values[3];
            char nulls[3] = {};
            int anynul = 0;
            fits_read_colnull(file, TDOUBLE, icol, 1, 1, 3, values, nulls, &anynul, &fstat);
            flags.push_back({nulls[0], nulls[1], nulls[2]});
        }
        char tnull[FLEN_VALUE] = "";
        fits_read_key_str(file, "TNULL4", tnull, nullptr, &fstat);
        unsigned char text[13] = {};
        long rowBytes = 0;
        fits_read_key_lng(file, "NAXIS1", &rowBytes, nullptr, &fstat);
        for (long row = 0; row < 3; ++row)
            fits_read_tblbytes(file, row + 1, rowBytes - 3, 4, text + 4 * row, &fstat);
        fits_close_file(file, &fstat);
        EXPECT_EQ(fstat, 0) << path;
        return std::make_tuple(flags, std::string(tnull),
                               std::string(reinterpret_cast<char *>(text), 12));
    };
    auto [wantFlags, wantTnull, wantText] = undefinedOf(original);
    EXPECT_EQ(wantFlags, (std::vector<std::vector<int>>{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
    auto [gotFlags, gotTnull, gotText] = undefinedOf(copy);
    EXPECT_EQ(gotFlags, wantFlags);
    EXPECT_EQ(gotTnull, wantTnull);
    EXPECT_EQ(gotText, wantText);
    if (fyrtest::haveFitsverify()) {
        auto errors = [](const std::string &path) {
            int exitCode = 0;
            return fyrtest::run("fitsverify -e '" + path + "' 2>&1 | grep -c 'Error:'", &exitCode);
        };
        EXPECT_EQ(errors(copy), "2\n") << "only the string column's TNULL4, as in the original";
        EXPECT_EQ(errors(original), "2\n");
    }
}

TEST_F(Ft2btTest, FailuresBeforeTheNewExtensionLeaveTheFileAsItWas) {
    Holdings before;
    std::string path = dir.file("readonly.fits");
    { UnitFile made = UnitFile::create(path); }
    int table = smallTable(ONE_COLUMN);
    int failing = 0;
    {
        // The file is open read-only: refused before anything is tried.
        UnitFile file = UnitFile::open(path, "READ");
        ft2bt(table, file.unit(), "T", 1, false, &failing);
        EXPECT_EQ(failing, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), (Texts{"FYR_FT2BT: The FITS file " + path +
                                             " is open read-only, so nothing is written to it.",
                                         "Failed to create a binary table in FITS extension T."}));
        fyrtest::discardReports();
    }
    UnitFile file = UnitFile::open(path, "UPDATE");

    // The object library's failure: no table.
    failing = 0;
    ft2bt(0, file.unit(), "T", 1, false, &failing);
    EXPECT_EQ(failing, FYR__ERROR);
    EXPECT_EQ(pendingTexts(),
              (Texts{"kelGetTableHeader: no object was given (the identifier is 0).",
                     "Failed to create a binary table in FITS extension T."}));
    fyrtest::discardReports();
    EXPECT_EQ(hduCount(file), 1);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);

    // A status set on entry: nothing at all.
    failing = FYR__ERROR;
    ft2bt(table, file.unit(), "T", 1, false, &failing);
    EXPECT_EQ(failing, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{});
    kelAnnul(table, &status);
    before.expectSame();
}

// CFITSIO's search by name stops, as at the end of the file, at an HDU
// that it cannot read (here a TFIELDS with no TFORM2 behind it); appending
// there would write over that HDU. The
// search is a failure instead, and the file is left as it was.
TEST_F(Ft2btTest, NothingIsAppendedBehindAnHduThatCannotBeRead) {
    Holdings before;
    std::string path = dir.file("damaged.fits");
    { UnitFile made = UnitFile::create(path); }
    fyrtest::appendRawHdu(path, {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                                 "NAXIS   =                    2", "NAXIS1  =                    4",
                                 "NAXIS2  =                    1", "PCOUNT  =                    0",
                                 "GCOUNT  =                    1", "TFIELDS =                    2",
                                 "TTYPE1  = 'N'", "TFORM1  = 'J'", "EXTNAME = 'BAD'"});
    const auto size = std::filesystem::file_size(path);
    int table = smallTable(ONE_COLUMN);
    {
        UnitFile file = UnitFile::open(path, "UPDATE");
        int failing = 0;
        ft2bt(table, file.unit(), "T", 1, false, &failing);
        EXPECT_EQ(failing, FYR__ERROR);
        Texts reports = pendingTexts();
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports.front(), "Failed to create a FITS binary table.   Error was:");
        fyrtest::discardReports();
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
    }
    EXPECT_EQ(std::filesystem::file_size(path), size);
    kelAnnul(table, &status);
    before.expectSame();
}

// A table read from a file with checksums carries the source's CHECKSUM
// and DATASUM among its cards; written out, and written out again from the
// copy, each file must have one pair that verifies, not one more per copy.
TEST_F(Ft2btTest, ACopyOfACopyCarriesOnePairOfChecksumsThatVerifies) {
    Holdings before;
    std::string source = dir.file("summed.fits");
    tabletest::makeTable(source, {{"N", "J"}});
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, source.c_str(), READWRITE, &fstat);
        fits_movabs_hdu(file, 2, nullptr, &fstat);
        int values[] = {7, 8, 9};
        fits_write_col_int(file, 1, 1, 1, 3, values, &fstat);
        fits_write_chksum(file, &fstat);
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    std::string from = source;
    std::string fromName = "T";
    for (const char *copyName : {"first.fits", "second.fits"}) {
        std::string copy = dir.file(copyName);
        {
            UnitFile in = UnitFile::open(from);
            int table = bt2ft(in.unit(), fromName, 0, &status);
            UnitFile out = UnitFile::create(copy);
            ft2bt(table, out.unit(), "COPY", 1, true, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
            kelAnnul(table, &status);
            std::vector<std::string> cards = hdrtest::headerCards(out.fits());
            for (const char *keyword : {"CHECKSUM", "DATASUM "})
                EXPECT_EQ(
                    std::count_if(cards.begin(), cards.end(),
                                  [&](const std::string &c) { return c.starts_with(keyword); }),
                    1)
                    << keyword << " in " << copyName;
            EXPECT_TRUE(checksumsVerify(out)) << copyName;
        }
        EXPECT_EQ(tabletest::fidelity("bits " + copy + " COPY"), "") << copyName;
        expectVerified(copy);
        from = copy;
        fromName = "COPY";
    }
    before.expectSame();
}

// A file in memory that the program makes itself ("mem://") is no copy of
// a disk file whose writes would be lost: a table goes into it and reads
// back, whatever blanks lead the name.
TEST_F(Ft2btTest, AMemoryFileOfTheProgramsOwnTakesATable) {
    Holdings before;
    for (const std::string name : {"mem://", "  mem://"}) {
        SCOPED_TRACE("'" + name + "'");
        int table = smallTable(ONE_COLUMN);
        UnitFile file = UnitFile::create(name);
        ft2bt(table, file.unit(), "MINE", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        kelAnnul(table, &status);
        int back = bt2ft(file.unit(), "MINE", 1, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(tabletest::column<std::int32_t>(back, "A"), (std::vector<std::int32_t>{1, 2, 3}));
        kelAnnul(back, &status);
    }
    before.expectSame();
}

// A table whose only column has cells of no bytes ('0J') still has its
// rows: they are what NAXIS2 says, read and written back.
TEST_F(Ft2btTest, ATableOfOnlyAnEmptyCellColumnKeepsItsRows) {
    Holdings before;
    std::string source = dir.file("nocells.fits");
    tabletest::makeTable(source, {{"NONE", "0J"}}, 4);
    std::string copy = dir.file("copy.fits");
    {
        UnitFile in = UnitFile::open(source);
        int table = bt2ft(in.unit(), "T", 0, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(tabletest::attribute(table, "NRow"), 4);
        UnitFile out = UnitFile::create(copy);
        ft2bt(table, out.unit(), "COPY", 1, true, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        kelAnnul(table, &status);
        long rows = -1;
        fits_get_num_rows(out.fits(), &rows, &status);
        EXPECT_EQ(rows, 4);
        EXPECT_TRUE(checksumsVerify(out));
    }
    expectVerified(copy);
    before.expectSame();
}

// A copied table's header changed before it is written: the file carries
// the changes, astropy reads it back whole with valid checksums, and a
// card the table makes from its columns is refused, the copy unchanged.
TEST_F(Ft2btTest, AChangedHeaderIsWhatTheCopyCarries) {
    Holdings before;
    int table = readFixture("ALLTYPES");
    kelSetTableCard(table, "HISTORY Copied from the fixture by fyr", &status);
    kelSetTableCard(table, "OBSERVER= 'fyr'                / who copied it", &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    int refused = 0;
    kelSetTableCard(table, "TFORM1  = 'E'", &refused);
    EXPECT_EQ(refused, KEL__ERROR);
    EXPECT_EQ(pendingTexts(), (Texts{"kelSetTableCard: TFORM1 is a card the table makes from its "
                                     "columns and rows; it is not edited as a card."}));
    fyrtest::discardReports();

    std::string copy = dir.file("changed.fits");
    {
        UnitFile file = UnitFile::create(copy);
        ft2bt(table, file.unit(), "COPY", 1, true, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        Texts cards = hdrtest::headerCards(file.fits());
        EXPECT_EQ(
            std::count(cards.begin(), cards.end(), card("HISTORY Copied from the fixture by fyr")),
            1);
        EXPECT_EQ(std::count(cards.begin(), cards.end(),
                             card("OBSERVER= 'fyr'                / who copied it")),
                  1);
        for (const std::string &text : cards)
            if (text.starts_with("TFORM1 ")) {
                EXPECT_NE(text.find("'J"), std::string::npos) << text;
            }
    }
    kelAnnul(table, &status);
    EXPECT_EQ(tabletest::fidelity("roundtrip " + fixture + " " + copy + " COPY"), "");
    expectVerified(copy);
    before.expectSame();
}

} // namespace
