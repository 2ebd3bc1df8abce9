// fyr_whisr, fyr_hecho, fyr_hdate and fyrWhisr: the HISTORY section of a
// dataset's history, card by card, in a file that fitsverify accepts; the
// dates as shown; the callback on its own; the failures of the history
// service and of CFITSIO; the C function's steps.
#include "header_test.h"
#include "live_objects.h"
#include <fyrenv/history.h>

#include <memory>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::headerCards;
using hdrtest::UnitFile;
using Texts = std::vector<std::string>;

namespace {

// Runs the history writer against a real FITS file and compares the header it leaves with literal
// cards. A history dataset is opened along with the fixture; create() makes the FITS file and
// saves the cards it starts with, whisr() hands both to the routine, and written() returns what
// came after the saved cards, so create() has to come first. The routine and its callback share
// the unit number in the common area, which some tests set by hand to reach the callback alone or
// to prove that nothing ran. The date conversion needs no file and has its own parameterised
// suite.
const Cards NEW_FILE = {
    card("SIMPLE  =                    T"), card("BITPIX  =                    8"),
    card("NAXIS   =                    0"), card("EXTEND  =                    T")};

class WhisrTest : public hdrtest::HeaderTest {
  protected:
    // The dataset is closed with a status of its own, because several tests end with the shared
    // one non-zero. The base class tears down last.
    void TearDown() override {
        int ending = 0;
        historyClose(dataset, &ending);
        HeaderTest::TearDown();
    }
    // A new file, whose own cards written() leaves out.
    UnitFile create(const std::string &path = "h.fit") {
        UnitFile file = UnitFile::create(path);
        // The snapshot is taken before anything is written. A second create() replaces it, so
        // written() is meaningful just for files made like the latest one.
        newFile = headerCards(file.fits());
        return file;
    }
    // The cards after those of the new file.
    Cards written(const UnitFile &file) const { return writtenTo(file.fits()); }
    Cards writtenTo(fitsfile *file) const {
        Cards cards = headerCards(file);
        // The saved cards are dropped by count, not by content. The min() keeps the erase inside
        // the vector when the header is shorter than the snapshot; the result is then empty.
        cards.erase(cards.begin(), cards.begin() + std::min(cards.size(), newFile.size()));
        return cards;
    }
    // Two records of three lines each, every line fitting on one card.
    void addTwoRecords() {
        // The null reference makes the record's Dataset card fall back on the name the history was
        // opened with, m31_flat; the second record gives its own, m31_flat.sdf.
        int r1 = historyAddRecord(dataset, "2010-FEB-28 01:02:03.456", "KAPPA:ADD", "ann", "node7",
                                  72, nullptr, &status);
        for (const char *line : {"IN1=a.sdf", "IN2=b.sdf", "OUT=m31_flat"})
            historyAddText(dataset, r1, line, &status);
        int r2 = historyAddRecord(dataset, "2011-DEC-31 23:59:59.999", "CCDPACK:FLAT", "bob",
                                  "node8.example.org", 72, "m31_flat.sdf", &status);
        for (const char *line : {"Flat field made from 12 frames", "  indented line", "last"})
            historyAddText(dataset, r2, line, &status);
        // An ASSERT in a helper leaves just the helper, so a failure here is recorded but the
        // calling test goes on.
        ASSERT_EQ(status, 0);
    }
    void whisr(const UnitFile &file) { fyr_whisr_(&dataset, file.unitPtr(), &status); }
    Cards newFile;
    // The initializer may use status because the base class part is constructed before the members
    // of this class.
    int dataset = historyOpen("m31_flat", "2009-JAN-05 13:22:41.000", "NORMAL", &status);
};

// The four cards of a history without records. The date given as 2009-JAN-05 appears as 2009 Jan
// 05, and the third card carries the record count, which tests with records have to replace.
const Cards HEAD = {card(""), card("HISTORY History structure created 2009 Jan 05 13:22:41.000"),
                    card("HISTORY Update mode: NORMAL     Current record: 0"), card("")};

TEST_F(WhisrTest, AHistoryWithoutRecordsGivesFourCards) {
    UnitFile file = create();
    // Taken once the file is open, so that the later comparison covers just what the call itself
    // might leave behind.
    fyrtest::Resources before;
    whisr(file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(file), HEAD);
    EXPECT_EQ(fyr_com_.ffunit, file.unit()) << "the unit stays in the common area";
    EXPECT_EQ(fyrtest::Resources(), before);
}

TEST_F(WhisrTest, TwoRecordsOfThreeLinesGiveTwentyCardsThatFitsverifyAccepts) {
    addTwoRecords();
    UnitFile file = create();
    whisr(file);
    EXPECT_EQ(status, 0);
    Cards expected = HEAD;
    // Of the opening cards just the count differs, 2 in place of 0.
    expected[2] = card("HISTORY Update mode: NORMAL     Current record: 2");
    // Each record gives eight cards: date, user, dataset, an empty HISTORY card, three text lines
    // and a blank card. With the four opening cards that makes 4 + 2 * 8 = 20.
    const Cards records = {
        card("HISTORY 1: 2010 Feb 28 01:02:03.456 - KAPPA:ADD"),
        card("HISTORY User: ann   Host: node7  Width: 72"),
        card("HISTORY Dataset: m31_flat"),
        card("HISTORY"),
        card("HISTORY IN1=a.sdf"),
        card("HISTORY IN2=b.sdf"),
        card("HISTORY OUT=m31_flat"),
        card(""),
        card("HISTORY 2: 2011 Dec 31 23:59:59.999 - CCDPACK:FLAT"),
        card("HISTORY User: bob   Host: node8.example.org  Width: 72"),
        card("HISTORY Dataset: m31_flat.sdf"),
        card("HISTORY"),
        card("HISTORY Flat field made from 12 frames"),
        card("HISTORY   indented line"),
        card("HISTORY last"),
        card(""),
    };
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(written(file), expected);
    ASSERT_EQ(expected.size(), 20U);
    // The file has to be complete on disk before another program reads it. The card comparison
    // stands above the skip, so it runs without fitsverify too.
    ASSERT_TRUE(file.close());
    if (!fyrtest::haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fyrtest::fitsverifyErrors("h.fit"), "");
}

TEST_F(WhisrTest, ARecordOfManyLinesArrivesWholeAcrossSeveralCallbacks) {
    // With a null date the date card's text is not fixed in advance, so this test checks the
    // number of cards and the text lines, not that card.
    int record = historyAddRecord(dataset, nullptr, "app", "u", "h", 20, nullptr, &status);
    Cards lines;
    for (int i = 1; i <= 19; ++i) {
        std::string line = "line " + std::to_string(i);
        historyAddText(dataset, record, line.c_str(), &status);
        lines.push_back(card("HISTORY " + line));
    }
    UnitFile file = create();
    whisr(file);
    EXPECT_EQ(status, 0);
    Cards cards = written(file);
    // Four opening cards, four that introduce the record, 19 lines and the closing blank card, 28
    // in all. The lines therefore fill indexes 8 to 26.
    ASSERT_EQ(cards.size(), 4U + 4U + 19U + 1U);
    EXPECT_EQ(Cards(cards.begin() + 8, cards.begin() + 27), lines);
}

// One record's facts and lines that do not fit a card as they stand, with
// the cards the record gets after its date line.
struct WholeCase {
    const char *name;
    std::string user;
    std::string reference;
    Texts lines;
    // Leaves out the record's date card, which holds the record number and is checked separately.
    Cards cards;
};

// A card has room for 72 characters after "HISTORY ". "User: " takes 6, the name 60 and three
// blanks 3, so "Hos" fills the card and "t: node7" starts the next.
const std::string LONG_USER(60, 'u');
// 150 characters in all. After the 9 of "Dataset: " the first card takes 63, the second 72 and the
// third the remaining 15.
const std::string LONG_REFERENCE = std::string(140, 'r') + "/m31.sdf.1";

// Text is split at exactly 72 characters, even inside a word. Escaping works byte by byte, so the
// two bytes of an accented letter become eight characters, and a tab is escaped like other control
// bytes.
const WholeCase WHOLE_CASES[] = {
    {"a 60-character user keeps the host and the width",
     LONG_USER,
     "m31",
     {},
     {card("HISTORY User: " + LONG_USER + "   Hos"), card("HISTORY t: node7  Width: 72"),
      card("HISTORY Dataset: m31"), card("HISTORY"), card("")}},
    {"a 150-character reference goes on two further cards",
     "ann",
     LONG_REFERENCE,
     {},
     {card("HISTORY User: ann   Host: node7  Width: 72"),
      card("HISTORY Dataset: " + LONG_REFERENCE.substr(0, 63)),
      card("HISTORY " + LONG_REFERENCE.substr(63, 72)),
      card("HISTORY " + LONG_REFERENCE.substr(135)), card("HISTORY"), card("")}},
    {"bytes a header cannot hold are shown as \\xNN",
     "jos\xC3\xA9",
     "m31",
     {"caf\xC3\xA9 au lait", "a\tb", "bell\a", "\x7F\x01 and \xFF"},
     {card("HISTORY User: jos\\xC3\\xA9   Host: node7  Width: 72"), card("HISTORY Dataset: m31"),
      card("HISTORY"), card("HISTORY caf\\xC3\\xA9 au lait"), card("HISTORY a\\x09b"),
      card("HISTORY bell\\x07"), card("HISTORY \\x7F\\x01 and \\xFF"), card("")}},
};

TEST_F(WhisrTest, EveryFactAndLineIsWrittenWhole) {
    for (const WholeCase &test : WHOLE_CASES) {
        SCOPED_TRACE(test.name);
        int record =
            historyAddRecord(dataset, "2010-FEB-28 01:02:03.456", "KAPPA:ADD", test.user.c_str(),
                             "node7", 72, test.reference.c_str(), &status);
        for (const std::string &line : test.lines)
            historyAddText(dataset, record, line.c_str(), &status);
        ASSERT_EQ(status, 0);
        UnitFile file = create("whole.fit");
        whisr(file);
        EXPECT_EQ(status, 0);
        Cards cards = written(file);
        ASSERT_GE(cards.size(), HEAD.size() + 1);
        EXPECT_EQ(cards[HEAD.size()], card("HISTORY " + std::to_string(record) +
                                           ": 2010 Feb 28 01:02:03.456 - KAPPA:ADD"));
        // Starts one past the opening cards to step over the date card, already compared. The cast
        // keeps the iterator arithmetic signed.
        EXPECT_EQ(Cards(cards.begin() + static_cast<long>(HEAD.size()) + 1, cards.end()),
                  test.cards);
        ASSERT_TRUE(file.close());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors("whole.fit"), "");
        }
        // Each case needs a history of its own; otherwise the records of earlier cases would be
        // listed before the one under test. TearDown closes the last one opened.
        historyClose(dataset, &status);
        dataset = historyOpen("m31_flat", "2009-JAN-05 13:22:41.000", "NORMAL", &status);
    }
}

