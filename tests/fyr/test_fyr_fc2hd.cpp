// fyr_fc2hd: the cards of a FitsChan written at the end of the current
// header -- a round trip through fyr_hd2fc that CFITSIO, fitsverify and
// astropy agree on; appending and clearing; END cards; cards CFITSIO
// refuses; the inherited status and the failures of the object library,
// the card count and the unit.
#include "header_test.h"

#include <fyrenv/units.h>

#include <algorithm>
#include <sstream>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;
using hdrtest::headerCards;
using hdrtest::UnitFile;

namespace {

class Fc2hdTest : public hdrtest::HeaderTest {
  protected:
    void fc2hd(int fc, int clear, const UnitFile &file) {
        fyr_fc2hd_(&fc, &clear, file.unitPtr(), &status);
    }
};

// A value long enough for three cards, with quotes and an ampersand in it.
const char LONG_TEXT[] = "This value runs over several cards, O'Neill's quote and an ampersand & "
                         "included, so that CFITSIO must carry it on CONTINUE cards to its end.";

// A primary image whose header holds what a reader could get wrong: a
// quote in a string, a long string on CONTINUE cards, a HIERARCH keyword,
// commentary and blank cards, and a keyword written twice.
void writeRichImage(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    long naxes[2] = {4, 3};
    fits_create_img(file, SHORT_IMG, 2, naxes, &fstat);
    short pixels[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    fits_write_img(file, TSHORT, 1, 12, pixels, &fstat);
    fits_write_key_str(file, "OBJECT", "M31", "target", &fstat);
    fits_write_key_str(file, "OBSERVER", "O'Brien", "a quote inside the string", &fstat);
    fits_write_key_longwarn(file, &fstat);
    fits_write_key_longstr(file, "LONGSTR", LONG_TEXT, "carried on CONTINUE cards", &fstat);
    fits_write_key_str(file, "HIERARCH ESO DET CHIP NAME", "CCD-42 left", "a HIERARCH keyword",
                       &fstat);
    fits_write_key_dbl(file, "EXPTIME", 1234.5, 6, "seconds", &fstat);
    fits_write_key_log(file, "FLAG", 1, "a logical", &fstat);
    fits_write_key_lng(file, "REPEAT", 1, "first of two", &fstat);
    fits_write_comment(file, "a comment card", &fstat);
    fits_write_record(file, "        ", &fstat);
    fits_write_history(file, "a history card", &fstat);
    fits_write_key_lng(file, "REPEAT", 2, "second of two", &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// astropy's reading of HDU `hdu` (from 0): "KEYWORD<tab>value" lines.
std::vector<std::string> astropyCards(const std::string &path, int hdu) {
    int rc = 0;
    std::string output =
        fyrtest::run(std::string("/usr/bin/python3 ") + FYR_HEADER_FIDELITY_SCRIPT + " '" + path +
                         "' " + std::to_string(hdu),
                     &rc);
    EXPECT_EQ(rc, 0) << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines of astropy's reading whose keyword is not structural.
std::vector<std::string> withoutStructure(const std::vector<std::string> &lines) {
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        std::string keyword = line.substr(0, line.find('\t'));
        bool structural = keyword == "SIMPLE" || keyword == "XTENSION" || keyword == "BITPIX" ||
                          keyword == "EXTEND" || keyword == "PCOUNT" || keyword == "GCOUNT" ||
                          keyword.starts_with("NAXIS");
        if (!structural) kept.push_back(line);
    }
    return kept;
}

const std::vector<std::string> STRUCTURAL = {"SIMPLE", "XTENSION", "BITPIX", "NAXIS",
                                             "EXTEND", "PCOUNT",   "GCOUNT"};

// The rich header read into a FitsChan, cleaned of its structure and
// written after the structure of a new image extension: every other card
// must arrive byte for byte, in order, and the file must stay valid.
TEST_F(Fc2hdTest, RoundTripThroughAFitsChanKeepsEveryCard) {
    const std::string source = dir.file("rich.fits");
    const std::string target = dir.file("copy.fits");
    writeRichImage(source);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    Cards read;
    {
        UnitFile in = UnitFile::open(source);
        read = headerCards(in.fits());
        fyr_hd2fc_(in.unitPtr(), &fc, &status);
    }
    fyr_clean_(&fc, &status);
    ASSERT_EQ(status, 0);

    Cards written;
    {
        UnitFile out = UnitFile::create(target);
        long naxes[2] = {4, 3};
        short pixels[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        int fstat = 0;
        fits_create_img(out.fits(), SHORT_IMG, 2, naxes, &fstat);
        fits_write_img(out.fits(), TSHORT, 1, 12, pixels, &fstat);
        ASSERT_EQ(fstat, 0);
        fc2hd(fc, 0, out);
        ASSERT_EQ(status, 0);
        written = headerCards(out.fits());
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);

    Cards expected = hdrtest::withoutKeywords(read, STRUCTURAL);
    ASSERT_EQ(expected.size(), 20u) << "the fixture is not what the test expects";
    EXPECT_EQ(hdrtest::withoutKeywords(written, STRUCTURAL), expected);
    ASSERT_EQ(written.size(), 7u + expected.size()) << "only the extension's structure is added";
    EXPECT_TRUE(written[0].starts_with("XTENSION= 'IMAGE   '")) << written[0];

    if (!fyrtest::haveFitsverify()) {
        GTEST_SKIP() << "fitsverify is missing: the written file is not verified";
    }
    EXPECT_EQ(fyrtest::fitsverifyErrors(target), "");
    if (!fyrtest::haveAstropy()) {
        GTEST_SKIP() << "astropy is missing under /usr/bin/python3: the written header was not "
                        "read by a second reader";
    }
    std::vector<std::string> original = withoutStructure(astropyCards(source, 0));
    std::vector<std::string> copy = withoutStructure(astropyCards(target, 1));
    EXPECT_EQ(copy, original);
    for (const std::string &line :
         {std::string("OBSERVER\tO'Brien"), std::string("LONGSTR\t") + LONG_TEXT,
          std::string("ESO DET CHIP NAME\tCCD-42 left"), std::string("EXPTIME\t1234.5"),
          std::string("FLAG\tT"), std::string("\t"), std::string("HISTORY\ta history card")})
        EXPECT_EQ(std::count(copy.begin(), copy.end(), line), 1) << "astropy did not find " << line;
    auto repeats = std::vector<std::string>{};
    for (const std::string &line : copy)
        if (line.starts_with("REPEAT\t")) repeats.push_back(line);
    EXPECT_EQ(repeats, (std::vector<std::string>{"REPEAT\t1", "REPEAT\t2"}));
}

// Without clear the FitsChan's cards follow the header's own, all of them
// in order: duplicates too, and a card that only begins with END; the END
// card itself is left out.
TEST_F(Fc2hdTest, AppendsAfterTheExistingCardsLeavingOutOnlyTheEndCard) {
    const std::string path = dir.file("append.fits");
    UnitFile file = UnitFile::create(path);
    Cards before = headerCards(file.fits());
    const Cards cards = {card("FIRST   = 'one'"),
                         card("REPEAT  =                    1"),
                         card("REPEAT  =                    2"),
                         card("END"),
                         card("ENDTIME = '12:00:00'         / begins with END"),
                         card("LAST    = 'two'")};
    int fc = channelOf(cards);

    fc2hd(fc, 0, file);

    EXPECT_EQ(status, 0);
    Cards expected = before;
    for (const std::string &text : cards)
        if (text != card("END")) expected.push_back(text);
    EXPECT_EQ(headerCards(file.fits()), expected);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
    EXPECT_TRUE(file.close());
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
    }
}

// With clear (any non-zero flag) every card of a ten-card header goes
// before the FitsChan's cards are written, so the header is exactly the
// FitsChan's.
TEST_F(Fc2hdTest, ClearDeletesEveryCardFirst) {
    const Cards cards = {card("SIMPLE  =                    T"),
                         card("BITPIX  =                    8"),
                         card("NAXIS   =                    0"),
                         card("EXTEND  =                    T"),
                         card("NEW1    = 'fresh'"),
                         card("NEW2    =                   42")};
    for (int clear : {1, -1}) {
        SCOPED_TRACE("clear " + std::to_string(clear));
        const std::string path = dir.file("clear.fits");
        fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1"), card("OLD2    = 2"),
                                              card("OLD3    = 3"), card("NEW1    = 'stale'")});
        UnitFile file = UnitFile::open(path, "UPDATE");
        ASSERT_EQ(headerCards(file.fits()).size(), 10u);
        int fc = channelOf(cards);

        fc2hd(fc, clear, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(headerCards(file.fits()), cards);
        EXPECT_TRUE(file.close());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
        }
    }
}

TEST_F(Fc2hdTest, EmptyChannelOnlyDeletesWithClearAndChangesNothingWithout) {
    const std::string path = dir.file("empty.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int fc = channelOf({});

    fc2hd(fc, 0, file);
    EXPECT_EQ(headerCards(file.fits()), before);
    fc2hd(fc, 1, file);
    EXPECT_TRUE(headerCards(file.fits()).empty());
    EXPECT_EQ(status, 0);

    // Put the structure back so that the file closes cleanly.
    int fstat = 0;
    for (int i = 0; i < 4; ++i)
        fits_write_record(file.fits(), before[i].c_str(), &fstat);
    EXPECT_EQ(fstat, 0);
    EXPECT_TRUE(file.close());
}

struct LeftOutCase {
    const char *name;
    Cards cards;       // the FitsChan, in order
    Cards written;     // what the header gains
    const char *shown; // the warning, or null
};

const LeftOutCase LEFT_OUT_CASES[] = {
    // Cards fyr_hd2fc takes in but CFITSIO will not write.
    {"cards CFITSIO refuses",
     {card("GOOD1   = 1"), card("KEY1 = 5"), card("AB=CD"), card("BAD KEY = 1"), card("KEY@ = 1"),
      card("BAD$KEY = 2"), card("GOOD2   = 3")},
     {card("GOOD1   = 1"), card("GOOD2   = 3")},
     "! WARNING: 5 FITS header cards could not be written and were left out."},
    // A card keyed END would end the header for every CFITSIO reader; in
    // lower case too, since CFITSIO writes keywords in upper case. A whole
    // END card is left out without a word, and ENDTIME is any keyword.
    {"cards keyed END",
     {card("GOOD1   = 1"), card("END     = 'x'"), card("end     = 'x'"), card("END      junk"),
      card("END"), card("end"), card("ENDTIME = '12:00:00'"), card("GOOD2   = 3")},
     {card("GOOD1   = 1"), card("ENDTIME = '12:00:00'"), card("GOOD2   = 3")},
     "! WARNING: 3 FITS header cards could not be written and were left out."},
    {"nothing left out", {card("GOOD1   = 1"), card("END")}, {card("GOOD1   = 1")}, nullptr},
};

// Cards that cannot be written are passed over, so that the cards after
// them still are, and counted in one warning shown at once; the call
// succeeds and the caller's pending reports stay. What is written is a
// header that CFITSIO, fitsverify and astropy read alike.
TEST_F(Fc2hdTest, CardsLeftOutAreCountedInOneWarning) {
    for (const LeftOutCase &test : LEFT_OUT_CASES) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.file("refuse.fits");
        fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
        UnitFile file = UnitFile::open(path, "UPDATE");
        Cards expected = headerCards(file.fits());
        expected.insert(expected.end(), test.written.begin(), test.written.end());
        int fc = channelOf(test.cards);
        int earlier = FYR__ERROR;
        reportError("EARLIER", "a report the caller has pending", &earlier);

        fyrtest::Shown shown;
        status = 0;
        fc2hd(fc, 0, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(headerCards(file.fits()), expected);
        if (test.shown != nullptr) {
            EXPECT_EQ(shown.errors, (std::vector<std::string>{test.shown}));
        } else {
            EXPECT_TRUE(shown.errors.empty());
        }
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"a report the caller has pending"}));
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
        fyrtest::discardReports();
        ASSERT_TRUE(file.close());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
        }
        if (fyrtest::haveAstropy()) {
            std::vector<std::string> keywords;
            for (const std::string &line : astropyCards(path, 0))
                keywords.push_back(line.substr(0, line.find('\t')));
            std::vector<std::string> cfitsio;
            for (const std::string &text : expected)
                cfitsio.push_back(text.substr(0, text.find_first_of(" =")));
            EXPECT_EQ(keywords, cfitsio) << "astropy sees another header than CFITSIO";
        }
    }
}

