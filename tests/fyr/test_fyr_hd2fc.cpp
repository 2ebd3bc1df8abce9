// fyr_hd2fc: the header of the current HDU into a FitsChan -- cards in
// order, refused cards left out with one warning, an empty header, the
// inherited status, and its failures (card count, FitsChan, unit).
#include "header_test.h"

#include <fyrenv/units.h>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;
using hdrtest::UnitFile;

namespace {

class Hd2fcTest : public hdrtest::HeaderTest {
  protected:
    // A FitsChan of two cards whose second card is current: what a call
    // that must leave the FitsChan alone is checked against.
    int heldChannel() {
        int fc = channelOf({card("OLD1    = 1"), card("OLD2    = 2")});
        kelSetCard(fc, 2, &status);
        return fc;
    }
    void expectHeldChannel(int fc) {
        EXPECT_EQ(cardsOf(fc), (Cards{card("OLD1    = 1"), card("OLD2    = 2")}));
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), 2) << "the current card moved";
    }
};

const Cards STRUCTURE = {card("SIMPLE  =                    T"),
                         card("BITPIX  =                    8"),
                         card("NAXIS   =                    0")};

Cards withStructure(const Cards &cards) {
    Cards all = STRUCTURE;
    all.insert(all.end(), cards.begin(), cards.end());
    return all;
}

struct RefusalCase {
    const char *name;
    Cards header;        // after SIMPLE, BITPIX, NAXIS
    Cards kept;          // what the FitsChan must hold after them
    const char *warning; // what the error stream shows, or null
};

// Cards with a byte outside printable ASCII: the FitsChan refuses them,
// while CFITSIO reads them as they stand (its writing routines would mend
// them, so the fixture is written byte by byte).
const std::string BAD_CONTROL = card("BADCTRL = 'a\x01z'");
const std::string BAD_DELETE = card("BADDEL  = 'a\x7fz'");
const std::string BAD_HIGH = card("BADHIGH = 'caf\xe9'");

// Cards holding a NUL: inside a string, after the text among the trailing
// blanks, and in the last column. Taken as C strings they would come in
// cut short at the NUL.
using namespace std::string_view_literals;
const std::string NUL_INSIDE = card("NULKEY  = 'a\0b'"sv);
const std::string NUL_AFTER = card("NULEND  = 'ab'  \0"sv);
const std::string NUL_LAST = card("NULLAST = 'ab'").substr(0, 79) + '\0';

const RefusalCase REFUSAL_CASES[] = {
    {"every card taken",
     {card("OBJECT  = 'M31     '"), card("COMMENT a comment"), card(""), card("HISTORY a history"),
      card("OBJECT  = 'again   '")},
     {card("OBJECT  = 'M31     '"), card("COMMENT a comment"), card(""), card("HISTORY a history"),
      card("OBJECT  = 'again   '")},
     nullptr},
    {"one card refused",
     {card("GOOD1   = 1"), BAD_CONTROL, card("GOOD2   = 2")},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 1 FITS header cards could not be read and were not used."},
    {"three cards refused, one of them the last",
     {card("GOOD1   = 1"), BAD_CONTROL, BAD_DELETE, card("GOOD2   = 2"), BAD_HIGH},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 3 FITS header cards could not be read and were not used."},
    {"cards holding a NUL",
     {card("GOOD1   = 1"), NUL_INSIDE, NUL_AFTER, NUL_LAST, card("GOOD2   = 2")},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 3 FITS header cards could not be read and were not used."},
};

TEST_F(Hd2fcTest, CopiesTheHeaderInOrderLeavingOutRefusedCardsWithOneWarning) {
    for (const RefusalCase &test : REFUSAL_CASES) {
        SCOPED_TRACE(test.name);
        fyrtest::discardReports();
        hdrtest::writeRawPrimary("raw.fits", withStructure(test.header));
        UnitFile file = UnitFile::open("raw.fits");
        int fc = heldChannel();
        int earlier = FYR__ERROR;
        reportError("EARLIER", "a report the caller has pending", &earlier);

        fyrtest::Shown shown;
        status = 0;
        fyr_hd2fc_(file.unitPtr(), &fc, &status);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(cardsOf(fc), withStructure(test.kept)) << "the cards held before must be gone";
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), 1) << "the first card must be current";
        if (test.warning != nullptr) {
            EXPECT_EQ(shown.errors, (std::vector<std::string>{test.warning}));
        } else {
            EXPECT_TRUE(shown.errors.empty());
        }
        EXPECT_TRUE(shown.messages.empty());
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"a report the caller has pending"}))
            << "a refused card's report must be discarded, the caller's kept";
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
    }
}