// The dataset names nothing: the history service reports, no HISTORY card
// is written with text that was never made, and the record loop is left
// out; only the two blank cards, whose text is fixed, are written.
TEST_F(WhisrTest, AHistoryServiceFailureWritesNoCardOfUndefinedText) {
    UnitFile file = create();
    // A number far from the one handle this test holds, so the failure comes from the history
    // service while the FITS unit is good.
    int missing = dataset + 1000;
    fyr_whisr_(&missing, file.unitPtr(), &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(written(file), (Cards{card(""), card("")}));
    Texts reports = fyrtest::pendingTexts();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("names no open dataset"), std::string::npos) << reports[0];
}

// The HDU under the unit is deleted through another handle, so every
// write fails: one chain of reports at the end, the history service's
// calls and the callback having gone on.
TEST_F(WhisrTest, ACfitsioFailureIsReportedOnceAtTheEnd) {
    addTwoRecords();
    UnitFile file = create();
    int fstat = 0;
    long naxes[1] = {0};
    // The new image becomes the current HDU, and it is the one then deleted, so the unit stays
    // open with its current HDU gone.
    fits_create_img(file.fits(), BYTE_IMG, 0, naxes, &fstat);
    ASSERT_EQ(fstat, 0);
    hdrtest::deleteHduUnder(file.fits());
    whisr(file);
    EXPECT_EQ(status, FYR__ERROR);
    std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
    // At least two: the routine's own report first, then one or more that carry CFITSIO's
    // messages.
    ASSERT_GE(reports.size(), 2U);
    EXPECT_EQ(reports[0].name, "FYR_WHISR_ERR");
    EXPECT_EQ(reports[0].text, "FTPHIS: Error writing to HISTORY header card.   Error was:");
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].name, "FITSIO_ERR") << reports[i].text;
    for (const fyrtest::Report &report : reports)
        EXPECT_EQ(report.status, FYR__ERROR);
}

