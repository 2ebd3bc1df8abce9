// fyr_clean: the cards of world coordinate descriptions and the structural
// keywords removed from a FitsChan, every other card kept in order; the
// inherited status and the object library's failures.
#include "header_test.h"

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;

namespace {

class CleanTest : public hdrtest::HeaderTest {
  protected:
    // An object made now: identifiers made by the call under test lie
    // between two of these.
    int probe() { return kelKeyMap(" ", &status); }
    void expectReleasedBetween(int before, int after) {
        int kstat = 0;
        for (int id = before + 1; id < after; ++id)
            EXPECT_FALSE(kelIsValid(id, &kstat)) << "object " << id << " was not released";
    }
};

struct CleanCase {
    const char *name;
    Cards cards;
    Cards kept;
};

const CleanCase CLEAN_CASES[] = {
    {"two WCS descriptions among structural and ordinary cards",
     {card("SIMPLE  =                    T"),
      card("BITPIX  =                  -32"),
      card("NAXIS   =                    2"),
      card("NAXIS1  =                  100"),
      card("NAXIS2  =                  200"),
      card("EXTEND  =                    T"),
      card("OBJECT  = 'M31     '"),
      card("CTYPE1  = 'RA---TAN'"),
      card("CTYPE2  = 'DEC--TAN'"),
      card("CRPIX1  =                 50.5"),
      card("CRPIX2  =                100.5"),
      card("NAXISX  = 'a letter, no digits'"),
      card("CRVAL1  =                10.68"),
      card("CRVAL2  =                41.27"),
      card("CDELT1  =              -0.0002"),
      card("CDELT2  =               0.0002"),
      card("PC1_1   =                  1.0"),
      card("PC1_2   =                  0.0"),
      card("PC2_1   =                  0.0"),
      card("PC2_2   =                  1.0"),
      card("XTENSION= 'IMAGE   '"),
      card("RADESYS = 'ICRS    '"),
      card("EQUINOX =               2000.0"),
      card("WCSNAME = 'Sky     '"),
      card("COMMENT between the descriptions"),
      card("CTYPE1A = 'PIXEL1  '"),
      card("CTYPE2A = 'PIXEL2  '"),
      card("CRPIX1A =                  1.0"),
      card("CRPIX2A =                  1.0"),
      card("CRVAL1A =                  0.0"),
      card("CRVAL2A =                  0.0"),
      card("CDELT1A =                  1.0"),
      card("CDELT2A =                  1.0"),
      card("WCSNAMEA= 'Pixels  '"),
      card("PCOUNT  =                    0"),
      card("GCOUNT  =                    1"),
      card("EXTEND  =                    F"),
      card("NAXIS3  =                    1"),
      card("HISTORY a history card"),
      card("TELESCOP= 'INT     '")},
     {card("OBJECT  = 'M31     '"), card("NAXISX  = 'a letter, no digits'"),
      card("XTENSION= 'IMAGE   '"), card("COMMENT between the descriptions"),
      card("PCOUNT  =                    0"), card("GCOUNT  =                    1"),
      card("HISTORY a history card"), card("TELESCOP= 'INT     '")}},
    {"no WCS: only the structural keywords go",
     {card("NAXIS1  =                    3"), card("OBJECT  = 'M31     '"),
      card("SIMPLE  =                    T"), card("NAXIS   =                    3"),
      card("NAXIS2  =                    4"), card("NAXIS3  =                    5"),
      card("NAXIS12 =                    6"), card("BITPIX  =                    8"), card(""),
      card("EXTEND  =                    T")},
     {card("OBJECT  = 'M31     '"), card("")}},
    {"nothing but structure",
     {card("SIMPLE  =                    T"), card("NAXIS   =                    0")},
     {}},
    {"nothing to remove",
     {card("OBJECT  = 'M31     '"), card("HISTORY kept as it stands")},
     {card("OBJECT  = 'M31     '"), card("HISTORY kept as it stands")}},
    {"empty", {}, {}},
};

TEST_F(CleanTest, LeavesExactlyTheOrdinaryCardsInOrder) {
    for (const CleanCase &test : CLEAN_CASES) {
        SCOPED_TRACE(test.name);
        int fc = channelOf(test.cards);
        int before = probe();

        fyr_clean_(&fc, &status);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(cardsOf(fc), test.kept);
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        expectReleasedBetween(before, probe());
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), kelNCard(fc, &kstat) + 1)
            << "the last search leaves the FitsChan at its end; nothing rewinds it";
    }
}

TEST_F(CleanTest, NonZeroStatusOnEntryDoesNothing) {
    const Cards cards = {card("SIMPLE  =                    T"), card("CTYPE1  = 'RA---TAN'"),
                         card("OBJECT  = 'M31     '")};
    int fc = channelOf(cards);
    kelSetCard(fc, 2, &status);

    status = 123;
    fyr_clean_(&fc, &status);

    EXPECT_EQ(status, 123);
    EXPECT_EQ(cardsOf(fc), cards);
    int kstat = 0;
    EXPECT_EQ(kelGetCard(fc, &kstat), 2);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
}

// The primary description is read, the alternate one fails on a mistyped
// value: both passes end there, with the object library's status and
// report, and the object read before the failure is released all the same.
TEST_F(CleanTest, ObjectLibraryFailureEndsBothPasses) {
    int fc = channelOf({card("SIMPLE  =                    T"), card("CTYPE1  = 'RA---TAN'"),
                        card("CRPIX1  =                 50.5"), card("OBJECT  = 'M31     '"),
                        card("CTYPE1A = 'PIXEL1  '"), card("CRPIX1A = 'not a number'"),
                        card("NAXIS   =                    1")});
    int before = probe();

    fyr_clean_(&fc, &status);

    EXPECT_EQ(status, KEL__ERROR);
    std::vector<std::string> texts = fyrtest::pendingTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("kelRead: ")) << texts[0];
    EXPECT_EQ(cardsOf(fc),
              (Cards{card("SIMPLE  =                    T"), card("OBJECT  = 'M31     '"),
                     card("CTYPE1A = 'PIXEL1  '"), card("CRPIX1A = 'not a number'"),
                     card("NAXIS   =                    1")}))
        << "only the primary description may be gone";
    expectReleasedBetween(before, probe());
}

TEST_F(CleanTest, IdentifierOfNoFitsChanIsTheObjectLibrarysFailure) {
    int map = kelKeyMap(" ", &status);

    fyr_clean_(&map, &status);

    EXPECT_EQ(status, KEL__ERROR);
    std::vector<std::string> texts = fyrtest::pendingTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("kelClear: ")) << texts[0];
}

} // namespace
