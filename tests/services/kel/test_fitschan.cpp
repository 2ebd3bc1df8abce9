// FitsChan: card order and the current card through put, find, delete and
// purge; keyword templates; refused cards; reading integer and string
// values.
#include "kel_test.h"

#include <fitsio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using keltest::card;
using keltest::cardsOf;
using keltest::channelOf;
using keltest::takeReports;
using Cards = std::vector<std::string>;

namespace {

// Checks a channel of 80-column cards through its calls for putting, finding, deleting, purging,
// loading and reading values. Positions count from 1, and the number of cards plus one means the
// end of the channel. Tests typically build a channel with its first card current, move to a
// position, act, and then compare the cards, the current position and the status. Reading all the
// cards back restores the position, so it can be done between steps. The last tests run a disabled
// test under an instruction counter to show that work grows in proportion to the number of cards.
class KelFitsChanTest : public keltest::KelTest {};

TEST_F(KelFitsChanTest, OverwriteAppendsAtEndAndReplacesElsewhere) {
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const char *text : {"A       = 1", "B       = 2", "C       = 3"})
        kelPutFits(fc, text, 1, &status);
    EXPECT_EQ(kelNCard(fc, &status), 3);
    EXPECT_EQ(kelGetCard(fc, &status), 4) << "appending leaves the channel at its end";

    // The overwrite flag is the same as above, but card 2 is now current, so the put replaces B
    // and moves on to card 3 instead of appending.
    kelSetCard(fc, 2, &status);
    kelPutFits(fc, "X       = 9", 1, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 3) << "the card after the replaced one is current";
    EXPECT_EQ(cardsOf(fc), (Cards{card("A       = 1"), card("X       = 9"), card("C       = 3")}));

