// The error and message service: pending reports, marks, contexts, tokens,
// message expansion, the message filter and the output seam.
#include <fyrenv/errors.h>

#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fyrtest::pendingReports;
using fyrtest::pendingTexts;
using Texts = std::vector<std::string>;

// Pending reports and the message filter outlive a test, so both are put back around each one.
// Reports are discarded before as well as after, so that counts and indices start from an empty
// stack.
class ErrorService : public ::testing::Test {
  protected:
    void SetUp() override { fyrtest::discardReports(); }
    void TearDown() override {
        fyrtest::discardReports();
        // The filter call does nothing while its status is set, so it gets a fresh zero.
        int status = 0;
        setMessageFilter(2, &status);
    }
};

// Reports one text under a blank name with the general error status.
void report(const char *text) {
    // The status is local: a test that calls this helper keeps its own status unchanged and sets
    // it by hand where it needs a failure.
    int status = ERR__GENERAL;
    reportError(" ", text, &status);
}

TEST_F(ErrorService, ReportsStayPendingInOrderWithNamesAndStatuses) {
    int status = 0;
    reportError("FIRST_ERR  ", "first", &status);
    EXPECT_EQ(status, ERR__GENERAL) << "a report made with status 0 sets the general status";
    int own = 42;
    reportError(" ", "second", &own);
    EXPECT_EQ(own, 42) << "a caller's non-zero status is left as it is";

    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "FIRST_ERR") << "trailing blanks of the name are dropped";
    EXPECT_EQ(reports[0].text, "first");
    EXPECT_EQ(reports[0].status, ERR__GENERAL);
    EXPECT_EQ(reports[1].name, "");
    EXPECT_EQ(reports[1].text, "second");
    EXPECT_EQ(reports[1].status, 42);
}

// Indices count from 0, so with one report pending, 1 is the first index past the end. Text and
// name answer with an empty string, not a null pointer, and the status answers 0.
TEST_F(ErrorService, OutOfRangeIndexGivesEmptyAnswers) {
    report("only");
    EXPECT_STREQ(pendingErrorText(1), "");
    EXPECT_STREQ(pendingErrorName(-1), "");
    EXPECT_EQ(pendingErrorStatus(5), 0);
}

TEST_F(ErrorService, FlushShowsEachReportOnTheErrorStreamAndEmptiesTheStack) {
    fyrtest::Shown shown;
    report("one");
    // The trailing blanks are there to be dropped: the line shown is "! two".
    report("two   ");
    int status = ERR__GENERAL;
    flushErrors(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.errors, (Texts{"! one", "! two"}));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_EQ(pendingErrorCount(), 0);
}

// A report or message that quotes a damaged file or CFITSIO can hold
// control characters: each is shown as \xNN, so one report stays one line
// behind "! ", while the pending text keeps the characters as they were.
TEST_F(ErrorService, ControlCharactersAreShownEscaped) {
    fyrtest::Shown shown;
    int status = 0;
    // The control characters come in both through the token's value and through the text itself,
    // so escaping has to work on the expanded line. The newline becomes the four characters \x0A.
    setToken("V", "eight\n\x1b[31mred\r");
    reportError(" ", "Value is not an integer: '^V'\tat\x7f end", &status);
    EXPECT_STREQ(pendingErrorText(0),
                 "Value is not an integer: 'eight\n\x1b[31mred\r'\tat\x7f end");
    flushErrors(&status);
    status = 0;
    outputMessage(" ", "card\x01 caf\xc3\xa9", &status);
    EXPECT_EQ(shown.errors,
              (Texts{"! Value is not an integer: 'eight\\x0A\\x1B[31mred\\x0D'\\x09at\\x7F end"}));
    EXPECT_EQ(shown.messages, (Texts{"card\\x01 caf\xc3\xa9"})) << "UTF-8 text is printable";
}

TEST_F(ErrorService, AnnulDiscardsEverythingAndClearsStatus) {
    report("one");
    report("two");
    int status = ERR__GENERAL;
    annulErrors(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pendingErrorCount(), 0);
}