TEST_F(WhisrTest, NothingIsDoneWhileTheStatusIsSet) {
    UnitFile file = create();
    // Zero serves as a marker: had the routine gone past its status test, it would have stored the
    // file's unit here.
    fyr_com_.ffunit = 0;
    status = 7;
    whisr(file);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(written(file), Cards());
    EXPECT_EQ(fyr_com_.ffunit, 0);
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

TEST_F(WhisrTest, TheCallbackWritesEachLineAtItsFullLengthToTheCommonUnit) {
    UnitFile file = create();
    fyr_com_.ffunit = file.unit();
    // Two Fortran strings of 10 characters laid end to end, 20 in all, with no terminator between
    // them. The length goes as the trailing argument of the call, and the padding blanks do not
    // count as content on the cards.
    const std::string lines = "first     second    ";
    int nlines = 0;
    fyr_hecho_(&nlines, lines.data(), &status, 10);
    EXPECT_EQ(written(file), Cards()) << "no line, no card";
    nlines = 2;
    fyr_hecho_(&nlines, lines.data(), &status, 10);
    // This third call repeats valid input, so the two cards expected below also prove that a
    // non-zero status stops the writing.
    status = 3;
    fyr_hecho_(&nlines, lines.data(), &status, 10);
    EXPECT_EQ(status, 3) << "tested, never set";
    EXPECT_EQ(written(file), (Cards{card("HISTORY first"), card("HISTORY second")}));

    // A line longer than a card goes on a further HISTORY card.
    status = 0;
    // 100 characters split into 72 and 28. The comparison skips the first two cards, left by the
    // calls above.
    std::string longLine(100, 'x');
    nlines = 1;
    fyr_hecho_(&nlines, longLine.data(), &status, 100);
    Cards cards = written(file);
    EXPECT_EQ(
        Cards(cards.begin() + 2, cards.end()),
        (Cards{card("HISTORY " + std::string(72, 'x')), card("HISTORY " + std::string(28, 'x'))}));

    // With no file under the common unit nothing is written or reported.
    fyr_com_.ffunit = 0;
    fyr_hecho_(&nlines, longLine.data(), &status, 100);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

struct DateCase {
    // Also becomes the suffix of the generated test's name, so it may hold letters and digits but
    // no blanks.
    const char *name;
    std::string given;
    int status;
    std::string shown;
};

// GoogleTest finds this function by argument type and prints the name in place of the raw bytes of
// the structure.
void PrintTo(const DateCase &date, std::ostream *out) {
    *out << date.name;
}

class HdateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(HdateTest, ShowsTheDateAsOnTheCards) {
    // The routine edits the text in place, so it gets a copy; the test parameter itself is
    // constant.
    std::string date = GetParam().given;
    int status = GetParam().status;
    fyr_hdate_(date.data(), &status, static_cast<fyr::FortranLength>(date.size()));
    EXPECT_EQ(date, GetParam().shown);
    EXPECT_EQ(status, GetParam().status);
}

// The fifth and ninth characters become blanks and the seventh and eighth lower case, whatever
// they hold: abcdEFGHi gives "abcd Fgh ". Text past the 24th character is blanked, an argument of
// eight characters is not overrun, and a set status leaves everything alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, HdateTest,
    ::testing::Values(
        DateCase{"Layout", "2009-JAN-05 13:22:41.000", 0, "2009 Jan 05 13:22:41.000"},
        DateCase{"LongerArgument", "2009-JAN-05 13:22:41.000extras", 0,
                 "2009 Jan 05 13:22:41.000      "},
        DateCase{"EightCharacters", "2011-DEC", 0, "2011 Dec"},
        DateCase{"OtherCharactersKeepTheirPlace", "abcdEFGHijklmnop", 0, "abcd Fgh jklmnop"},
        DateCase{"StatusSet", "2009-JAN-05 13:22:41.000", 1, "2009-JAN-05 13:22:41.000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WhisrTest, TheCFunctionCarriesTheFileAndStatus) {
    UnitFile file = create();
    fyrWhisr(dataset, file.fits(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(file), HEAD);

    status = 5;
    fyrWhisr(dataset, file.fits(), &status);
    EXPECT_EQ(status, 5) << "a non-zero status comes back unchanged";
    // The count is still that of the first call, so the second one added nothing.
    EXPECT_EQ(written(file).size(), HEAD.size());
    EXPECT_TRUE(fyrtest::pendingTexts().empty());

    status = 0;
    // A null pointer is carried as unit -999, and the refusal comes from the routine's ordinary
    // check of the unit.
    fyrWhisr(dataset, nullptr, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"FYR_WHISR: No FITS file is open under unit -999."}));
}

TEST_F(WhisrTest, AnUnexportablePointerIsReportedAndNothingIsWritten) {
    { UnitFile made = create(); }
    fitsfile *plain = nullptr;
    int fstat = 0;
    // Held on the heap so that its life can end in mid-test: the table stays full during the call
    // and is released before the file is closed.
    auto full = std::make_unique<fyrtest::FullUnitTable>();
    fits_open_file(&plain, "h.fit", READWRITE, &fstat);
    ASSERT_EQ(fstat, 0);
    fyrWhisr(dataset, plain, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
    // This handle sees exactly the cards saved by create(), so no card was added.
    EXPECT_EQ(headerCards(plain), newFile);
    full.reset();
    fits_close_file(plain, &fstat);
}

} // namespace