    kelEmptyFits(fc, &status);
    EXPECT_EQ(kelNCard(fc, &status), 0);
    // In an empty channel the first position is also the end, so overwriting puts append again.
    kelPutFits(fc, "D       = 4", 1, &status);
    kelPutFits(fc, "E       = 5", 1, &status);
    EXPECT_EQ(cardsOf(fc), (Cards{card("D       = 4"), card("E       = 5")}));
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsChanTest, InsertGoesBeforeTheCurrentCardWhichStaysCurrent) {
    int fc = channelOf({"A", "B"});
    kelSetCard(fc, 2, &status);
    // Each insertion pushes B back by one while it stays current, so its position goes from 2 to 3
    // to 4 and the inserted cards keep the order in which they were put.
    kelPutFits(fc, "I1", 0, &status);
    kelPutFits(fc, "I2", 0, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 4);
    char found[81];
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    EXPECT_EQ(std::string(found), card("B"));
    EXPECT_EQ(cardsOf(fc), (Cards{card("A"), card("I1"), card("I2"), card("B")}));

    // A position beyond the last card is brought back to the end of the channel, which is 5 here.
    kelSetCard(fc, 99, &status);
    kelPutFits(fc, "Z", 0, &status);
    EXPECT_EQ(cardsOf(fc).back(), card("Z")) << "inserting at end of channel appends";
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsChanTest, FindSearchesFromTheCurrentCardAndPlacesItOnOrAfterTheMatch) {
    // Only NAXIS1 and NAXIS2 can match the template used first; plain NAXIS has no digit.
    int fc = channelOf({"NAXIS   = 2", "NAXIS1  = 10", "OBJECT  = 'M31'", "NAXIS2  = 20"});
    char found[81];
    ASSERT_TRUE(kelFindFits(fc, "NAXIS%d", found, 0, &status));
    EXPECT_EQ(std::string(found), card("NAXIS1  = 10"));
    EXPECT_EQ(kelGetCard(fc, &status), 2) << "inc false stays on the match";
    ASSERT_TRUE(kelFindFits(fc, "NAXIS%d", found, 1, &status));
    EXPECT_EQ(std::string(found), card("NAXIS1  = 10")) << "the current card matches itself";
    EXPECT_EQ(kelGetCard(fc, &status), 3) << "inc true moves past the match";
    ASSERT_TRUE(kelFindFits(fc, "NAXIS%d", found, 1, &status));
    EXPECT_EQ(std::string(found), card("NAXIS2  = 20"));

    // Filled with a mark, so that any write by the failing search would show.
    std::memset(found, '#', sizeof found);
    // The previous search stepped past card 4, the last one, so nothing is left to look at from
    // position 5 on.
    EXPECT_FALSE(kelFindFits(fc, "NAXIS", found, 0, &status)) << "NAXIS lies behind the search";
    EXPECT_EQ(kelGetCard(fc, &status), 5) << "no match leaves the channel at its end";
    EXPECT_EQ(found[0], '#') << "no match leaves the buffer alone";

    // The attribute name is accepted in lower case too. Back at card 1, the same search that just
    // failed succeeds.
    kelClear(fc, "card", &status);
    EXPECT_TRUE(kelFindFits(fc, "NAXIS", found, 0, &status));
    EXPECT_EQ(kelGetCard(fc, &status), 1);
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsChanTest, DeleteMakesTheNextCardCurrent) {
    int fc = channelOf({"A", "B", "C"});
    kelSetCard(fc, 2, &status);
    // B goes and C takes its number, so the position stays 2 although another card is current.
    kelDelFits(fc, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2);
    char found[81];
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    EXPECT_EQ(std::string(found), card("C"));
    // C was the last card, so with one card left position 2 now means the end of the channel.
    kelDelFits(fc, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2) << "deleting the last card leaves end of channel";
    kelDelFits(fc, &status);
    EXPECT_EQ(cardsOf(fc), (Cards{card("A")})) << "deleting at end of channel does nothing";
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsChanTest, PurgeDeletesEveryMatchFromTheCurrentCardAndEndsTheChannel) {
    int fc = channelOf({"NAXIS   = 2", "NAXIS1  = 10", "OBJECT  = 'M31'", "naxis2  = 20",
                        "HIERARCH NAXIS = 1", "NAXISX  = 1", "DATASUM = '0'", "NAXIS   = 2"});
    const char *names[] = {"NAXIS%d", "DATASUM", "NAXIS"};
    // Starting at card 2 spares the first NAXIS. The five that go are NAXIS1, naxis2, HIERARCH
    // NAXIS, DATASUM and the final NAXIS; NAXISX stays because X is no digit.
    kelSetCard(fc, 2, &status);
    EXPECT_EQ(kelPurgeFits(fc, names, 3, &status), 5);
    EXPECT_EQ(cardsOf(fc),
              (Cards{card("NAXIS   = 2"), card("OBJECT  = 'M31'"), card("NAXISX  = 1")}))
        << "the card before the current one stays";
    EXPECT_EQ(kelGetCard(fc, &status), 4) << "the channel is at its end";

    EXPECT_EQ(kelPurgeFits(fc, names, 3, &status), 0) << "nothing from the end on";
    kelClear(fc, "Card", &status);
    // An empty list of templates still moves the channel to its end, as a purge without matches
    // does.
    EXPECT_EQ(kelPurgeFits(fc, names, 0, &status), 0);
    EXPECT_EQ(kelGetCard(fc, &status), 4) << "no template: nothing goes, the channel ends";
    EXPECT_EQ(status, 0);

    kelClear(fc, "Card", &status);
    // The valid template comes first on purpose: a purge that deleted before checking the whole
    // list would already have removed the NAXIS card.
    const char *odd[] = {"NAXIS", "NAXIS%s"};
    EXPECT_EQ(kelPurgeFits(fc, odd, 2, &status), 0);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports(), (Cards{"kelPurgeFits: \"NAXIS%s\" is no keyword template: '%' "
                                    "must be followed by 'd', or be \"%f\" alone."}));
    // The fixture's status is set by the refusal, and with it these queries would do nothing.
    int local = 0;
    EXPECT_EQ(kelNCard(fc, &local), 3) << "a template refused: no card goes";
    EXPECT_EQ(kelGetCard(fc, &local), 1);
}

TEST_F(KelFitsChanTest, SetCardClampsToTheChannel) {
    int fc = channelOf({"A", "B", "C"});
    // Positions of zero or less become 1, and those beyond three cards become 4, the end. The list
    // closes with 2 to show that a valid position works after the clamped ones.
    for (auto [given, current] : {std::pair{0, 1}, {-5, 1}, {3, 3}, {4, 4}, {50, 4}, {2, 2}}) {
        kelSetCard(fc, given, &status);
        EXPECT_EQ(kelGetCard(fc, &status), current) << "kelSetCard " << given;
    }
    char found[81];
    kelSetCard(fc, 3, &status);
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    EXPECT_EQ(std::string(found), card("C"));
    EXPECT_EQ(status, 0);
}

struct TemplateCase {
    const char *pattern;
    const char *card;
    bool matches;
};

// Shown in test names and failures as the template and the card.
void PrintTo(const TemplateCase &given, std::ostream *out) {
    *out << '"' << given.pattern << "\" on \"" << given.card << '"';
}

// The fixture gives each case its own object context, so the channels need no annul.
class KelTemplateTest : public keltest::KelTest,
                        public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(KelTemplateTest, MatchesTheCardsKeyword) {
    const TemplateCase &given = GetParam();
    int fc = channelOf({given.card});
    char found[81];
    // The call returns an integer, compared with zero so that any true value counts as a match.
    EXPECT_EQ(kelFindFits(fc, given.pattern, found, 0, &status) != 0, given.matches)
        << "template \"" << given.pattern << "\" against \"" << given.card << "\"";
    EXPECT_EQ(status, 0);
}

