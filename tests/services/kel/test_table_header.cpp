// A table's header changed before it is written: ordinary cards set in
// place or added, deleted by keyword or template, the whole header replaced
// from a FitsChan whose cards the table makes agree with its own; and every
// edit of a card the table makes refused, the table left as it was.
#include "kel_test.h"

#include <string>
#include <vector>

namespace {

using keltest::card;
using keltest::takeReports;
using Texts = std::vector<std::string>;

// Builds a small table from header cards, edits its header through kelSetTableCard,
// kelDelTableCard or kelSetTableHeader, and reads the header back to see what became of it.
// tableWith makes the table, and ordinaryCards returns the part of the header that may be edited,
// which the tests compare with a list of expected cards. Calls that should succeed share the
// fixture's status; calls that should be refused get a local one starting at 0, so the shared
// status stays good for what follows. Reports are taken after each refusal, so that each
// comparison sees its own.
class KelTableHeaderTest : public keltest::KelTest {
  protected:
    // A table of a J column A and a 2E column B (unit "s"), its ordinary
    // cards `ordinary`.
    int tableWith(const Texts &ordinary) {
        Texts cards = {card("XTENSION= 'BINTABLE'"),
                       card("NAXIS2  =                    0"),
                       card("TFIELDS =                    2"),
                       card("TTYPE1  = 'A'"),
                       card("TFORM1  = 'J'"),
                       card("TTYPE2  = 'B'"),
                       card("TFORM2  = '2E'"),
                       card("TUNIT2  = 's'")};
        // The ordinary cards go last, so a TDISPn among them follows the TFORMn of its column.
        cards.insert(cards.end(), ordinary.begin(), ordinary.end());
        int fc = keltest::channelOf(cards);
        int table = kelFitsTable(fc, " ", &status);
        kelAnnul(fc, &status);
        EXPECT_EQ(status, 0);
        return table;
    }
    // The table's header after the cards it makes.
    Texts ordinaryCards(int table) {
        // The header is a channel of its own, which the caller annuls; editing it does not touch
        // the table until kelSetTableHeader is given it.
        int header = kelGetTableHeader(table, &status);
        Texts cards = keltest::cardsOf(header);
        kelAnnul(header, &status);
        // Eight cards from XTENSION to TFIELDS, then TTYPE1, TFORM1, TTYPE2, TFORM2 and TUNIT2: 8
        // + 5 = 13. A change to the columns in tableWith must change this number too.
        const std::size_t made = 13; // XTENSION ... TFIELDS, then 5 column cards
        EXPECT_GE(cards.size(), made);
        // EXPECT_GE does not stop the function, so the start is held within the list: a header of
        // 10 cards gives an empty result, not an iterator past the end.
        return Texts(cards.begin() + static_cast<long>(std::min(made, cards.size())), cards.end());
    }
};

TEST_F(KelTableHeaderTest, CardsAreChangedInPlaceAddedAndDeleted) {
    int table =
        tableWith({card("OBJECT  = 'M31'"), card("HISTORY read"), card("HIERARCH ESO DET CHIP = 3"),
                   card("TDISP1  = 'I8'"), card("TDISP2  = 'F8.3'")});
    kelSetTableCard(table, "OBJECT  = 'M33' / changed", &status);
    // HISTORY holds text and no value, so a second one is added after the existing cards, where
    // OBJECT was replaced in its place.
    kelSetTableCard(table, "HISTORY copied", &status);
    // The whole long name identifies a HIERARCH card, so the 3 becomes 4 without a second card.
    kelSetTableCard(table, "HIERARCH ESO DET CHIP = 4", &status);
    // TNULL1 names a column but is not among the cards the table makes, so it is accepted; there
    // was none before, so it goes to the end.
    kelSetTableCard(table, "TNULL1  =                   -1", &status);
    // This is the second edit of the first card: it keeps its position, takes the keyword as typed
    // here, and loses the comment the first edit gave it.
    kelSetTableCard(table, "object  = 'lower case keyword, the same card'", &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    EXPECT_EQ(
        ordinaryCards(table),
        (Texts{card("object  = 'lower case keyword, the same card'"), card("HISTORY read"),
               card("HIERARCH ESO DET CHIP = 4"), card("TDISP1  = 'I8'"), card("TDISP2  = 'F8.3'"),
               card("HISTORY copied"), card("TNULL1  =                   -1")}));

    // The result is the number of cards deleted: the template matches TDISP1 and TDISP2.
    EXPECT_EQ(kelDelTableCard(table, "TDISP%d", &status), 2);
    EXPECT_EQ(kelDelTableCard(table, "history", &status), 2);
    // A HIERARCH card is named by what follows the word HIERARCH.
    EXPECT_EQ(kelDelTableCard(table, "ESO DET CHIP", &status), 1);
    // Deleting a keyword that is not there gives 0 and is no error.
    EXPECT_EQ(kelDelTableCard(table, "NOSUCH", &status), 0);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    EXPECT_EQ(ordinaryCards(table), (Texts{card("object  = 'lower case keyword, the same card'"),
                                           card("TNULL1  =                   -1")}));
    kelAnnul(table, &status);
}

TEST_F(KelTableHeaderTest, CardsTheTableMakesAreNotEditedAsCards) {
    int table = tableWith({card("OBJECT  = 'M31'")});
    // Taken before the refusals and compared after the last of them, so one partial edit anywhere
    // below would show.
    Texts before = ordinaryCards(table);
    // TDIM2 and THEAP are not in this table's header at all: the refusal goes by the keyword, not
    // by whether such a card is present.
    const char *cards[] = {"XTENSION= 'IMAGE   '",
                           "BITPIX  =                   16",
                           "NAXIS1  =                   99",
                           "PCOUNT  =                   10",
                           "TFIELDS =                    3",
                           "TFORM1  = 'E'",
                           "TTYPE2  = 'RENAMED'",
                           "TUNIT2  = 'km'",
                           "TDIM2   = '(2,1)'",
                           "THEAP   =                  100"};
    for (const char *text : cards) {
        int failing = 0;
        kelSetTableCard(table, text, &failing);
        EXPECT_EQ(failing, KEL__ERROR) << text;
        // A keyword fills the first eight columns of a card, padded with spaces; the report names
        // it without them, so "THEAP   " is cut to "THEAP".
        std::string keyword(text, 8);
        keyword.erase(keyword.find_last_not_of(' ') + 1);
        EXPECT_EQ(takeReports(), (Texts{"kelSetTableCard: " + keyword +
                                        " is a card the table makes from its columns and rows; "
                                        "it is not edited as a card."}))
            << text;
    }
    // A template is refused as soon as it covers a card the table makes. "%f" matches OBJECT as
    // well, yet the count is 0 and OBJECT is still there in the last comparison.
    for (const char *keyword : {"NAXIS2", "TFORM%d", "%f"}) {
        int failing = 0;
        EXPECT_EQ(kelDelTableCard(table, keyword, &failing), 0);
        EXPECT_EQ(failing, KEL__ERROR) << keyword;
        Texts reports = takeReports();
        // An ASSERT, because reports[0] is read next. The two ends of the report are checked and
        // the card it names is left open, since a template can match several.
        ASSERT_EQ(reports.size(), 1u) << keyword;
        EXPECT_TRUE(reports[0].starts_with("kelDelTableCard: ")) << reports[0];
        EXPECT_TRUE(reports[0].ends_with(
            " is a card the table makes from its columns and rows; it is not edited as a card."))
            << reports[0];
    }
    int failing = 0;
    // Columns count from 1: the opening quote is in column 11, "tab" in 12 to 14, and the tab
    // character, code 9, in 15.
    kelSetTableCard(table, "OBJECT  = 'tab\there'", &failing);
    EXPECT_EQ(takeReports(), (Texts{"kelSetTableCard: the card of keyword \"OBJECT\" has a "
                                    "character outside printable ASCII (code 9 in column 15); "
                                    "it is refused."}));
    EXPECT_EQ(ordinaryCards(table), before);
    EXPECT_EQ(kelGetI(table, "NColumn", &status), 2);
    kelAnnul(table, &status);
}

TEST_F(KelTableHeaderTest, AHeaderReplacesTheOrdinaryCardsWhenItAgreesWithTheTable) {
    int table = tableWith({card("OBJECT  = 'M31'"), card("HISTORY read")});
    int header = kelGetTableHeader(table, &status);
    // Clearing Card goes back to the first card, so that the search below covers the whole header.
    kelClear(header, "Card", &status);
    char found[81];
    // The increment 0 leaves the found card current, which is the one kelDelFits then deletes.
    ASSERT_TRUE(kelFindFits(header, "OBJECT", found, 0, &status));
    kelDelFits(header, &status);
    // One past the last card is the end of the channel, where a put appends. After the deletion
    // the current card is "HISTORY read", and a put there would come out before it.
    kelSetCard(header, kelNCard(header, &status) + 1, &status);
    kelPutFits(header, "HISTORY copied", 0, &status);
    kelPutFits(header, "END", 0, &status);
    kelSetTableHeader(table, header, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    // OBJECT is gone because the new header lacks it: the ordinary cards are replaced as a whole,
    // not merged.
    EXPECT_EQ(ordinaryCards(table), (Texts{card("HISTORY read"), card("HISTORY copied")}));
    kelAnnul(header, &status);

    // Cards the table makes agree in any form that reads the same; the
    // others refuse the whole header.
    struct Case {
        const char *made;
        const char *own; // the table's own value in the report; null: agrees
    };
    // The first three differ in spelling only: a repeat count of 1 may be left out, 2.0 equals 2,
    // and trailing spaces in a string do not count. In the last two the table has no such value,
    // which the report calls "none".
    const Case cases[] = {
        {"TFORM1  = '1J'", nullptr},
        {"NAXIS   =                  2.0", nullptr},
        {"TTYPE2  = 'B       '", nullptr},
        {"TFORM2  = '2D'", "'2E'"},
        {"NAXIS2  =                    5", "0"},
        {"TUNIT1  = 'm'", "none"},
        {"TDIM2   = '(2)'", "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.made);
        // A header need not hold all the cards the table makes; those it leaves out are no
        // disagreement.
        int fc = keltest::channelOf({card(c.made), card("DATE    = '2026-12-21'")});
        int failing = 0;
        kelSetTableHeader(table, fc, &failing);
        kelAnnul(fc, &status);
        if (c.own == nullptr) {
            EXPECT_EQ(failing, 0) << testing::PrintToString(takeReports());
            // The first agreeing case puts DATE in place of the two HISTORY cards; the cases after
            // it expect DATE alone.
            EXPECT_EQ(ordinaryCards(table), (Texts{card("DATE    = '2026-12-21'")}));
            continue;
        }
        EXPECT_EQ(failing, KEL__ERROR);
        Texts reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        std::string keyword(c.made, 8);
        keyword.erase(keyword.find_last_not_of(' ') + 1);
        EXPECT_TRUE(reports[0].starts_with("kelSetTableHeader: " + keyword + " = ")) << reports[0];
        EXPECT_TRUE(reports[0].ends_with(" is not what the table's columns and rows make of it (" +
                                         std::string(c.own) +
                                         "); the table's header is left as it was."))
            << reports[0];
        EXPECT_EQ(ordinaryCards(table), (Texts{card("DATE    = '2026-12-21'")}));
    }
    // An empty FitsChan leaves no ordinary card.
    int empty = kelFitsChan(nullptr, nullptr, " ", &status);
    kelSetTableHeader(table, empty, &status);
    EXPECT_EQ(ordinaryCards(table), Texts{});
    kelAnnul(empty, &status);
    kelAnnul(table, &status);
    EXPECT_EQ(status, 0);
}

} // namespace
