// FitsChan values: the typed getters on a table of cards (fixed and free
// format, HIERARCH, long strings, complex, logical, bad values with their
// reports) and the setters, whose cards CFITSIO must read back as written.
#include "kel_test.h"

#include <fitsio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using keltest::card;
using keltest::cardsOf;
using keltest::channelOf;
using keltest::takeReports;
using Cards = std::vector<std::string>;

namespace {

// Checks typed header values in both directions: tables of cards go in through channelOf and come
// out through readAs, and values go in through the setters and come out as cards through cardsOf.
// Expected failures are matched by their exact report text, which takeReports hands over and
// empties, so a report belongs to the call just made. Calls meant to fail get a status variable of
// their own; the shared status stays 0 and is checked at the end of a test. The long-string test
// adds an outside judge, writing the cards to a FITS file and reading them with CFITSIO.
class KelFitsValuesTest : public keltest::KelTest {};

// The enumerators are the suffixes of the kelGetFits functions, so a table row can choose its
// getter as plain data.
enum class Getter { I, K, D, L, CD, S };

// Reads `name` with `getter`, the value shown as text ("" when not found).
std::string readAs(Getter getter, int fc, const char *name, int *status) {
    // Starts empty, so a getter that returns false leaves "" as the result. The size must exceed
    // the longest string read through here, the 263 characters that the long-string test builds,
    // plus the NUL.
    char shown[300] = "";
    switch (getter) {
    case Getter::I: {
        int value = 0;
        if (kelGetFitsI(fc, name, &value, status)) std::snprintf(shown, sizeof shown, "%d", value);
        break;
    }
    case Getter::K: {
        int64_t value = 0;
        if (kelGetFitsK(fc, name, &value, status))
            std::snprintf(shown, sizeof shown, "%lld", static_cast<long long>(value));
        break;
    }
    case Getter::D: {
        double value = 0;
        if (kelGetFitsD(fc, name, &value, status))
            std::snprintf(shown, sizeof shown, "%.17g", value);
        break;
    }
    case Getter::L: {
        // Neither logical value is -1, so a getter that reported success without storing anything
        // would show up as "-1".
        int value = -1;
        if (kelGetFitsL(fc, name, &value, status)) std::snprintf(shown, sizeof shown, "%d", value);
        break;
    }
    case Getter::CD: {
        double value[2] = {0, 0};
        if (kelGetFitsCD(fc, name, value, status))
            std::snprintf(shown, sizeof shown, "(%.17g,%.17g)", value[0], value[1]);
        break;
    }
    case Getter::S:
        // The result is ignored because the getter fills the buffer itself. Text written on a
        // failed read would therefore appear in the returned string and break the comparison with
        // "".
        kelGetFitsS(fc, name, shown, sizeof shown, status);
        break;
    }
    return shown;
}

// One channel and one read from it. An empty value with an empty report is the plain not-found
// outcome, as in the ABSENT row: no text, no error, status still 0.
struct ValueCase {
    Cards cards;
    Getter getter;
    const char *name;
    std::string value;  // as readAs shows it
    std::string report; // empty: none
};

TEST_F(KelFitsValuesTest, TypedGettersReadEachKindOfCardOrReportWhyNot) {
    // Several rows sit on a limit. 9007199254740993 is 2^53 + 1, which a detour through double
    // would turn into ...992; -9223372036854775808 is the lowest 64-bit integer;
    // 99999999999999999999 lies above the highest; 1.0E400 lies beyond the largest double, about
    // 1.8E308.
    const ValueCase cases[] = {
        {{"NAXIS   =                    2"}, Getter::I, "NAXIS", "2", ""},
        {{"BIG     =     9007199254740993 / beyond a double"},
         Getter::K,
         "BIG",
         "9007199254740993",
         ""},
        {{"LEAST   = -9223372036854775808"}, Getter::K, "LEAST", "-9223372036854775808", ""},
        {{"RA_OBJ  =               288.80 / fixed format"},
         Getter::D,
         "RA_OBJ",
         "288.80000000000001",
         ""},
        {{"FREE    = 1.5D3 / free format, D exponent"}, Getter::D, "FREE", "1500", ""},
        {{"WHOLE   = 42"}, Getter::D, "WHOLE", "42", ""},
        {{"SIMPLE  =                    T"}, Getter::L, "SIMPLE", "1", ""},
        {{"FLAG    = F / free format"}, Getter::L, "FLAG", "0", ""},
        {{"CPLX    =          (1.5, -2.0)"}, Getter::CD, "CPLX", "(1.5,-2)", ""},
        {{"CPLX    = (1, 2E3) / free format"}, Getter::CD, "CPLX", "(1,2000)", ""},
        {{"REAL    = 3.5"}, Getter::CD, "REAL", "(3.5,0)", ""},
        {{"HIERARCH ESO TEL AIRM START = 1.234"}, Getter::D, "ESO TEL AIRM START", "1.234", ""},
        {{"HIERARCH ESO INS FLAG = T"}, Getter::L, "HIERARCH ESO INS FLAG", "1", ""},
        {{"HIERARCH ESO OBS ID = 123456789012"}, Getter::K, "ESO OBS ID", "123456789012", ""},
        {{"OBJECT  = 'M31     '"}, Getter::S, "OBJECT", "M31", ""},
        {{"LONG    = 'part one &'", "CONTINUE  'part two&' / more", "CONTINUE  ' end'"},
         Getter::S,
         "LONG",
         "part one part two end",
         ""},
        {{"NAXIS1  = 10", "NAXIS2  = 20"}, Getter::K, "NAXIS%d", "10", ""},
        {{"OTHER   = 1"}, Getter::D, "ABSENT", "", ""},
        {{"RA      = 1.5"},
         Getter::K,
         "RA",
         "",
         "kelGetFitsK: the keyword RA has the value 1.5, which is not a 64-bit integer."},
        {{"HUGE    = 99999999999999999999"},
         Getter::K,
         "HUGE",
         "",
         "kelGetFitsK: the keyword HUGE has the value 99999999999999999999, which is not a "
         "64-bit integer."},
        {{"OBJECT  = 'M31'"},
         Getter::D,
         "OBJECT",
         "",
         "kelGetFitsD: the keyword OBJECT has the text value 'M31', not a number."},
        {{"FLAG    = T"},
         Getter::D,
         "FLAG",
         "",
         "kelGetFitsD: the keyword FLAG has the value T, which is not a number."},
        {{"HUGE    = 1.0E400"},
         Getter::D,
         "HUGE",
         "",
         "kelGetFitsD: the keyword HUGE has the value 1.0E400, which is not a number."},
        {{"UNDEF   =           / no value"},
         Getter::D,
         "UNDEF",
         "",
         "kelGetFitsD: the keyword UNDEF has no value, so not a number."},
        {{"NAXIS   = 1"},
         Getter::L,
         "NAXIS",
         "",
         "kelGetFitsL: the keyword NAXIS has the value 1, which is not a logical."},
        {{"CPLX    = (1.5, x)"},
         Getter::CD,
         "CPLX",
         "",
         "kelGetFitsCD: the keyword CPLX has the value (1.5, x), which is not a complex "
         "number."},
        {{"CPLX    = (1.5 2.0)"},
         Getter::CD,
         "CPLX",
         "",
         "kelGetFitsCD: the keyword CPLX has the value (1.5 2.0), which is not a complex "
         "number."},
        {{"OPEN    = 'no end"},
         Getter::L,
         "OPEN",
         "",
         "kelGetFitsL: the string value of the keyword OPEN lacks its closing quote."},
        {{"RA      = 1.5"},
         Getter::S,
         "RA",
         "",
         "kelGetFitsS: the keyword RA has the value 1.5, which is not a text."},
    };
    for (const ValueCase &given : cases) {
        int fc = channelOf(given.cards);
        // Card 2 is the end of the channel for one-card rows and the second card for longer ones.
        // The NAXIS%d row expects 10, from card 1, so a getter must search from the start of the
        // channel and not from the current card.
        kelSetCard(fc, 2, &status);
        // Fresh for every row, so an error in one row cannot carry over into the next.
        int local = 0;
        EXPECT_EQ(readAs(given.getter, fc, given.name, &local), given.value) << given.cards[0];
        EXPECT_EQ(local, given.report.empty() ? 0 : KEL__ERROR) << given.cards[0];
        EXPECT_EQ(takeReports(), given.report.empty() ? Cards{} : Cards{given.report})
            << given.cards[0];
        EXPECT_EQ(kelGetCard(fc, &status), 2) << "a getter leaves the current card";
    }
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsValuesTest, GettersWriteNothingWhenTheyFindNothingOrFail) {
    int fc = channelOf({"RA      = 1.5", "OBJECT  = 'M31'"});
    // The 7s are markers: none of the cards holds a 7, so finding it afterwards shows that the
    // getter left the variable alone.
    int64_t wide = 7;
    double pair[2] = {7, 7};
    int flag = 7;
    EXPECT_FALSE(kelGetFitsK(fc, "ABSENT", &wide, &status));
    EXPECT_FALSE(kelGetFitsCD(fc, "ABSENT", pair, &status));
    EXPECT_EQ(status, 0);
    int local = 0;
    EXPECT_FALSE(kelGetFitsCD(fc, "OBJECT", pair, &local));
    // Cleared so that the next getter fails on its own card and not on the error left by the call
    // before.
    local = 0;
    EXPECT_FALSE(kelGetFitsL(fc, "RA", &flag, &local));
    EXPECT_EQ(wide, 7);
    EXPECT_EQ(pair[0], 7);
    EXPECT_EQ(pair[1], 7);
    EXPECT_EQ(flag, 7);
    // Drops the reports of the two failed reads, whose wording the table test covers.
    takeReports();

    // The string value is a C string: the bytes after its NUL stay as they
    // were, and a short buffer gets it cut.
    char text[10];
    std::memset(text, '#', sizeof text);
    EXPECT_TRUE(kelGetFitsS(fc, "OBJECT", text, sizeof text, &status));
    // Both strings are built with an explicit length of 5, so the comparison goes past the NUL: M,
    // 3, 1, NUL, then a '#' that must have survived from the memset.
    EXPECT_EQ(std::string(text, 5), std::string("M31\0#", 5));
    // The size counts the NUL, so 3 bytes leave room for two characters, and a cut string still
    // counts as found.
    EXPECT_TRUE(kelGetFitsS(fc, "OBJECT", text, 3, &status));
    EXPECT_EQ(std::string(text), "M3");
    EXPECT_EQ(status, 0);
}

struct SetCase {
    std::string made;  // the card the setter makes
    std::string value; // read back by the getter of the same type
};

TEST_F(KelFitsValuesTest, SettersMakeTheCardsCfitsioWritesAndGettersReadThemBack) {
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    const double pair[2] = {1.5, -2};
    // The channel starts empty, so these calls append, and the cards are expected in call order.
    // Numbers and logicals under short keywords end in column 30, the FITS fixed format.
    kelSetFitsI(fc, "NAXIS", 2, "number of axes", &status);
    // A comment of blanks counts as no comment: the expected card has no slash.
    kelSetFitsK(fc, "BIG", 9007199254740993, " ", &status);
    kelSetFitsD(fc, "RA_OBJ", 288.8, "degrees", &status);
    kelSetFitsD(fc, "TINY", 1e-30, nullptr, &status);
    // A whole double must keep its decimal point, 5.0 and not 5, so that the card still reads as
    // floating point.
    kelSetFitsD(fc, "WHOLE", 5, nullptr, &status);
    // 7 stands for any nonzero value, which is written as T.
    kelSetFitsL(fc, "SIMPLE", 7, nullptr, &status);
    kelSetFitsCD(fc, "CPLX", pair, nullptr, &status);
    // Trailing blanks carry no meaning in a FITS string: the three given here merge into the
    // padding that fills the quoted text to eight characters.
    kelSetFitsS(fc, "OBJECT", "M31   ", "the object", &status);
    // The inner quote is doubled in the card and counts towards the eight characters: it''s takes
    // five, so three blanks follow. The read below must undo both steps.
    kelSetFitsS(fc, "QUOTE", "it's", nullptr, &status);
    // A keyword of several words does not fit the eight-column field, so the card takes the
    // HIERARCH form and its value is not aligned to column 30.
    kelSetFitsD(fc, "ESO TEL AIRM START", 1.25, nullptr, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(cardsOf(fc), (Cards{
                               card("NAXIS   =                    2 / number of axes"),
                               card("BIG     =     9007199254740993"),
                               card("RA_OBJ  =                288.8 / degrees"),
                               card("TINY    =              1.0E-30"),
                               card("WHOLE   =                  5.0"),
                               card("SIMPLE  =                    T"),
                               card("CPLX    =          (1.5, -2.0)"),
                               card("OBJECT  = 'M31     '           / the object"),
                               card("QUOTE   = 'it''s   '"),
                               card("HIERARCH ESO TEL AIRM START = 1.25"),
                           }));
    EXPECT_EQ(readAs(Getter::K, fc, "BIG", &status), "9007199254740993");
    EXPECT_EQ(readAs(Getter::D, fc, "TINY", &status), "1.0000000000000001e-30");
    EXPECT_EQ(readAs(Getter::CD, fc, "CPLX", &status), "(1.5,-2)");
    EXPECT_EQ(readAs(Getter::S, fc, "QUOTE", &status), "it's");
    EXPECT_EQ(readAs(Getter::D, fc, "ESO TEL AIRM START", &status), "1.25");

    // Every double reads back exactly.
    for (double value : {0.1, -1.0 / 3, 6.02214076e23, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::min()}) {
        // The first pass appends EXACT and the later ones replace it, so the read that follows
        // also shows that the new value took the place of the old.
        kelSetFitsD(fc, "EXACT", value, nullptr, &status);
        double back = 0;
        EXPECT_TRUE(kelGetFitsD(fc, "EXACT", &back, &status));
        // Exact equality is intended: the card must carry enough digits to give back the same
        // bits, even for 0.1 and -1/3, which no short decimal or binary fraction holds.
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsValuesTest, ASetReplacesTheFirstCardInPlaceOrAppendsAndKeepsTheCurrentCard) {
    int fc =
        channelOf({"A       = 1 / first", "OBJECT  = 'M31' / name", "A       = 2", "Z       = 3"});
    // The current card stands after both cards about to be replaced, so a setter that moved to its
    // target without returning would be noticed.
    kelSetCard(fc, 4, &status);
    kelSetFitsI(fc, "A", 10, nullptr, &status);
    // Lower case must match the existing OBJECT card; otherwise a second card would be appended.
    kelSetFitsS(fc, "object", "M33", "renamed", &status);
    EXPECT_EQ(cardsOf(fc), (Cards{card("A       =                   10 / first"),
                                  card("OBJECT  = 'M33     '           / renamed"),
                                  card("A       = 2"), card("Z       = 3")}))
        << "the first card of the keyword is replaced; a null comment keeps its comment";
    EXPECT_EQ(kelGetCard(fc, &status), 4);

    kelSetFitsL(fc, "NEW", 0, "appended", &status);
    EXPECT_EQ(cardsOf(fc).back(), card("NEW     =                    F / appended"));
    EXPECT_EQ(kelGetCard(fc, &status), 4) << "an append leaves the current card";
    // An index beyond the last card means the end of the channel. With five cards that is position
    // 6; after LAST is appended it must be 7, since staying at 6 would make LAST the current card.
    kelSetCard(fc, 99, &status);
    kelSetFitsI(fc, "LAST", 1, nullptr, &status);
    EXPECT_EQ(kelGetCard(fc, &status), kelNCard(fc, &status) + 1) << "the end stays the end";
    EXPECT_EQ(status, 0);
}

// A long string set on a channel, written to a file card by card, is the
// string CFITSIO's long-string reader reads; set again short, its CONTINUE
// cards go.
TEST_F(KelFitsValuesTest, ALongStringIsWrittenWholeAcrossContinueCards) {
    std::string text;
    // Each piece has three quotes, which double in a card, and one more x than the piece before,
    // so card breaks meet quotes and blanks at shifting places. The result has 263 characters, far
    // more than one 80-column card holds.
    for (int i = 0; i < 12; ++i)
        text += "part " + std::to_string(i) + " it's '" + std::string(i, 'x') + "', ";
    text += "end";
    int fc = channelOf({"BEFORE  = 1", "AFTER   = 2"});
    kelSetCard(fc, 2, &status);
    kelSetFitsS(fc, "HIERARCH ESO LONG TEXT", text.c_str(), "the comment", &status);
    kelSetFitsS(fc, "LONGSTR", text.c_str(), "the comment", &status);
    ASSERT_EQ(status, 0);
    Cards cards = cardsOf(fc);
    // More than eight cards, two of them there before, means the strings really were split. It
    // also guards the indexing below.
    ASSERT_GT(cards.size(), 8u);
    EXPECT_EQ(cards[1], card("AFTER   = 2"));
    EXPECT_EQ(kelGetCard(fc, &status), 2);

    fyrtest::TempDir dir;
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, dir.file("long.fits").c_str(), &fstat);
    // An image without axes gives a header with no data, to which the records are added.
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    // CFITSIO functions do nothing once their status is set, so a single check after the read
    // covers the whole chain of calls.
    for (const std::string &each : cards)
        fits_write_record(file, each.c_str(), &fstat);
    char *read = nullptr;
    char comment[FLEN_COMMENT] = "";
    fits_read_key_longstr(file, "LONGSTR", &read, comment, &fstat);
    ASSERT_EQ(fstat, 0);
    EXPECT_EQ(std::string(read), text);
    // CFITSIO allocated the string, so it must free it, and before the pointer is reused for the
    // second read.
    fits_free_memory(read, &fstat);
    // Set with the HIERARCH prefix but looked up without it; the channel's own getter is asked in
    // the same way below.
    fits_read_key_longstr(file, "ESO LONG TEXT", &read, comment, &fstat);
    ASSERT_EQ(fstat, 0);
    EXPECT_EQ(std::string(read), text);
    fits_free_memory(read, &fstat);
    fits_close_file(file, &fstat);
    EXPECT_EQ(readAs(Getter::S, fc, "LONGSTR", &status), text);
    EXPECT_EQ(readAs(Getter::S, fc, "ESO LONG TEXT", &status), text);
    // LONGSTR was set last, so the channel's last card is its final CONTINUE card, where the
    // comment belongs.
    EXPECT_NE(cards.back().find("/ the comment"), std::string::npos) << cards.back();

    // No comment is expected to remain despite the null pointer: it stood on the last CONTINUE
    // card and goes with it. The short cards must take the places of the long strings, HIERARCH
    // before LONGSTR, although they are set in the other order.
    kelSetFitsS(fc, "LONGSTR", "short", nullptr, &status);
    kelSetFitsS(fc, "ESO LONG TEXT", "short", nullptr, &status);
    EXPECT_EQ(cardsOf(fc),
              (Cards{card("BEFORE  = 1"), card("AFTER   = 2"),
                     card("HIERARCH ESO LONG TEXT = 'short   '"), card("LONGSTR = 'short   '")}));
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsValuesTest, ASetThatCannotBeMadeIsReportedAndChangesNothing) {
    int fc = channelOf({"A       = 1"});
    // A plain function pointer is enough because the lambdas capture nothing; the channel and
    // status come in as arguments.
    struct Failing {
        void (*set)(int fc, int *status);
        std::string report;
    };
    // Most rows aim at A, which exists, so a setter that changed the card before checking its
    // input would be caught. A%d is refused here although getters accept such a pattern, since a
    // card needs one definite keyword.
    const Failing cases[] = {
        {[](int fc, int *status) { kelSetFitsI(fc, "A%d", 1, nullptr, status); },
         "kelSetFitsI: \"A%d\" is no keyword that a header card can have."},
        {[](int fc, int *status) { kelSetFitsI(fc, "  ", 1, nullptr, status); },
         "kelSetFitsI: \"\" is no keyword that a header card can have."},
        {[](int fc, int *status) { kelSetFitsL(fc, "A=B", 1, nullptr, status); },
         "kelSetFitsL: \"A=B\" is no keyword that a header card can have."},
        {[](int fc, int *status) { kelSetFitsD(fc, "A", INFINITY, nullptr, status); },
         "kelSetFitsD: the value given for A is not finite, which FITS cannot write."},
        {[](int fc, int *status) {
             // One part that is not finite is enough to refuse the pair, even though the other
             // could be written.
             const double pair[2] = {1, NAN};
             kelSetFitsCD(fc, "A", pair, nullptr, status);
         },
         "kelSetFitsCD: the value given for A is not finite, which FITS cannot write."},
        {[](int fc, int *status) { kelSetFitsS(fc, "A", "tab\there", nullptr, status); },
         "kelSetFitsS: the text given for A has a character outside printable ASCII (code 9)."},
        {[](int fc, int *status) { kelSetFitsS(fc, "A", "x", "new\nline", status); },
         "kelSetFitsS: the text given for A has a character outside printable ASCII (code 10)."},
        {[](int fc, int *status) { kelSetFitsS(fc, "A", nullptr, nullptr, status); },
         "kelSetFitsS: no text was given (a null pointer)."},
        {[](int fc, int *status) {
             // The prefix and 70 letters take 79 of the card's 80 columns, leaving no room for the
             // equals sign and value. The temporary string lives until the call returns, so its
             // c_str() stays valid.
             kelSetFitsS(fc, ("HIERARCH " + std::string(70, 'K')).c_str(), "x", nullptr, status);
         },
         "kelSetFitsS: no card can be made for the keyword HIERARCH " + std::string(70, 'K') + "."},
    };
    // The rows share one channel, and its cards are compared after every call, so a change is
    // pinned to the setter that made it.
    for (const Failing &given : cases) {
        int local = 0;
        given.set(fc, &local);
        EXPECT_EQ(local, KEL__ERROR) << given.report;
        EXPECT_EQ(takeReports(), Cards{given.report});
        EXPECT_EQ(cardsOf(fc), Cards{card("A       = 1")});
    }
    // The value 5 and keyword A are both valid here, so the status set beforehand is the one thing
    // that can keep the card unchanged.
    int set = KEL__ERROR;
    kelSetFitsI(fc, "A", 5, nullptr, &set);
    EXPECT_EQ(cardsOf(fc), Cards{card("A       = 1")}) << "a set status does nothing";
}

} // namespace