// A %d needs at least one digit and takes several, so NAXIS%d matches NAXIS12 but not NAXIS. The
// template must cover the whole keyword, which rules out NAXIS1X. Two in a row share the digits:
// 12 matches, 1 does not. Case and trailing blanks in the template do not matter, but leading
// blanks on the card do. A HIERARCH keyword matches with or without that word in the template, yet
// a template that has the word does not match an ordinary card.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KelTemplateTest,
    ::testing::Values(
        TemplateCase{"NAXIS%d", "NAXIS1  = 10", true},
        TemplateCase{"NAXIS%d", "NAXIS12 = 10", true},
        TemplateCase{"NAXIS%d", "NAXIS   = 2", false},
        TemplateCase{"NAXIS%d", "NAXISX  = 2", false},
        TemplateCase{"NAXIS%d", "NAXIS1X = 2", false}, TemplateCase{"NAXIS", "NAXIS   = 2", true},
        TemplateCase{"NAXIS", "NAXIS1  = 10", false}, TemplateCase{"NAXIS   ", "NAXIS   = 2", true},
        TemplateCase{"naxis", "NAXIS   = 2", true}, TemplateCase{"TSCAL%d", "TSCAL3  = 1.0", true},
        TemplateCase{"TSCAL%d", "TSCALE  = 1.0", false},
        TemplateCase{"T%dFORM", "T12FORM = 'E'", true}, TemplateCase{"%d%d", "12", true},
        TemplateCase{"%d%d", "1", false}, TemplateCase{"%f", "", true},
        TemplateCase{"%f", "COMMENT a remark", true}, TemplateCase{"%f", "END", true},
        TemplateCase{"COMMENT", "COMMENT a remark", true},
        TemplateCase{"", "        / only a comment", true}, TemplateCase{"", "A       = 1", false},
        TemplateCase{"ESO DET CHIP", "HIERARCH ESO DET CHIP = 3", true},
        TemplateCase{"HIERARCH ESO DET CHIP", "HIERARCH ESO DET CHIP = 3", true},
        TemplateCase{"ESO DET %d", "HIERARCH ESO DET 42 = 3", true},
        TemplateCase{"HIERARCH NAXIS", "NAXIS   = 2", false},
        TemplateCase{"HIERARCH", "HIERARCH ESO DET CHIP = 3", false},
        // Column 1 refuses most cards quickly; these must not be refused.
        TemplateCase{"ESO DET", "hierarch ESO DET = 3", true},
        TemplateCase{"HIERARCH ESO DET", "hierarch ESO DET = 3", true},
        TemplateCase{"HIERARCH ESO DET", "ESO DET = 3", false},
        TemplateCase{"HISTORY", "HISTORY a step", true}, TemplateCase{"NAXIS", "naxis   = 2", true},
        TemplateCase{"%dX", "12X     = 1", true}, TemplateCase{"X", "  X     = 1", false}));

TEST_F(KelFitsChanTest, AnOddUseOfPercentIsNoTemplate) {
    int fc = channelOf({"NAXIS1  = 10"});
    char found[81];
    // False alone could also mean that nothing matched; it is the status that tells a refused
    // template from a failed search.
    EXPECT_FALSE(kelFindFits(fc, "NAXIS%s", found, 0, &status));
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports(), (Cards{"kelFindFits: \"NAXIS%s\" is no keyword template: '%' "
                                    "must be followed by 'd', or be \"%f\" alone."}));
}

TEST_F(KelFitsChanTest, LegitimateCardsAreKeptByteForByte) {
    // Each entry already fills 80 columns, so the comparison covers every byte. Repeated keywords,
    // commentary, lower case, a blank card and a card without any blank must all come back
    // unaltered and in order.
    Cards cards = {
        card("SIMPLE  =                    T / conforms"),
        card("lower   = 'case keyword'"),
        card("HIERARCH ESO DET CHIP NAME = 'ccd''s name' / a long name"),
        card("COMMENT   indented commentary"),
        card("HISTORY ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./"),
        card(""),
        card("LONG    = 'part one&'"),
        card("CONTINUE  'part two'"),
        card("LOWER   = 1"),
        card("LOWER   = 2"),
        std::string(80, 'Z'),
        card("END"),
    };
    int fc = channelOf(cards);
    EXPECT_EQ(cardsOf(fc), cards);
    // Trailing blanks of the text given do not count towards its 80 columns.
    kelSetCard(fc, kelNCard(fc, &status) + 1, &status);
    // The text is 85 characters long, but only 80 count. It is put at the end of the channel, so
    // it also shows that a card may follow END.
    kelPutFits(fc, (std::string(80, 'Y') + "     ").c_str(), 1, &status);
    EXPECT_EQ(cardsOf(fc).back(), std::string(80, 'Y'));
    EXPECT_EQ(status, 0);
}

