// fyr_ft2bt: tables read from astropy's files written back and checked by
// astropy (values, CHECKSUM, DATASUM, one EXTNAME) and fitsverify; the
// existing-extension rules with the "WCS-TAB" exception; the HDU current on
// return; each failure with its reports in order; no leaks.
#include "table_test.h"

#include <cstdint>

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

} // namespace