// A mark hides the earlier reports from an annul. Here the two inner reports go and "outer" stays;
// releasing the mark then merges what is left into the level outside it.
TEST_F(ErrorService, AnnulInsideAMarkTouchesOnlyTheReportsAfterIt) {
    report("outer");
    markErrors();
    report("inner one");
    report("inner two");
    // The helper did not touch this status, so it is set here to show that the annul clears it
    // even though a report is still pending outside the mark.
    int status = ERR__GENERAL;
    annulErrors(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pendingTexts(), (Texts{"outer"}));
    report("inner kept");
    releaseErrors();
    EXPECT_EQ(pendingTexts(), (Texts{"outer", "inner kept"}))
        << "reports made inside a released mark stay pending outside it";
    annulErrors(&status);
    EXPECT_EQ(pendingErrorCount(), 0) << "after the release the outer level sees them all";
}

TEST_F(ErrorService, FlushInsideAMarkShowsOnlyTheReportsAfterIt) {
    fyrtest::Shown shown;
    report("outer");
    markErrors();
    report("inner");
    // The flush works with a zero status too: pending reports are what it shows, whatever the
    // status says.
    int status = 0;
    flushErrors(&status);
    releaseErrors();
    EXPECT_EQ(shown.errors, (Texts{"! inner"}));
    EXPECT_EQ(pendingTexts(), (Texts{"outer"}));
}

// Each annul reaches back only to the innermost open mark. The first removes "level 2"; once that
// mark is released, the second removes "level 1"; "level 0" lies before both marks and stays.
TEST_F(ErrorService, MarksNest) {
    report("level 0");
    markErrors();
    report("level 1");
    markErrors();
    report("level 2");
    int status = 0;
    annulErrors(&status);
    releaseErrors();
    EXPECT_EQ(pendingTexts(), (Texts{"level 0", "level 1"}));
    annulErrors(&status);
    releaseErrors();
    EXPECT_EQ(pendingTexts(), (Texts{"level 0"}));
}

TEST_F(ErrorService, ContextSetsStatusAsideAndRestoresANonZeroOne) {
    report("pending before");
    int status = 146703171;
    beginErrorContext(&status);
    EXPECT_EQ(status, 0) << "inside a context the status starts at 0";
    status = ERR__GENERAL;
    reportError(" ", "inside", &status);
    endErrorContext(&status);
    EXPECT_EQ(status, 146703171) << "a non-zero entry status comes back unchanged";
    EXPECT_EQ(pendingTexts(), (Texts{"pending before", "inside"}))
        << "reports made inside stay pending behind the earlier ones";
}

// The other half of the context rule: a non-zero entry status wins over what happened inside, but
// with a zero entry status the inner one comes out, so a failure inside is not lost.
TEST_F(ErrorService, ContextWithZeroEntryStatusReturnsTheStatusSetInside) {
    int status = 0;
    beginErrorContext(&status);
    status = 7;
    endErrorContext(&status);
    EXPECT_EQ(status, 7);

    status = 0;
    beginErrorContext(&status);
    endErrorContext(&status);
    EXPECT_EQ(status, 0);
}

// A context also acts as a mark. The annul clears the inner status and the report "inside", but
// the entry status comes back at the end and still matches the report made before it.
TEST_F(ErrorService, AnnulInsideAContextKeepsTheReportsMadeBeforeIt) {
    report("before");
    int status = ERR__GENERAL;
    beginErrorContext(&status);
    report("inside");
    annulErrors(&status);
    endErrorContext(&status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(pendingTexts(), (Texts{"before"}));
}

// Loading a message does nothing while the status is set, so a routine that has already failed
// needs the context to build its text. Beginning one must therefore leave the tokens alone.
TEST_F(ErrorService, TokensSetBeforeAContextCanBeUsedInsideIt) {
    setToken("F", "m31.fit");
    int status = ERR__GENERAL;
    beginErrorContext(&status);
    char buffer[80];
    int length = 0;
    loadMessage(" ", "Opening ^F.", buffer, sizeof buffer, &length, &status);
    endErrorContext(&status);
    // The text is taken by its length because the buffer is padded with blanks, not closed by a
    // NUL.
    EXPECT_EQ(std::string(buffer, length), "Opening m31.fit.");
}

// One text to expand, with the tokens set before it. The label also becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct ExpansionCase {
    const char *label;
    std::vector<std::pair<const char *, const char *>> tokens;
    const char *text;
    const char *expected;
};