struct ContinuedCase {
    Cards cards;
    std::string joined;
};

TEST_F(KelFitsChanTest, GetFitsSJoinsALongStringCarriedOnByContinueCards) {
    // The closing ampersand is dropped only if the next card is a CONTINUE with a quoted string
    // and a blank in column 9; otherwise it is part of the text. In the second case the pieces
    // give "a ", "b" and "c", and as the piece c has no ampersand the card with d is not joined.
    // Doubled quotes become single ones in each piece.
    const ContinuedCase cases[] = {
        {{"LONG    = 'part one&'", "CONTINUE  'part two'"}, "part onepart two"},
        {{"LONG    = 'a &' / first", "CONTINUE  'b&'", "CONTINUE  'c'  / last", "CONTINUE  'd'"},
         "a bc"},
        {{"LONG    = 'it''s &'", "CONTINUE  '''quoted'''"}, "it's 'quoted'"},
        {{"LONG    = 'ends in &'", "OTHER   = 'x'", "CONTINUE  'not after it'"}, "ends in &"},
        {{"LONG    = 'plain'", "CONTINUE  'not carried on'"}, "plain"},
        {{"LONG    = 'one&'", "CONTINUE= 'no blank in column 9'"}, "one&"},
        {{"LONG    = 'one&'", "CONTINUE  5"}, "one&"},
        {{"LONG    = 'one&'"}, "one&"},
    };
    for (const ContinuedCase &given : cases) {
        int fc = channelOf(given.cards);
        char text[200];
        EXPECT_TRUE(kelGetFitsS(fc, "LONG", text, sizeof text, &status)) << given.cards[0];
        std::string value(text);
        // Trailing blanks are cut before comparing, so the test settles only the text and not any
        // padding. A wholly blank value would come out empty, because npos plus one wraps to zero.
        EXPECT_EQ(value.substr(0, value.find_last_not_of(' ') + 1), given.joined) << given.cards[0];
    }
    EXPECT_EQ(status, 0);
}