TEST_F(Fc2hdTest, NonZeroStatusOnEntryDoesNothing) {
    const std::string path = dir.file("plain.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int fc = channelOf({card("NEW1    = 1")});

    status = 123;
    fc2hd(fc, 1, file);

    EXPECT_EQ(status, 123);
    EXPECT_EQ(headerCards(file.fits()), before);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
}

// An identifier that names no FitsChan: the object library's failure ends
// the walk and is returned as it stands; nothing is written.
TEST_F(Fc2hdTest, ObjectLibraryFailureEndsTheWalkWithItsReport) {
    const std::string path = dir.file("plain.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int map = kelKeyMap(" ", &status);

    fc2hd(map, 0, file);

    EXPECT_EQ(status, KEL__ERROR);
    std::vector<std::string> texts = fyrtest::pendingTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("kelClear: ")) << texts[0];
    EXPECT_EQ(headerCards(file.fits()), before);
}

// The HDU under the unit is deleted through a second handle, so CFITSIO
// cannot count its cards; its failed move leaves the handle on the primary
// HDU. Nothing may be deleted there, the writing goes on as without clear
// (so the card lands after the primary's own), and the call reports
// nothing and leaves CFITSIO's stack empty.
TEST_F(Fc2hdTest, FailedCardCountWithClearDeletesNothing) {
    const std::string path = dir.file("two.fits");
    Cards primary;
    {
        UnitFile maker = UnitFile::create(path);
        primary = headerCards(maker.fits());
        long naxes[2] = {4, 3};
        int fstat = 0;
        fits_create_img(maker.fits(), SHORT_IMG, 2, naxes, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    {
        UnitFile file = UnitFile::open(path + "[1]", "UPDATE");
        hdrtest::deleteHduUnder(file.fits());
        int fc = channelOf({card("NEW1    = 1")});

        fc2hd(fc, 1, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
    }
    UnitFile reopened = UnitFile::open(path);
    primary.push_back(card("NEW1    = 1"));
    EXPECT_EQ(headerCards(reopened.fits()), primary);
}

TEST_F(Fc2hdTest, UnitWithoutAnOpenFileIsReported) {
    int reserved = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(status, 0);
    int fc = channelOf({card("NEW1    = 1")});
    int clear = 1;

    for (int unit : {reserved, FYR__NOLUN, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        fyrtest::discardReports();
        status = 0;
        fyr_fc2hd_(&fc, &clear, &unit, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"FYR_FC2HD: No FITS file is open under unit " +
                                            std::to_string(unit) + "."}));
    }
    releaseUnit(reserved, &status);
}

} // namespace