// Shown by its label in test listings.
void PrintTo(const ExpansionCase &c, std::ostream *os) {
    *os << c.label;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TokenExpansion : public ErrorService, public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(TokenExpansion, ExpandsInReports) {
    const ExpansionCase &c = GetParam();
    for (const auto &[name, value] : c.tokens)
        setToken(name, value);
    report(c.text);
    EXPECT_EQ(pendingTexts(), (Texts{c.expected}));
}

// A caret and a name are replaced only if that token is set; otherwise they stay as written. A
// percent sign before the caret goes with it on replacement, so "%^PARAM" gives "IN", but
// "%^NOSUCH" keeps both signs. A caret with no name behind it is plain text. Trailing blanks are
// cut from each value and from the finished text: "Error was: " ends at its colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenExpansion,
    ::testing::Values(
        ExpansionCase{"plain", {{"F", "m31.fit"}}, "Error opening ^F.", "Error opening m31.fit."},
        ExpansionCase{"twoTokens",
                      {{"ROUTINE", "FTOPEN"}, {"MESSG", "Cannot open."}},
                      "^ROUTINE: ^MESSG   Error was: ",
                      "FTOPEN: Cannot open.   Error was:"},
        ExpansionCase{"sameTokenTwice", {{"X", "ab"}}, "^X-^X", "ab-ab"},
        ExpansionCase{
            "percentCaret", {{"PARAM", "IN"}}, "Parameter %^PARAM is bad.", "Parameter IN is bad."},
        ExpansionCase{"unsetTokenStays", {}, "Value ^NOSUCH here.", "Value ^NOSUCH here."},
        ExpansionCase{"unsetPercentTokenStays", {}, "Value %^NOSUCH.", "Value %^NOSUCH."},
        ExpansionCase{"lonelyCaret", {{"A", "x"}}, "a ^ b ^", "a ^ b ^"},
        ExpansionCase{
            "trailingBlanksOfValueDropped", {{"F", "m31.fit      "}}, "'^F'", "'m31.fit'"},
        ExpansionCase{"blankValueIsEmpty", {{"M", "    "}}, "Mode '^M'.", "Mode ''."},
        ExpansionCase{
            "trailingBlanksOfTextDropped", {}, "text with blanks     ", "text with blanks"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ErrorService, IntegerTokens) {
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign
    // would apply only after that literal had been read.
    setTokenInt("N", -2147483647 - 1);
    setTokenInt("FSTAT", 9999);
    report("^N and ^FSTAT.");
    EXPECT_EQ(pendingTexts(), (Texts{"-2147483648 and 9999."}));
}

// Tokens are shared by all calls, so one left over could slip into a later, unrelated text. Each
// step sets ^F, makes the call that must use it up, then expands "^F" again: the bare "^F" shows
// that the value is gone.
TEST_F(ErrorService, TokensAreClearedByEveryCallThatExpandsAText) {
    // reportError
    setToken("F", "a");
    report("^F");
    report("^F");
    EXPECT_EQ(pendingTexts(), (Texts{"a", "^F"}));

    char buffer[20];
    int length = 0;
    int status = 0;
    // loadMessage, also when it does nothing because of the status
    setToken("F", "b");
    loadMessage(" ", "^F", buffer, sizeof buffer, &length, &status);
    loadMessage(" ", "^F", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(std::string(buffer, length), "^F");
    int failed = ERR__GENERAL;
    setToken("F", "c");
    // This call fails on entry and writes nothing, yet it must drop the token. The next call, with
    // a zero status, would otherwise load "c".
    loadMessage(" ", "^F", buffer, sizeof buffer, &length, &failed);
    loadMessage(" ", "^F", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(std::string(buffer, length), "^F");

    // outputMessage and a filtered-out outputMessageIf
    fyrtest::Shown shown;
    setToken("F", "d");
    outputMessage(" ", "^F", &status);
    outputMessage(" ", "^F", &status);
    setToken("F", "e");
    // Level 3 is above the normal filter of 2, so nothing is shown, but the token is used up all
    // the same. That is why three lines, not four, are expected and the last is "^F".
    outputMessageIf(3, " ", "^F", &status);
    outputMessage(" ", "^F", &status);
    EXPECT_EQ(shown.messages, (Texts{"d", "^F", "^F"}));
}

// "File x.fit" has 10 characters, so the last two of the 12 are blanks. The length counts the text
// without that padding, and no NUL is written.
TEST_F(ErrorService, LoadMessageFillsAndPadsTheBuffer) {
    char buffer[12];
    int length = -1;
    int status = 0;
    setToken("F", "x.fit");
    loadMessage(" ", "File ^F", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "File x.fit  ");
}

// Of the 13 characters the first 8 fill the buffer to its last byte, and the length reports what
// was stored, not what the full text needed.
TEST_F(ErrorService, LoadMessageCutsToTheBuffer) {
    char buffer[8];
    int length = -1;
    int status = 0;
    loadMessage(" ", "0123456789abc", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "01234567");
}

TEST_F(ErrorService, LoadMessageDoesNothingWhileStatusIsSet) {
    // Buffer and length start with recognisable values, so that any write to either would show.
    char buffer[4] = {'k', 'e', 'e', 'p'};
    int length = 3;
    int status = ERR__GENERAL;
    loadMessage(" ", "new", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(std::string(buffer, 4), "keep");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(status, ERR__GENERAL);
}

TEST_F(ErrorService, MessagesGoToTheMessageStream) {
    fyrtest::Shown shown;
    int status = 0;
    setToken("N", "3");
    outputMessage(" ", "Found ^N HDUs.   ", &status);
    // A blank line reaches the sink as an empty text.
    outputBlank(&status);
    EXPECT_EQ(shown.messages, (Texts{"Found 3 HDUs.", ""}));
    EXPECT_TRUE(shown.errors.empty());

    status = ERR__GENERAL;
    outputMessage(" ", "not shown", &status);
    outputBlank(&status);
    // Level 1 passes the normal filter, so it is the status alone that keeps this message back.
    outputMessageIf(1, " ", "not shown", &status);
    EXPECT_EQ(shown.messages.size(), 2u) << "nothing is shown while the status is set";
}

// A filter setting, the level of a message, and whether the message gets through.
struct FilterCase {
    int filter;
    int level;
    bool shown;
};

// Shown by its levels in test listings.
void PrintTo(const FilterCase &c, std::ostream *os) {
    *os << "filter " << c.filter << ", level " << c.level;
}

class MessageFilter : public ErrorService, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MessageFilter, AdmitsLevelsUpToTheFilter) {
    const FilterCase &c = GetParam();
    int status = 0;
    setMessageFilter(c.filter, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(messageFilter(), c.filter);
    // Begun after the filter is set, so the one text it may hold comes from the call below.
    fyrtest::Shown shown;
    outputMessageIf(c.level, " ", "note", &status);
    EXPECT_EQ(shown.messages, c.shown ? Texts{"note"} : Texts{});
}

// All nine pairs of filter and level: a message is shown when its level is not above the filter,
// so filter 2 lets levels 1 and 2 through and holds back 3.
INSTANTIATE_TEST_SUITE_P(Levels, MessageFilter,
                         ::testing::Values(FilterCase{1, 1, true}, FilterCase{1, 2, false},
                                           FilterCase{1, 3, false}, FilterCase{2, 1, true},
                                           FilterCase{2, 2, true}, FilterCase{2, 3, false},
                                           FilterCase{3, 1, true}, FilterCase{3, 2, true},
                                           FilterCase{3, 3, true}),
                         [](const auto &info) {
                             // Builds names such as "filter2level3", since the printed form with
                             // its blanks and comma is not allowed in a test name.
                             return "filter" + std::to_string(info.param.filter) + "level" +
                                    std::to_string(info.param.level);
                         });

TEST_F(ErrorService, NormalIsTheDefaultFilter) {
    EXPECT_EQ(messageFilter(), 2);
}

TEST_F(ErrorService, IllegalFilterLevelIsReportedAndRefused) {
    // 0 and 4 lie just outside the legal range of 1 to 3.
    for (int level : {0, 4, -1}) {
        // A fresh status each time round: the one set by a refused level would make the next call
        // do nothing, and its report would be missing from the list below.
        int status = 0;
        setMessageFilter(level, &status);
        EXPECT_EQ(status, ERR__GENERAL) << level;
        EXPECT_EQ(messageFilter(), 2) << level;
    }
    EXPECT_EQ(pendingTexts(),
              (Texts{
                  "Message filter level 0 is not 1 (quiet), 2 (normal) or 3 (verbose).",
                  "Message filter level 4 is not 1 (quiet), 2 (normal) or 3 (verbose).",
                  "Message filter level -1 is not 1 (quiet), 2 (normal) or 3 (verbose).",
              }));
    // Level 3 is legal, so only the status can be what stops this change.
    int status = ERR__GENERAL;
    setMessageFilter(3, &status);
    EXPECT_EQ(messageFilter(), 2) << "nothing is changed while the status is set";
}

// Without a sink, messages go to standard output and flushed reports to
// standard error; a sink takes both, and a null sink gives them back.
TEST_F(ErrorService, SinkTakesOutputAndNullSinkRestoresTheStandardStreams) {
    int status = 0;
    {
        // The sink lasts as long as this block. Standard output and error are captured inside it
        // as well, to show that the sink takes the text instead of receiving a copy.
        fyrtest::Shown shown;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        outputMessage(" ", "to the sink", &status);
        report("error to the sink");
        flushErrors(&status);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(shown.messages, (Texts{"to the sink"}));
        EXPECT_EQ(shown.errors, (Texts{"! error to the sink"}));
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    outputMessage(" ", "to stdout", &status);
    report("to stderr");
    flushErrors(&status);
    // The standard streams get a newline after each text, which the sink does not see; the "! " in
    // front of a report is the same in both.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "! to stderr\n");
}

// Marks and contexts need no memory and nest to any depth; beyond the 256
// kept apart they share the deepest one, and a context there is reported
// (its status cannot be set aside).
TEST_F(ErrorService, MarksAndContextsNestedVeryDeeplyStillPair) {
    // With 256 levels kept apart, 44 of these marks share the deepest one. They must still be
    // counted, or the releases below would not pair with them.
    constexpr int DEPTH = 300;
    report("outer");
    for (int k = 0; k < DEPTH; ++k)
        markErrors();
    report("deep");
    int status = ERR__GENERAL;
    annulErrors(&status);
    EXPECT_EQ(pendingTexts(), (Texts{"outer"})) << "the annul reached past the marks";
    // No level is left to set the status aside, so it stays as it was and a report is added. The
    // end call is still needed, as the counterpart of this one.
    beginErrorContext(&status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(pendingTexts().back(),
              "beginErrorContext: marks and contexts are nested too deeply.");
    endErrorContext(&status);
    for (int k = 0; k < DEPTH; ++k)
        releaseErrors();
    // With every mark released, this annul reaches all that is left: "outer" and the report about
    // the nesting.
    annulErrors(&status);
    EXPECT_EQ(pendingErrorCount(), 0) << "the marks did not all end";
}

} // namespace

// outputTexts: fixed-width texts, each ending at its first NUL or its
// width, without trailing blanks, no token expanded, every control
// character escaped wherever it stands in the line (the test runs eight
// characters at a time) and no other byte.
TEST_F(ErrorService, OutputTextsShowsEachTextAsALine) {
    using namespace std::string_literals;
    // Four texts of 12 bytes, one behind the other. The s suffix keeps the NUL inside the second,
    // where a plain literal would end. The last has 11 bytes of its own, and the string's closing
    // NUL makes the twelfth.
    std::string texts =
        "one ^X      "s + "two\0hidden  "s + "            "s + "caf\xc3\xa9  \x7f   "s;
    fyrtest::Shown shown;
    int status = 0;
    // The token is set so that "^X" staying as it is proves that nothing was expanded, not just
    // that no value was known.
    setToken("X", "expanded");
    outputTexts(texts.data(), 4, 12, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, (Texts{"one ^X", "two", "", "caf\xc3\xa9  \\x7F"}));
    // Emptied so that the count at the end covers only the lines of the loops below.
    shown.messages.clear();
    // Both ends of the range below the blank, a tab from its middle, and DEL. NUL is left out
    // because it would end the text.
    for (int code : {0x01, 0x09, 0x1F, 0x7F}) {
        // Seventeen places cover two full runs of eight and the start of a third, so an error at
        // any place within a run or at its edge would show.
        for (std::size_t at = 0; at < 17; ++at) {
            std::string line(17, 'a');
            line[at] = static_cast<char>(code);
            // Bytes from 0x80 up must pass unchanged, though they are negative where char is
            // signed; the blank behind them must be dropped.
            line += "\xff\x80 ";
            outputTexts(line.data(), 1, static_cast<int>(line.size()), &status);
            // Room for the four characters of the escape and a closing NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            // The expected line leaves out the trailing blank, and then one byte grows to four: 19
            // bytes become 22.
            std::string want = line.substr(0, line.size() - 1);
            want.replace(at, 1, escaped);
            ASSERT_EQ(shown.messages.back(), want) << "code " << code << " at " << at;
        }
    }
    status = 1;
    outputTexts(texts.data(), 4, 12, &status);
    // Four codes at 17 places make 68 lines, and the refused call must add none.
    EXPECT_EQ(shown.messages.size(), 4u * 17u) << "nothing while the status is set";
}