// CFITSIO writes a long string over CONTINUE cards; read back through a
// FitsChan it is the string CFITSIO itself reads.
TEST_F(KelFitsChanTest, GetFitsSReadsTheLongStringsCfitsioWrites) {
    fyrtest::TempDir dir;
    std::string text;
    // The 30 segments make 650 characters, far more than one card can hold, and each contains an
    // apostrophe that must be doubled in the card, wherever the split falls.
    for (int i = 0; i < 30; ++i)
        text += "segment " + std::to_string(i) + " it's long, ";
    fitsfile *file = nullptr;
    // CFITSIO passes its status on as well: once it is set, later calls do nothing, so a single
    // check after the last read covers them all.
    int fstat = 0;
    fits_create_file(&file, dir.file("long.fits").c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_write_key_longstr(file, "LONGSTR", text.c_str(), "a long one", &fstat);
    int count = 0;
    // The count leaves out the END card, so the channel receives only the records before it.
    fits_get_hdrspace(file, &count, nullptr, &fstat);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    char record[FLEN_CARD];
    for (int i = 1; i <= count; ++i) {
        fits_read_record(file, i, record, &fstat);
        kelPutFits(fc, record, 1, &status);
    }
    char *read = nullptr;
    fits_read_key_longstr(file, "LONGSTR", &read, nullptr, &fstat);
    ASSERT_EQ(fstat, 0);
    // Copied first, because the string was allocated by CFITSIO and is released on the next line.
    std::string cfitsio(read);
    fits_free_memory(read, &fstat);
    fits_close_file(file, &fstat);
    ASSERT_GT(count, 8) << "the string takes several CONTINUE cards";

    // Ten characters more than the text, so the value cannot be cut for lack of room.
    std::vector<char> value(text.size() + 10);
    EXPECT_TRUE(kelGetFitsS(fc, "LONGSTR", value.data(), static_cast<int>(value.size()), &status));
    std::string joined(value.data());
    joined.erase(joined.find_last_not_of(' ') + 1);
    EXPECT_EQ(joined, cfitsio);
    // The text ends in a blank that does not survive as part of the value. Comparing with the text
    // itself guards against both readers agreeing on a wrong result.
    EXPECT_EQ(cfitsio, text.substr(0, text.find_last_not_of(' ') + 1));
    EXPECT_EQ(status, 0);
}

struct RefusedCase {
    std::string card;
    std::string report;
};

TEST_F(KelFitsChanTest, CardsItWillNotTakeAreRefusedWithAReport) {
    // Codes are reported as unsigned values and columns count from 1: the tab follows the 14
    // characters up to "tab" and so is in column 15. In the third case both bytes outside ASCII
    // are shown as question marks, though the report gives the first of them only. The card that
    // is too long is quoted by its first 20 characters.
    std::vector<RefusedCase> cases = {
        {"OBJECT  = 'tab\there'",
         "kelPutFits: the card of keyword \"OBJECT\" has a character outside printable ASCII "
         "(code 9 in column 15); it is refused."},
        {"DEL     = '\x7f'",
         "kelPutFits: the card of keyword \"DEL\" has a character outside printable ASCII "
         "(code 127 in column 12); it is refused."},
        {"A\xc3\xa9      = 1",
         "kelPutFits: the card of keyword \"A??\" has a character outside printable ASCII "
         "(code 195 in column 2); it is refused."},
        {std::string(81, 'X'),
         "kelPutFits: the card \"XXXXXXXXXXXXXXXXXXXX...\" has 81 characters, more than the 80 "
         "of a header card; it is refused."},
    };
    int fc = channelOf({"KEEP    = 1"});
    for (const RefusedCase &refused : cases) {
        // A status left set by one refusal would keep the next put from being tried.
        int local = 0;
        kelPutFits(fc, refused.card.c_str(), 1, &local);
        EXPECT_EQ(local, KEL__ERROR) << refused.card;
        EXPECT_EQ(takeReports(), (Cards{refused.report}));
    }
    EXPECT_EQ(cardsOf(fc), (Cards{card("KEEP    = 1")})) << "refused cards leave no trace";
}

// A whole 80-column card is checked as closely as a short one, and a card
// refused where it would replace another leaves that one as it was.
TEST_F(KelFitsChanTest, RefusedCardsLeaveTheChannelUnchangedWhereverTheyGo) {
    std::string whole = card("WHOLE   = 'eighty columns'");
    // The bad character sits in column 80, the last one that a check must reach.
    whole[79] = '\x1b';
    int fc = channelOf({"FIRST   = 1", "SECOND  = 2"});
    // Positions 1 and 2 would replace a card and position 3 would append, so both ways of putting
    // are covered.
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE("current card " + std::to_string(index));
        kelSetCard(fc, index, &status);
        int local = 0;
        kelPutFits(fc, whole.c_str(), 1, &local);
        EXPECT_EQ(local, KEL__ERROR);
        EXPECT_EQ(takeReports(),
                  (Cards{"kelPutFits: the card of keyword \"WHOLE\" has a character outside "
                         "printable ASCII (code 27 in column 80); it is refused."}));
        EXPECT_EQ(kelGetCard(fc, &status), index) << "the current card moved";
        EXPECT_EQ(cardsOf(fc), (Cards{card("FIRST   = 1"), card("SECOND  = 2")}));
    }
}

// Room taken at once changes no card and not the current one; puts after
// it fill the channel as before.
TEST_F(KelFitsChanTest, ReserveTakesRoomAndChangesNothingElse) {
    int fc = channelOf({"A       = 1", "B       = 2"});
    kelSetCard(fc, 2, &status);
    // Far more room than the test fills, followed by a request for none, which is accepted as
    // well.
    kelReserveFits(fc, 100000, &status);
    kelReserveFits(fc, 0, &status);
    EXPECT_EQ(kelGetCard(fc, &status), 2);
    // Inserted before B after the room was taken, which gives the order A, C, B that is checked
    // below.
    kelPutFits(fc, "C       = 3", 0, &status);
    kelSetCard(fc, 99, &status);
    for (int i = 0; i < 1000; ++i)
        kelPutFits(fc, "D       = 4", 1, &status);
    Cards cards = cardsOf(fc);
    // Three cards and the thousand appended ones; the assertion also protects the range taken from
    // the front.
    ASSERT_EQ(cards.size(), 1003u);
    EXPECT_EQ(Cards(cards.begin(), cards.begin() + 3),
              (Cards{card("A       = 1"), card("C       = 3"), card("B       = 2")}));
    EXPECT_EQ(status, 0);

    // A key map has no cards, so the call is refused with one report.
    int map = kelKeyMap(" ", &status);
    kelReserveFits(map, 10, &status);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports().size(), 1u);
}

// A source that gives the cards of a list, end to end, a run at a time.
struct ListSource {
    // The cards must be 80 characters each, and at least as many as the load will ask for, since
    // the source copies without checking.
    Cards cards;
    std::size_t next = 0;
    int failAt = -1; // the run (from 0) that fails, or none
    int runs = 0;
};

