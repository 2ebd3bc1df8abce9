// kelRead: world coordinate descriptions read out of a FitsChan, one per
// read, each taking exactly its own cards; and the values the Wcs holds.
#include "kel_test.h"

#include <cstdio>
#include <cstdlib>

using keltest::card;
using keltest::cardsOf;
using keltest::channelOf;
using keltest::takeReports;
using Cards = std::vector<std::string>;

namespace {

// Feeds headers to kelRead and checks both sides of each read: the values held by the Wcs it
// returns, and the cards left in the channel. A read takes one description, the primary before the
// alternates in letter order, and returns 0 when none can be read, so repeated calls empty a
// channel of its descriptions. The card lists here are joined by padded into whole headers, and
// the fixture's helpers turn a Wcs into text, numbers or its alternate letter. The last tests read
// a large header and bound how the cost grows with its size.
const Cards STRUCTURE = {
    "SIMPLE  =                    T", "BITPIX  =                  -32",
    "NAXIS   =                    2", "NAXIS1  =                  100",
    "NAXIS2  =                  200", "OBJECT  = 'M31     '           / target",
};
// Fourteen cards, a number readLargeHeader relies on. CD2_2 has a D exponent on purpose, and there
// is no CDELTi, whose absence is checked.
const Cards PRIMARY = {
    "WCSAXES =                    2",
    "CTYPE1  = 'RA---TAN'",
    "CTYPE2  = 'DEC--TAN'",
    "CRPIX1  =                 50.5",
    "CRPIX2  =                100.5",
    "CRVAL1  =              10.6847",
    "CRVAL2  =              41.2690",
    "CD1_1   =           -2.777E-04",
    "CD1_2   =                  0.0",
    "CD2_1   =                  0.0",
    "CD2_2   =            2.777D-04",
    "CUNIT1  = 'deg     '",
    "RADESYS = 'ICRS'",
    "EQUINOX =               2000.0",
};
// Seven cards, also counted on by readLargeHeader. There is no WCSAXESA, so the number of axes has
// to come from the keywords.
const Cards ALTERNATE_A = {
    "WCSNAMEA= 'PIXEL'",
    "CTYPE1A = 'LINEAR'",
    "CTYPE2A = 'LINEAR'",
    "CRPIX1A =                  1.0",
    "CRPIX2A =                  1.0",
    "CDELT1A =                 0.01",
    "CDELT2A =                 0.01",
};
// DATE-OBS and MJD-OBS concern the observation, and kelRead leaves them in the channel along with
// the history.
const Cards TRAILER = {
    "DATE-OBS= '2020-01-01'",
    "MJD-OBS =              58849.0",
    "HISTORY made by hand",
};

// The cards of the parts given, in order, as the channel holds them.
Cards padded(std::initializer_list<const Cards *> parts) {
    Cards all;
    for (const Cards *part : parts)
        for (const std::string &text : *part)
            all.push_back(card(text));
    return all;
}

class KelWcsReadTest : public keltest::KelTest {
  protected:
    std::string textOf(int wcs, const char *keyword) {
        char value[30];
        if (!kelWcsGetC(wcs, keyword, value, sizeof value, &status)) return "<absent>";
        std::string text(value);
        // Trailing spaces are cut. For a value all of spaces find_last_not_of gives npos, and npos
        // + 1 wraps to 0, so the text is empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    double numberOf(int wcs, const char *keyword) {
        // Returned if the keyword is missing, so that the comparison in the caller fails as well
        // as the EXPECT_TRUE.
        double value = -999;
        EXPECT_TRUE(kelWcsGetD(wcs, keyword, &value, &status)) << keyword;
        return value;
    }
    char alternateOf(int wcs) {
        // A letter no description can have, so it cannot pass for a blank, A or B.
        char letter = '?';
        kelWcsAlternate(wcs, &letter, &status);
        return letter;
    }
    void readLargeHeader(int count);
};

TEST_F(KelWcsReadTest, EachReadTakesOneDescriptionAndLeavesTheRestInOrder) {
    // A comment between the two descriptions must keep its place when the cards on either side of
    // it are taken.
    const Cards comment = {"COMMENT the alternate description follows"};
    int fc = channelOf(padded({&STRUCTURE, &PRIMARY, &comment, &ALTERNATE_A, &TRAILER}));

    int primary = kelRead(fc, &status);
    ASSERT_NE(primary, 0);
    // The fourteen primary cards are gone, and the cards of alternate A are untouched until the
    // next read.
    EXPECT_EQ(cardsOf(fc), padded({&STRUCTURE, &comment, &ALTERNATE_A, &TRAILER}));
    char name[4];
    kelClassName(primary, name, sizeof name, &status);
    EXPECT_EQ(std::string(name), "Wcs");
    EXPECT_EQ(alternateOf(primary), ' ');
    EXPECT_EQ(kelWcsNAxis(primary, &status), 2);
    EXPECT_EQ(textOf(primary, "CTYPE1"), "RA---TAN");
    EXPECT_EQ(textOf(primary, "CUNIT1"), "deg");
    EXPECT_EQ(textOf(primary, "RADESYS"), "ICRS");
    EXPECT_EQ(textOf(primary, "CRPIX1"), "50.5") << "a number's text is as written";
    EXPECT_EQ(numberOf(primary, "CRVAL2"), 41.2690);
    EXPECT_EQ(numberOf(primary, "CD1_1"), -2.777e-4);
    EXPECT_EQ(numberOf(primary, "CD2_2"), 2.777e-4) << "a D exponent is read";
    EXPECT_EQ(numberOf(primary, "EQUINOX"), 2000.0);
    // Asking the primary for a keyword with the letter A finds nothing, though those cards are
    // still in the channel.
    EXPECT_EQ(textOf(primary, "CTYPE1A"), "<absent>");
    EXPECT_EQ(textOf(primary, "CDELT1"), "<absent>");

    int alternate = kelRead(fc, &status);
    ASSERT_NE(alternate, 0);
    EXPECT_EQ(cardsOf(fc), padded({&STRUCTURE, &comment, &TRAILER}));
    EXPECT_EQ(alternateOf(alternate), 'A');
    EXPECT_EQ(kelWcsNAxis(alternate, &status), 2) << "no WCSAXESA: the largest axis number";
    // A Wcs answers to its keywords without a letter or with its own, in either case; another
    // letter, as in CTYPE1B, is absent.
    EXPECT_EQ(textOf(alternate, "CTYPE1"), "LINEAR");
    EXPECT_EQ(textOf(alternate, "ctype2a"), "LINEAR");
    EXPECT_EQ(textOf(alternate, "CTYPE1B"), "<absent>");
    EXPECT_EQ(textOf(alternate, "WCSNAME"), "PIXEL");
    EXPECT_EQ(numberOf(alternate, "CDELT2A"), 0.01);

    // An end without error: 0 is returned, the status stays good and the channel is as it was.
    EXPECT_EQ(kelRead(fc, &status), 0) << "nothing more to read";
    EXPECT_EQ(cardsOf(fc), padded({&STRUCTURE, &comment, &TRAILER}));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(KelWcsReadTest, AlternatesComeInLetterOrderAfterThePrimary) {
    // The order in the channel is B, A, primary, the reverse of what the reads must give. CROTA2
    // has no letter, so it alone makes a primary description.
    int fc = channelOf({"CRPIX1B =                  2.0", "CRPIX1A =                  1.0",
                        "OTHER   =                    1", "CROTA2  =                 30.0"});
    std::string order;
    // kelRead returns 0 once OTHER is the only card left, which ends the loop.
    while (int wcs = kelRead(fc, &status))
        order += alternateOf(wcs);
    EXPECT_EQ(order, " AB");
    EXPECT_EQ(cardsOf(fc), (Cards{card("OTHER   =                    1")}));
    EXPECT_EQ(status, 0);
}

TEST_F(KelWcsReadTest, TheAxisCountIsWcsaxesOrElseTheLargestAxisNumber) {
    struct Case {
        Cards cards;
        int axes;
    };
    // Both indices of PCi_j are axes, so PC1_3 gives 3, but the 7 of PV2_7 numbers a parameter.
    // WCSAXES of 4 wins over the 1 of CRPIX1. In the fifth case CNPIX2 gives 2, and the 13 of
    // AMDX13 is not an axis. A keyword without an axis number gives 0.
    const Case cases[] = {
        {{"CRPIX1  = 1.0", "PC1_3   = 0.5", "PV2_7   = 1.0"}, 3},
        {{"WCSAXES = 4", "CRPIX1  = 1.0"}, 4},
        {{"PV5_0   = 1.0"}, 5},
        {{"RADESYS = 'FK5'"}, 0},
        {{"PLTRAH  = 0", "AMDX13  = 1E-06", "CNPIX2  = 200"}, 2},
        {{"WAT1_001= 'wtype=linear'", "A_ORDER = 3"}, 0},
    };
    for (const Case &given : cases) {
        int wcs = kelRead(channelOf(given.cards), &status);
        EXPECT_EQ(kelWcsNAxis(wcs, &status), given.axes) << given.cards.front();
    }
    EXPECT_EQ(status, 0);
}

TEST_F(KelWcsReadTest, KeywordsOfNoDescriptionStay) {
    // Near misses of real keywords: an index with a leading zero, an axis number of 0 or 100, a
    // keyword or alternate letter in lower case, a letter on a keyword that takes none, and the
    // right name inside a HIERARCH or COMMENT card. Cards of time and of the observatory's
    // position stay as well.
    const Cards cards = {
        card("CTYPE01 = 'RA---TAN'"),
        card("ctype1  = 'RA---TAN'"),
        card("CTYPE1a = 'RA---TAN'"),
        card("A_ORDERA=                    2"),
        card("PC1_001 =                  1.0"),
        card("PROJP10 =                  1.0"),
        card("WAT0_001= 'system=image'"),
        card("WAT1_01 = 'wtype=linear'"),
        card("PPO1    =                  0.0"),
        card("PLATEID = 'XJ123   '"),
        card("A_02_1  =                  1.0"),
        card("D2IM1A  = 'EXTVER: 1'"),
        card("PC1_0   =                  1.0"),
        card("CRPIX100=                  1.0"),
        card("CRPIX0  =                  1.0"),
        card("HIERARCH CTYPE1 = 'RA---TAN'"),
        card("COMMENT CTYPE1  = 'RA---TAN'"),
        card("PCOUNT  =                    0"),
        card("DATE-OBS= '2020-01-01T00:00:00'"),
        card("MJD-OBS =              58849.0"),
        card("TIMESYS = 'UTC     '"),
        card("MJDREF  =                  0.0"),
        card("OBSGEO-X=           -1601185.4"),
    };
    int fc = channelOf(cards);
    // With no card to take there is no description, so nothing is returned and nothing is removed.
    EXPECT_EQ(kelRead(fc, &status), 0);
    EXPECT_EQ(cardsOf(fc), cards);
    EXPECT_EQ(status, 0);
}

// The older forms are read into the primary description; the older
// EQUINOX and EPOCH strings give their numbers.
TEST_F(KelWcsReadTest, OlderFormsAreReadIntoThePrimary) {
    // Seven cards make three descriptions: the five without a letter go to the primary, EQUINOXA
    // to A and EQUINOXB to B.
    int fc = channelOf({"EPOCH   = 'B1950'", "RADECSYS= 'FK4'", "RESTFREQ= 1.4E9", "VELREF  = 257",
                        "CROTA2  = 30.0", "EQUINOXA= 'J2000.0'", "EQUINOXB= 'J2000'"});
    int primary = kelRead(fc, &status);
    EXPECT_EQ(alternateOf(primary), ' ');
    // Read as a number, the text loses its leading B or J: 'B1950' gives 1950. Read as text, it is
    // unchanged.
    EXPECT_EQ(numberOf(primary, "EPOCH"), 1950.0);
    EXPECT_EQ(textOf(primary, "EPOCH"), "B1950") << "as written on the card";
    EXPECT_EQ(textOf(primary, "RADECSYS"), "FK4");
    EXPECT_EQ(numberOf(primary, "RESTFREQ"), 1.4e9);
    EXPECT_EQ(numberOf(primary, "VELREF"), 257.0);
    EXPECT_EQ(numberOf(primary, "CROTA2"), 30.0);
    // The second and third reads, made in place: A is asked without its letter, B with it.
    EXPECT_EQ(numberOf(kelRead(fc, &status), "EQUINOX"), 2000.0);
    EXPECT_EQ(numberOf(kelRead(fc, &status), "EQUINOXB"), 2000.0);
    EXPECT_EQ(kelNCard(fc, &status), 0);
    EXPECT_EQ(status, 0);
}

// The distortions belong to their description: SIP to the primary, the
// distortion conventions' keywords to their alternate, each record of a
// record-valued card under keyword.field.
TEST_F(KelWcsReadTest, DistortionsAreReadWithTheirDescription) {
    // In A_ORDER, A_0_2 and A_DMAX the leading A is part of the SIP name, not the alternate
    // letter, so they belong to the primary. The two DP1A cards are not a repeat of one keyword:
    // each holds a different field.
    int fc = channelOf({"CTYPE1  = 'RA---TAN-SIP'", "A_ORDER = 2", "A_0_2   = 1.5E-6",
                        "BP_1_1  = -2.0D-7", "A_DMAX  = 0.3", "CPDIS1A = 'Lookup'",
                        "DP1A    = 'EXTVER: 1'", "DP1A    = 'AXIS.1: 1'", "CPERR1A = 0.02",
                        "D2IMDIS2= 'Lookup'", "D2IM2   = 'EXTVER: 2'", "D2IMERR2= 0.01",
                        "DVERRA  = 0.05"});
    int primary = kelRead(fc, &status);
    EXPECT_EQ(numberOf(primary, "A_ORDER"), 2.0);
    EXPECT_EQ(numberOf(primary, "A_0_2"), 1.5e-6);
    EXPECT_EQ(numberOf(primary, "BP_1_1"), -2.0e-7);
    EXPECT_EQ(numberOf(primary, "D2IM2.EXTVER"), 2.0);
    EXPECT_EQ(textOf(primary, "D2IMDIS2"), "Lookup");
    // CTYPE1 alone would give 1.
    EXPECT_EQ(kelWcsNAxis(primary, &status), 2) << "D2IMDIS2 names axis 2";
    int alternate = kelRead(fc, &status);
    EXPECT_EQ(alternateOf(alternate), 'A');
    // The field may itself contain a dot: the name asked for is the keyword DP1A and then the
    // whole of AXIS.1.
    EXPECT_EQ(numberOf(alternate, "DP1A.AXIS.1"), 1.0);
    // The letter may be left out and the case ignored here too, in the keyword as well as in the
    // field.
    EXPECT_EQ(numberOf(alternate, "dp1.extver"), 1.0);
    EXPECT_EQ(numberOf(alternate, "DVERR"), 0.05);
    EXPECT_EQ(kelNCard(fc, &status), 0);
    EXPECT_EQ(status, 0);
}

// A string carried on by CONTINUE cards is read joined, and its CONTINUE
// cards go with its card; other CONTINUE cards stay.
TEST_F(KelWcsReadTest, ALongStringTakesItsContinueCards) {
    // An & at the end of a string carries it on to the next card. The second CONTINUE has none, so
    // the string ends there and the third belongs to nothing. OBJECT is not a WCS keyword, so it
    // keeps its own CONTINUE.
    int fc = channelOf({"WCSNAME = 'a name that goes &'", "CONTINUE  'on and &'", "CONTINUE  'on'",
                        "CONTINUE  'of no one'", "CRPIX1  = 1.0", "OBJECT  = 'M31&'",
                        "CONTINUE  ' and more'"});
    int wcs = kelRead(fc, &status);
    // Each & is dropped and the space before it kept: "a name that goes ", "on and " and "on".
    EXPECT_EQ(textOf(wcs, "WCSNAME"), "a name that goes on and on");
    EXPECT_EQ(cardsOf(fc), (Cards{card("CONTINUE  'of no one'"), card("OBJECT  = 'M31&'"),
                                  card("CONTINUE  ' and more'")}));
    EXPECT_EQ(status, 0);
}

TEST_F(KelWcsReadTest, TheCurrentCardStaysOrMovesToTheNextCardLeft) {
    int fc = channelOf({"A       = 1", "CRPIX1  = 1.0", "CRVAL1  = 2.0", "B       = 2"});
    char found[81];
    // The current card is taken, and so is the one after it. The next card left is B, now the
    // second of two.
    kelSetCard(fc, 2, &status);
    kelRead(fc, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2);
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    EXPECT_EQ(std::string(found), card("B       = 2"));

    fc = channelOf({"A       = 1", "CRPIX1  = 1.0", "B       = 2"});
    // Here the current card is not taken: B stays current, and its number falls from 3 to 2
    // because a card before it went.
    kelSetCard(fc, 3, &status);
    kelRead(fc, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2);
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    EXPECT_EQ(std::string(found), card("B       = 2"));

    fc = channelOf({"A       = 1", "CRPIX1  = 1.0"});
    // Nothing follows the card taken, so the position is one past the only card left.
    kelSetCard(fc, 2, &status);
    kelRead(fc, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2) << "the last card went: end of channel";
    EXPECT_EQ(status, 0);
}

TEST_F(KelWcsReadTest, ARepeatedKeywordKeepsItsFirstValueAndBothCardsGo) {
    int fc = channelOf({"CRPIX1  = 1.0", "X       = 0", "CRPIX1  = 9.0"});
    int wcs = kelRead(fc, &status);
    // The 9.0 is ignored but its card is still removed; left behind, it would start a new
    // description at the next read.
    EXPECT_EQ(numberOf(wcs, "CRPIX1"), 1.0);
    EXPECT_EQ(cardsOf(fc), (Cards{card("X       = 0")}));
    EXPECT_EQ(status, 0);
}

// Each card that cannot be read stays, and the description is read from
// the others, with no report: kelRead never fails on the cards it is given.
TEST_F(KelWcsReadTest, ACardThatCannotBeReadStaysAndTheRestIsRead) {
    // Each text has a keyword of the primary with something wrong after it: a value of the wrong
    // type, a count of axes that is not whole or is out of range, no value, no closing quote, or a
    // record without its colon or number. 1E400 is well formed but beyond the range of a double,
    // which ends near 1.8E308.
    const char *const unreadable[] = {
        "CRPIX1  = 'abc'",
        "CTYPE1  = 5",
        "CRVAL2  = 1.0.0",
        "WCSAXES = 2.5",
        "WCSAXES = 100",
        "WCSAXES = -1",
        "CDELT1  =          / no value",
        "CUNIT1  = 'deg",
        "RADESYS = 2000",
        "EQUINOX = 'J'",
        "EQUINOX = 'X2000'",
        "CRVAL1  = 1E400",
        "CRPIX1  = T",
        "CRPIX1  = (1.0, 2.0)",
        "A_ORDER = 2.5",
        "DP1     = 'EXTVER 1'",
        "DP1     = 'EXTVER: one'",
        "CRPIX1  no value indicator",
    };
    for (const char *text : unreadable) {
        // The text lies between a good primary card and a card of alternate A, so the read has to
        // skip it, still return the primary, and not run on into A.
        int fc = channelOf({card("CRVAL1  = 10.0"), card(text), card("CRVAL1A = 10.0")});
        int wcs = kelRead(fc, &status);
        EXPECT_NE(wcs, 0) << text;
        EXPECT_EQ(alternateOf(wcs), ' ') << text;
        // In the 1E400 case the good CRVAL1 comes first and the bad one repeats it: the value
        // stays 10 and the bad card is not taken as a duplicate.
        EXPECT_EQ(numberOf(wcs, "CRVAL1"), 10.0);
        EXPECT_EQ(cardsOf(fc), (Cards{card(text), card("CRVAL1A = 10.0")})) << text;
        EXPECT_EQ(status, 0) << text;
    }
    EXPECT_TRUE(takeReports().empty());
}

// A description none of whose cards can be read yields no object and
// loses nothing; the next one is read.
TEST_F(KelWcsReadTest, NothingReadableLeftIsNoObject) {
    const Cards unreadable = {card("CRVAL1  = 'ten'"), card("CTYPE1  = 5")};
    int fc = channelOf(unreadable);
    EXPECT_EQ(kelRead(fc, &status), 0);
    EXPECT_EQ(cardsOf(fc), unreadable);

    // The primary has two cards, neither readable, so the read goes on to B instead of returning
    // 0. Both cards stay, and the read after that finds nothing.
    fc = channelOf({card("CRVAL1  = 'ten'"), card("CRPIX1B = 1.0"), card("CTYPE1  = 5")});
    EXPECT_EQ(alternateOf(kelRead(fc, &status)), 'B');
    EXPECT_EQ(cardsOf(fc), unreadable);
    EXPECT_EQ(kelRead(fc, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(KelWcsReadTest, WcsaxesZeroYieldsToTheAxisNumbers) {
    // A count of 0 does not override the keywords: CTYPE2 makes it 2. By itself it gives 0.
    int wcs = kelRead(channelOf({"WCSAXES = 0", "CTYPE2  = 'DEC--TAN'"}), &status);
    EXPECT_EQ(kelWcsNAxis(wcs, &status), 2);
    wcs = kelRead(channelOf({"WCSAXES = 0"}), &status);
    EXPECT_EQ(kelWcsNAxis(wcs, &status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(KelWcsReadTest, WrongObjectsAndTextsAsNumbersAreReported) {
    int wcs = kelRead(channelOf({"CTYPE1  = 'RA---TAN'"}), &status);
    double value = -1;
    EXPECT_FALSE(kelWcsGetD(wcs, "CTYPE1", &value, &status));
    // The failed read leaves the caller's variable as it was.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(status, KEL__ERROR);
    // Set back so that the calls below start from a good status; the report of the first failure
    // is kept and compared at the end.
    status = 0;
    int map = kelKeyMap(" ", &status);
    EXPECT_EQ(kelRead(map, &status), 0);
    // Both reports are taken together, in the order of the calls that made them.
    EXPECT_EQ(takeReports(),
              (Cards{"kelWcsGetD: the WCS keyword CTYPE1 holds the text 'RA---TAN', not a number.",
                     "kelRead: the identifier " + std::to_string(map) +
                         " names a KeyMap, not a FitsChan."}));
}

// Two reads of a channel of `count` cards and a description in its middle,
// and the walk that checks them.
void KelWcsReadTest::readLargeHeader(int count) {
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    char text[81];
    for (int i = 1; i <= count; ++i) {
        // K and seven digits fill the eight columns of a keyword: card 1 is K0000001. The text
        // fits the buffer of 80 characters and the terminator.
        std::snprintf(text, sizeof text, "K%07d = %d", i, i);
        kelPutFits(fc, text, 1, &status);
        // The primary goes in after card count / 2, so the read has to close a gap in the middle
        // of the channel; alternate A follows at the very end.
        if (i == count / 2)
            for (const std::string &wcsCard : PRIMARY)
                kelPutFits(fc, wcsCard.c_str(), 1, &status);
    }
    for (const std::string &wcsCard : ALTERNATE_A)
        kelPutFits(fc, wcsCard.c_str(), 1, &status);
    // The 21 are the 14 primary cards and the 7 of alternate A; the first read leaves the 7.
    ASSERT_EQ(kelNCard(fc, &status), count + 21);

    int primary = kelRead(fc, &status);
    EXPECT_EQ(textOf(primary, "CTYPE2"), "DEC--TAN");
    EXPECT_EQ(kelNCard(fc, &status), count + 7);
    int alternate = kelRead(fc, &status);
    EXPECT_EQ(alternateOf(alternate), 'A');
    EXPECT_EQ(kelRead(fc, &status), 0);
    Cards left = cardsOf(fc);
    ASSERT_EQ(left.size(), static_cast<std::size_t>(count));
    // Where the gap was closed: with count 10000, index 5000 from 0 must hold K0005001, the card
    // that followed the primary. A card lost or out of order before it would shift this one.
    std::snprintf(text, sizeof text, "K%07d = %d", count / 2 + 1, count / 2 + 1);
    EXPECT_EQ(left[static_cast<std::size_t>(count / 2)], card(text));
    kelAnnul(fc, &status);
    kelAnnul(primary, &status);
    kelAnnul(alternate, &status);
    EXPECT_EQ(status, 0);
}

// The reads of a header of FYR_WORK_CARDS cards, the work that the next
// test counts.
TEST_F(KelWcsReadTest, DISABLED_ReadsTheLargeHeaderThatIsCounted) {
    // GoogleTest skips a test named DISABLED_ in an ordinary run. The one below has it run by name
    // with the number of cards in the environment, and without that number it fails here.
    const char *cards = std::getenv("FYR_WORK_CARDS");
    ASSERT_NE(cards, nullptr);
    fyrtest::countedWork([&] { readLargeHeader(std::atoi(cards)); });
}

// Each read costs one pass over the channel: ten times the cards, not a
// hundred times the instructions (a read that looked through the channel
// again for each keyword it takes, or removed its cards one at a time,
// would be).
TEST_F(KelWcsReadTest, ALargeHeaderIsReadOnePassAtATime) {
    constexpr int COUNT = 100000;
    // Counts the work of the disabled test above, which has to keep its name, for a given number
    // of cards.
    auto instructions = [](int cards) {
        return fyrtest::instructionsOf("KelWcsReadTest.DISABLED_ReadsTheLargeHeaderThatIsCounted",
                                       "FYR_WORK_CARDS=" + std::to_string(cards));
    };
    long long small = instructions(COUNT / 10);
    // A negative count means that there was nothing to count with, so the test is skipped and does
    // not fail.
    if (small < 0) GTEST_SKIP() << "no valgrind to count instructions with";
    long long large = instructions(COUNT);
    EXPECT_GT(small, 0);
    // Work that grows with the number of cards comes to about 10 times the small count, work that
    // grows with its square to about 100. The limit of 25 lies between them, with room for costs
    // that do not grow evenly.
    EXPECT_LT(large, 25 * small) << "instructions of " << COUNT << " cards against " << COUNT / 10;
}

} // namespace