TEST_F(Hd2fcTest, HeaderOfOnlyEndGivesAnEmptyChannel) {
    UnitFile file = UnitFile::create("empty.fits");
    int fstat = 0;
    fits_create_hdu(file.fits(), &fstat);
    ASSERT_EQ(fstat, 0);
    int fc = heldChannel();

    fyrtest::Shown shown;
    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(cardsOf(fc).empty());
    EXPECT_TRUE(shown.errors.empty()) << "no card was left out, so no warning";
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);

    // Give the new HDU the cards it needs so that the file closes cleanly.
    for (const char *text :
         {"XTENSION= 'IMAGE   '", "BITPIX  = 8", "NAXIS   = 0", "PCOUNT  = 0", "GCOUNT  = 1"})
        fits_write_record(file.fits(), text, &fstat);
    EXPECT_EQ(fstat, 0);
    EXPECT_TRUE(file.close());
}

TEST_F(Hd2fcTest, NonZeroStatusOnEntryDoesNothing) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31'")});
    UnitFile file = UnitFile::open("plain.fits");
    int fc = heldChannel();

    fyrtest::Shown shown;
    status = 123;
    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, 123);
    expectHeldChannel(fc);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
    EXPECT_TRUE(shown.errors.empty());
}

TEST_F(Hd2fcTest, FailedCardCountIsReportedAndTheChannelKept) {
    {
        UnitFile maker = UnitFile::create("two.fits");
        long naxes[2] = {4, 3};
        int fstat = 0;
        fits_create_img(maker.fits(), SHORT_IMG, 2, naxes, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open("two.fits[1]", "UPDATE");
    hdrtest::deleteHduUnder(file.fits());
    int fc = heldChannel();

    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, FYR__ERROR);
    char described[FLEN_STATUS] = "";
    fits_get_errstatus(END_OF_FILE, described);
    std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "FYR_HD2FC_NHEAD");
    EXPECT_EQ(reports[0].text, "FTGHSP: Error obtaining the number of header cards.   Error was:");
    EXPECT_EQ(reports[1].name, "FITSIO_ERR");
    EXPECT_EQ(reports[1].text, described);
    expectHeldChannel(fc);
}

TEST_F(Hd2fcTest, IdentifierOfNoFitsChanReturnsTheObjectLibrarysFailure) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31'")});
    UnitFile file = UnitFile::open("plain.fits");
    int map = kelKeyMap(" ", &status);
    int annulled = kelFitsChan(nullptr, nullptr, " ", &status);
    kelAnnul(annulled, &status);
    ASSERT_EQ(status, 0);

    for (int fc : {map, annulled, 0}) {
        SCOPED_TRACE("identifier " + std::to_string(fc));
        fyrtest::discardReports();
        fyrtest::Shown shown;
        status = 0;
        fyr_hd2fc_(file.unitPtr(), &fc, &status);
        EXPECT_EQ(status, KEL__ERROR);
        std::vector<std::string> texts = fyrtest::pendingTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].starts_with("kelEmptyFits: ")) << texts[0];
        EXPECT_TRUE(shown.errors.empty()) << "the failure must not become a warning";
    }
}

TEST_F(Hd2fcTest, UnitWithoutAnOpenFileIsReported) {
    int reserved = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(status, 0);
    int fc = heldChannel();

    for (int unit : {reserved, FYR__NOLUN, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        fyrtest::discardReports();
        status = 0;
        fyr_hd2fc_(&unit, &fc, &status);
        EXPECT_EQ(status, FYR__ERROR);
        std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text,
                  "FYR_HD2FC: No FITS file is open under unit " + std::to_string(unit) + ".");
        expectHeldChannel(fc);
    }
    releaseUnit(reserved, &status);
}

} // namespace