// Writes the cards end to end without terminators and returns zero, or returns 1 without writing
// when this run is the one chosen to fail. Where it has got to is kept in the list source, so
// successive runs carry on from each other.
int giveCards(char *cards, int count, void *context) {
    auto *source = static_cast<ListSource *>(context);
    // The run number is compared before it is raised, so the first run is 0, and a failAt of -1
    // matches none.
    if (source->runs++ == source->failAt) return 1;
    for (int i = 0; i < count; ++i, ++source->next)
        std::memcpy(cards + 80 * i, source->cards[source->next].data(), 80);
    return 0;
}

// A load replaces the cards, leaves out without a report those a put
// refuses -- across the runs it checks -- and makes the first card current.
TEST_F(KelFitsChanTest, LoadReplacesTheCardsKeepingThoseAPutTakes) {
    ListSource source;
    Cards kept;
    for (int i = 0; i < 2500; ++i) {
        std::string text = card("K" + std::to_string(i) + " = " + std::to_string(i));
        // Nine multiples of 300 plus 1023 and 1024 give 11 spoilt cards, which leaves 2489. Odd
        // ones get a DEL and even ones a NUL, so both kinds occur, also side by side.
        if (i % 300 == 0 || i == 1023 || i == 1024) text[12] = i % 2 ? '\x7f' : '\0';
        source.cards.push_back(text);
        // The length of 2 is given explicitly, as the NUL would otherwise end the set of
        // characters after the DEL.
        if (text.find_first_of(std::string("\x7f\0", 2)) == std::string::npos) kept.push_back(text);
    }
    // The channel holds nothing, a few cards, or more cards than are loaded, so leftovers from a
    // longer channel would be seen.
    for (Cards held : {Cards{}, Cards{"OLD     = 1", "OLD     = 2"}, Cards(3000, "BIG")}) {
        SCOPED_TRACE(held.size());
        int fc = channelOf(held);
        // Moves off the first card where there are enough cards, so that the load has to set the
        // position itself.
        kelSetCard(fc, 2, &status);
        // One source serves all three loads and must start again at its first card; its run count
        // may go on, as no run is to fail.
        source.next = 0;
        int refused = -1;
        EXPECT_EQ(kelLoadFits(fc, 2500, giveCards, &source, &refused, &status), 1);
        // Starts from -1 above, so the count of 11 must have been written by the load.
        EXPECT_EQ(refused, static_cast<int>(2500 - kept.size()));
        EXPECT_EQ(kelGetCard(fc, &status), 1);
        EXPECT_EQ(cardsOf(fc), kept);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(takeReports().empty());
    }
}

TEST_F(KelFitsChanTest, LoadWhoseSourceFailsLeavesTheChannelEmpty) {
    // The run numbered 1 fails, so the first run has already delivered cards by then. Those must
    // not remain, nor may the old card.
    ListSource source{Cards(3000, card("A       = 1")), 0, 1};
    int fc = channelOf({"OLD     = 1"});
    int refused = -1;
    EXPECT_EQ(kelLoadFits(fc, 3000, giveCards, &source, &refused, &status), 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(kelNCard(fc, &status), 0);
    // A failing source is told by the return value alone; the status stays clear.
    EXPECT_EQ(status, 0);

    int map = kelKeyMap(" ", &status);
    EXPECT_EQ(kelLoadFits(map, 1, giveCards, &source, &refused, &status), 0);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports().size(), 1u);
}

// Cards come out a run at a time from the current one on, across the gap
// that an insertion leaves, and the current card follows the last one.
TEST_F(KelFitsChanTest, GetCardsCopiesRunsFromTheCurrentCard) {
    // C is then inserted before D, after which D is card 4. Going back to card 2 makes the first
    // run take B from before the insertion point and C from the insertion itself.
    int fc = channelOf({"A       = 1", "B       = 2", "D       = 4"});
    kelSetCard(fc, 3, &status);
    kelPutFits(fc, "C       = 3", 0, &status);
    kelSetCard(fc, 2, &status);
    // Room for two cards and no NUL, so the strings below are built with explicit lengths.
    char cards[2 * 80];
    ASSERT_EQ(kelGetCards(fc, cards, 2, &status), 2);
    EXPECT_EQ(std::string(cards, 160), card("B       = 2") + card("C       = 3"));
    EXPECT_EQ(kelGetCard(fc, &status), 4);
    // Two cards are asked for but only D is left, so the return value tells how many of the
    // buffer's cards are valid.
    ASSERT_EQ(kelGetCards(fc, cards, 2, &status), 1);
    EXPECT_EQ(std::string(cards, 80), card("D       = 4"));
    EXPECT_EQ(kelGetCards(fc, cards, 2, &status), 0);
    EXPECT_EQ(kelGetCard(fc, &status), 5);
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsChanTest, GetFitsReadsTheFirstOccurrenceWithoutMovingTheCurrentCard) {
    int fc = channelOf({"NAXIS   = 2", "OBJECT  = '  it''s M31   ' / leading blanks count",
                        "BITPIX  =                  -32", "NAXIS   = 3", "EMPTY   = ''",
                        "HIERARCH ESO OBS ID = 4711"});
    // Card 4 is the second NAXIS. A read that searched from the current card would give 3 instead
    // of 2.
    kelSetCard(fc, 4, &status);
    int value = 0;
    EXPECT_TRUE(kelGetFitsI(fc, "NAXIS", &value, &status));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(kelGetFitsI(fc, "BITPIX", &value, &status));
    EXPECT_EQ(value, -32);
    // The long keyword is found without the word HIERARCH, as with the search templates.
    EXPECT_TRUE(kelGetFitsI(fc, "ESO OBS ID", &value, &status));
    EXPECT_EQ(value, 4711);

    char text[20];
    EXPECT_TRUE(kelGetFitsS(fc, "OBJECT", text, sizeof text, &status));
    EXPECT_EQ(std::string(text), "  it's M31") << "the NUL follows the string, not blanks";
    // Six bytes hold five characters and the NUL, so the text stops after the apostrophe.
    char shortText[6];
    EXPECT_TRUE(kelGetFitsS(fc, "OBJECT", shortText, sizeof shortText, &status));
    EXPECT_EQ(std::string(shortText), "  it'") << "a short buffer gets the text cut";
    EXPECT_TRUE(kelGetFitsS(fc, "EMPTY", text, 4, &status));
    EXPECT_EQ(std::string(text), "");

    value = -1;
    EXPECT_FALSE(kelGetFitsI(fc, "NAXIS1", &value, &status));
    EXPECT_EQ(value, -1) << "an absent keyword leaves the value alone";
    EXPECT_EQ(kelGetCard(fc, &status), 4);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(takeReports().empty());
}

struct WrongValueCase {
    const char *card;
    bool asInteger;
    const char *report;
};

TEST_F(KelFitsChanTest, AValueOfTheWrongKindIsReported) {
    // The report names what was found instead: a text, a number that is no integer or too large
    // for one, a logical, nothing at all, or a string without its end. The COMMENT card shows that
    // commentary has no value even when it looks like an assignment.
    const WrongValueCase cases[] = {
        {"OBJECT  = 'M31'", true,
         "kelGetFitsI: the keyword OBJECT has the text value 'M31', not an integer."},
        {"BSCALE  = 1.5", true,
         "kelGetFitsI: the keyword BSCALE has the value 1.5, which is not an integer."},
        {"SIGNS   = +-1", true,
         "kelGetFitsI: the keyword SIGNS has the value +-1, which is not an integer."},
        {"BIG     = 99999999999", true,
         "kelGetFitsI: the keyword BIG has the value 99999999999, which is not an integer."},
        {"FLAG    = T", true,
         "kelGetFitsI: the keyword FLAG has the value T, which is not an "
         "integer."},
        {"UNDEF   =           / no value", true,
         "kelGetFitsI: the keyword UNDEF has no value, so not an integer."},
        {"NAXIS   = 2", false,
         "kelGetFitsS: the keyword NAXIS has the value 2, which is not a text."},
        {"OPEN    = 'no end", false,
         "kelGetFitsS: the string value of the keyword OPEN lacks its closing quote."},
        {"COMMENT = 'M31'", false, "kelGetFitsS: the keyword COMMENT has no value, so not a text."},
    };
    for (const WrongValueCase &given : cases) {
        // A new channel for each case, so that a value is read from the only card there is.
        int fc = channelOf({given.card});
        int local = 0;
        int value = 0;
        char text[20];
        // The first eight columns include the blanks after a short keyword; the lookup accepts
        // them and the report leaves them out.
        std::string keyword = std::string(given.card).substr(0, 8);
        int found = given.asInteger ? kelGetFitsI(fc, keyword.c_str(), &value, &local)
                                    : kelGetFitsS(fc, keyword.c_str(), text, sizeof text, &local);
        EXPECT_FALSE(found) << given.card;
        EXPECT_EQ(local, KEL__ERROR) << given.card;
        EXPECT_EQ(takeReports(), (Cards{given.report}));
    }
}

TEST_F(KelFitsChanTest, UnsupportedConstructionAndAttributesAreReported) {
    int local = 0;
    // Any non-null address will do, since a source is refused for being given at all.
    int dummy = 0;
    EXPECT_EQ(kelFitsChan(&dummy, nullptr, " ", &local), 0);
    EXPECT_EQ(local, KEL__ERROR);
    // The status is cleared before each further attempt, while the reports pile up and are
    // compared together, in order, at the end.
    local = 0;
    EXPECT_EQ(kelFitsChan(nullptr, nullptr, "Encoding=FITS-WCS  ", &local), 0);
    local = 0;
    int fc = channelOf({"A"});
    // One letter more than the attribute that can be cleared, so a comparison by prefix would
    // wrongly accept it.
    kelClear(fc, "Cards", &local);
    local = 0;
    int map = kelKeyMap(" ", &local);
    kelClear(map, "Card", &local);
    EXPECT_EQ(local, KEL__ERROR);
    EXPECT_EQ(takeReports(),
              (Cards{"kelFitsChan: cards cannot be read from a source function or written to a "
                     "sink function; give null pointers.",
                     "kelFitsChan: the options \"Encoding=FITS-WCS\" are not supported; give a "
                     "blank string.",
                     "kelClear: a FitsChan has no attribute \"Cards\" that can be cleared.",
                     "kelClear: a KeyMap has no attribute \"Card\" that can be cleared."}));
}

// A pass of puts, finds and deletes over `count` cards, checked as it goes.
void putFindAndDelete(int count) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    char text[81];
    for (int i = 1; i <= count; ++i) {
        // Odd numbers get a K and even ones a D, each followed by seven digits, so the template
        // D%d finds exactly every second card.
        std::snprintf(text, sizeof text, "%c%07d = %d", i % 2 ? 'K' : 'D', i, i);
        kelPutFits(fc, text, 1, &status);
    }
    ASSERT_EQ(kelNCard(fc, &status), count);

    kelClear(fc, "Card", &status);
    char found[81];
    int deleted = 0;
    // The search stops on its match and the deletion makes the following card current, so each
    // search starts where the last one ended. Moving past the match instead would delete the wrong
    // cards.
    while (kelFindFits(fc, "D%d", found, 0, &status)) {
        kelDelFits(fc, &status);
        ++deleted;
    }
    EXPECT_EQ(deleted, count / 2);
    EXPECT_EQ(kelNCard(fc, &status), count / 2);

    // With 10000 cards, position 2500 now holds K0004999, as the survivors are the odd numbers in
    // order and 2 times 2500 less 1 is 4999.
    kelSetCard(fc, count / 4, &status);
    ASSERT_TRUE(kelFindFits(fc, "%f", found, 0, &status));
    int kept = 2 * (count / 4) - 1; // the odd-numbered cards are left
    std::snprintf(text, sizeof text, "K%07d = %d", kept, kept);
    EXPECT_EQ(std::string(found), card(text));

    kelClear(fc, "Card", &status);
    int walked = 0;
    // Moving past each match makes the walk end; staying on it would find the same card for ever.
    while (kelFindFits(fc, "%f", found, 1, &status))
        ++walked;
    EXPECT_EQ(walked, count / 2);
    // Reading no object is no error here, as the status checked at the end is still clear.
    EXPECT_EQ(kelRead(fc, &status), 0) << "no WCS keywords among them";
    kelAnnul(fc, &status);
    EXPECT_EQ(status, 0);
}

// The pass over a channel of FYR_WORK_CARDS cards, the work that the next
// test counts.
TEST_F(KelFitsChanTest, DISABLED_PutsFindsAndDeletesTheCardsThatAreCounted) {
    const char *cards = std::getenv("FYR_WORK_CARDS");
    ASSERT_NE(cards, nullptr);
    fyrtest::countedWork([&] { putFindAndDelete(std::atoi(cards)); });
}

// A whole pass of finds and deletes over a large channel must cost work in
// proportion to it: ten times the cards, not a hundred times the
// instructions (a deletion that moved the cards after it would be).
TEST_F(KelFitsChanTest, LargeChannelsArePutFoundAndDeletedInOnePass) {
    constexpr int COUNT = 100000;
    auto instructions = [](int cards) {
        // The name must match the disabled test above, prefix included, because it is passed as
        // plain text that the compiler cannot check.
        return fyrtest::instructionsOf(
            "KelFitsChanTest.DISABLED_PutsFindsAndDeletesTheCardsThatAreCounted",
            "FYR_WORK_CARDS=" + std::to_string(cards));
    };
    // The smaller size is measured first, and a negative result, meaning that nothing can be
    // counted, skips the test before the larger run.
    long long small = instructions(COUNT / 10);
    if (small < 0) GTEST_SKIP() << "no valgrind to count instructions with";
    long long large = instructions(COUNT);
    EXPECT_GT(small, 0);
    // Ten times the cards cost about ten times the instructions if the work is proportional and
    // about a hundred times if it is quadratic. The limit of 25 lies between the two and leaves
    // room for fixed costs and growth of the storage.
    EXPECT_LT(large, 25 * small) << "instructions of " << COUNT << " cards against " << COUNT / 10;
}

} // namespace
