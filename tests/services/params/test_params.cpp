// The parameter service: where a value comes from and in what order, the
// answers a user can give (values, defaults, the null and abort words),
// what happens when no terminal answers, names and their validity, and the
// file a parameter refers to. The user's answers are typed on a
// pseudo-terminal that is standard input; the prompt as a user sees it is
// tested by tests/fyr/prompt_session.py.
#include "support.h"

#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using fyrtest::StandardInput;

// Values come back padded with blanks to this length. The plain arrays of this size have no room
// for a terminating null, so they are compared by explicit length.
constexpr int BUFFER = 255;

// Parameter values and error reports are kept by the service between calls, not by the fixture.
// Both are therefore cleared before each test, and again afterwards so that nothing reaches the
// next one.
class ParamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearParameters();
        fyrtest::discardReports();
    }
    void TearDown() override {
        clearParameters();
        fyrtest::discardReports();
    }
    // A request that waits for an answer that never comes fails the test.
    fyrtest::Deadline deadline{60};

    // getParameterString into a 255-character buffer, trailing blanks
    // dropped; "(unchanged)" when the call left the buffer as it was.
    std::string request(const char *name, int *status, int length = BUFFER) {
        // A successful call overwrites the whole buffer, value and padding, so a buffer still full
        // of # was never written to. This lets a test tell an untouched buffer from an empty
        // value.
        std::string buffer(static_cast<std::size_t>(length), '#');
        getParameterString(name, buffer.data(), length, status);
        if (buffer == std::string(static_cast<std::size_t>(length), '#')) return "(unchanged)";
        // For an all-blank buffer find_last_not_of gives npos, and npos + 1 wraps round to 0, so
        // everything is erased and the result is the empty string.
        return buffer.erase(buffer.find_last_not_of(' ') + 1);
    }

    void giveCommandLine(std::vector<const char *> words) {
        // The first word takes the place of the program's name, as in argv, and the parameter
        // words follow it.
        words.insert(words.begin(), "program");
        int status = 0;
        setParameterArguments(static_cast<int>(words.size()), words.data(), &status);
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_EQ(status, 0);
    }
};

TEST_F(ParamsTest, ApplicationValueThenCommandLineThenPrompt) {
    struct Case {
        const char *label;
        bool application;
        bool commandLine;
        bool cancelFirst;
        const char *expected;
    };
    // The rows give the order of precedence: the application's value beats the command line, which
    // beats the prompt. In the last row both values are given and then cancelled, and the typed
    // answer is expected, so a cancel sets aside the command line's value as well.
    const Case cases[] = {
        {"both", true, true, false, "set.fits"},
        {"command line only", false, true, false, "line.fits"},
        {"neither", false, false, false, "typed.fits"},
        {"cancelled", true, true, true, "typed.fits"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clearParameters();
        // The words around the assignment are not parameter words and must be passed over. The
        // lower-case name must still answer a request for IN.
        if (c.commandLine) giveCommandLine({"other", "in=line.fits", "--all"});
        int status = 0;
        if (c.application) setParameter("IN", "set.fits", &status);
        if (c.cancelFirst) cancelParameter("IN", &status);
        // The answer is typed in every row, even where it must not be used, so that the unread
        // text can show whether the service prompted.
        StandardInput input("typed.fits\n");
        EXPECT_EQ(request("IN", &status), c.expected);
        EXPECT_EQ(status, 0);
        // The value is now current: asked again, the service reads nothing.
        EXPECT_EQ(request("in", &status), c.expected);
        // The field is a plain pointer, so one side is made a std::string to compare contents
        // rather than addresses.
        EXPECT_EQ(input.unread(), c.expected == std::string("typed.fits") ? "" : "typed.fits\n");
    }
}

TEST_F(ParamsTest, CancelMakesTheNextRequestAskAgain) {
    giveCommandLine({"IN=line.fits"});
    StandardInput input("first.fits\nsecond.fits\n");
    int status = 0;
    // The command line answers this request and leaves both typed lines waiting. Each cancel below
    // then lets one request take exactly one of them.
    EXPECT_EQ(request("IN", &status), "line.fits");
    cancelParameter("IN", &status);
    EXPECT_EQ(request("IN", &status), "first.fits");
    cancelParameter("IN", &status);
    EXPECT_EQ(request("IN", &status), "second.fits");
    EXPECT_EQ(status, 0);
    // A new value from the application replaces a cancel.
    setParameter("IN", "set.fits", &status);
    EXPECT_EQ(request("IN", &status), "set.fits");
}

TEST_F(ParamsTest, AnswersAreTrimmedAndEmptyOnesTakeTheDefaultOrAskAgain) {
    int status = 0;
    declareParameter("OUT", "Output file", "default.fits", &status);
    // The lines are used up in order. The first, empty one takes the default, the padded one gives
    // spaced.fits without its blanks, and the next empty line and the ? are passed over before
    // last.fits is accepted.
    StandardInput input("\n   spaced.fits \r\n\n?\nlast.fits\n");
    EXPECT_EQ(request("OUT", &status), "default.fits");
    // Without the cancel, default.fits would still be the current value and the next line would
    // never be read.
    cancelParameter("OUT", &status);
    EXPECT_EQ(request("OUT", &status), "spaced.fits");
    // Without a default an empty answer and the help request ask again.
    declareParameter("OUT", "Output file", nullptr, &status);
    cancelParameter("OUT", &status);
    EXPECT_EQ(request("OUT", &status), "last.fits");
    EXPECT_EQ(status, 0);
}

TEST_F(ParamsTest, NullAndAbortWordsFailWithTheirStatusAndOneReport) {
    struct Case {
        const char *answer;
        bool onCommandLine;
        int status;
        const char *report;
    };
    // The words are recognised in either case, with blanks around them, and on the command line as
    // well as at the prompt.
    const Case cases[] = {
        {":null", false, PARAM__NULL, "Null value given for parameter IN."},
        {":NULL", true, PARAM__NULL, "Null value given for parameter IN."},
        {":abort", false, PARAM__ABORT, "The request for parameter IN was aborted."},
        {"  :Abort ", false, PARAM__ABORT, "The request for parameter IN was aborted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        clearParameters();
        fyrtest::discardReports();
        // Kept in a named string because giveCommandLine is handed a pointer into it.
        std::string word = std::string("IN=") + c.answer;
        if (c.onCommandLine) giveCommandLine({word.c_str()});
        // When the word is on the command line nothing is typed, so a service that prompted anyway
        // would find no answer.
        StandardInput input(c.onCommandLine ? "" : std::string(c.answer) + "\n");
        int status = 0;
        EXPECT_EQ(request("IN", &status), "(unchanged)");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fyrtest::pendingTexts(), std::vector<std::string>{c.report});
        // The status is also stored with the report itself, apart from the one returned to the
        // caller.
        EXPECT_EQ(fyrtest::pendingReports().at(0).status, c.status);
    }
}

// Only a terminal is asked: the lines of a pipe are the program's caller's
// (a shell loop's next file name) and stay unread.
TEST_F(ParamsTest, WithoutATerminalToAnswerTheRequestFailsAtOnce) {
    const std::string notTerminal = "No value for parameter IN: standard input is not a "
                                    "terminal, so no one can answer its prompt (give IN=value "
                                    "on the command line).";
    for (const fyrtest::UnansweredInput &c :
         fyrtest::unansweredInputs("a.fits\nb.fits\n", "\n\n?\n")) {
        SCOPED_TRACE(c.label);
        fyrtest::discardReports();
        StandardInput input = c.make();
        int status = 0;
        clearParameters();
        // Declared without a default, so that an empty answer can't settle the request.
        declareParameter("IN", "Input file", nullptr, &status);
        EXPECT_EQ(parameterCanPrompt(), c.terminal ? 1 : 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(request("IN", &status), "(unchanged)");
        // Five seconds tells failing at once from waiting; the fixture's deadline of 60 would only
        // catch a request that hangs. The steady clock is not affected by changes to the system
        // time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(status, PARAM__NOVALUE);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  std::vector<std::string>{
                      c.terminal ? "No value for parameter IN: the terminal's input has ended."
                                 : notTerminal});
        // What is left of the input is checked as well, since a request that fails must not
        // swallow lines meant for someone else.
        EXPECT_EQ(input.unread(), c.unread);
    }
}

TEST_F(ParamsTest, ValueTooLongForTheBufferIsReportedAndNotKept) {
    StandardInput input(std::string(20, 'x') + "\nshort\n");
    int status = 0;
    // The answer has 20 characters and the buffer takes 10. The value is refused whole rather than
    // cut short, and the buffer stays untouched.
    EXPECT_EQ(request("IN", &status, 10), "(unchanged)");
    EXPECT_EQ(status, PARAM__TOOLONG);
    EXPECT_EQ(fyrtest::pendingTexts(),
              std::vector<std::string>{
                  "The value of parameter IN is too long: 20 characters where at most 10 fit."});
    // The status has to be cleared or the next request would do nothing. No cancel is needed: the
    // long answer was read but never became the current value, so the service prompts again and
    // takes the second line.
    status = 0;
    EXPECT_EQ(request("IN", &status, 10), "short");
    EXPECT_EQ(status, 0);
}

TEST_F(ParamsTest, NamesAreCaseBlindAndInvalidOnesAreRefused) {
    int status = 0;
    // Mixed case and trailing blanks in the name make no difference: this is the same parameter as
    // OUT_1.
    setParameter("Out_1  ", "a.fits", &status);
    EXPECT_EQ(request("OUT_1", &status), "a.fits");
    EXPECT_EQ(status, 0);
    // Each name breaks a rule: empty, all blank, a leading digit, a hyphen, a blank inside, a
    // leading underscore. A valid name starts with a letter and goes on with letters, digits or
    // underscores.
    for (const char *name : {"", "   ", "1ST", "A-B", "A B", "_X"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        fyrtest::discardReports();
        StandardInput input("never.fits\n");
        status = 0;
        EXPECT_EQ(request(name, &status), "(unchanged)");
        EXPECT_EQ(status, PARAM__UNKNOWN);
        EXPECT_EQ(fyrtest::pendingReports().size(), 1u);
        EXPECT_EQ(input.unread(), "never.fits\n") << "nothing is asked for an invalid name";
    }
    struct Word {
        const char *word;
        int taken;
    };
    // A parameter word is a valid name followed by an equals sign. The value may be empty, as in
    // "in=", or hold another equals sign, as in "x1_=a=b". A word with no equals sign, or with no
    // valid name in front of it, is not taken.
    for (Word w : {Word{"IN=a.fits", 1}, Word{"in=", 1}, Word{"x1_=a=b", 1}, Word{"a.fits", 0},
                   Word{"=a", 0}, Word{"1=a", 0}, Word{"--in=a", 0}, Word{"A B=c", 0}})
        EXPECT_EQ(isParameterWord(w.word), w.taken) << w.word;
}

TEST_F(ParamsTest, ParameterFileNameIsTheCurrentValueAsGiven) {
    giveCommandLine({"OUT=out.fits[2]", "LOG=:null"});
    int status = 0;
    int out = 0;
    int log = 0;
    findParameter("out", &out, &status);
    findParameter("LOG", &log, &status);
    // The indices are used below, so the test can't go on without them. LOG is found although its
    // value is the null word: looking up a parameter doesn't depend on its having a usable value.
    ASSERT_EQ(status, 0);
    EXPECT_NE(out, log);
    char name[BUFFER];
    parameterFileName(out, name, BUFFER, &status);
    EXPECT_EQ(status, 0);
    // The bracketed suffix is part of the value and is handed back with it, not stripped to leave
    // a bare file name.
    std::string expected = "out.fits[2]";
    expected.resize(BUFFER, ' ');
    EXPECT_EQ(std::string(name, BUFFER), expected);

    struct Failure {
        const char *label;
        int index;
        int status;
        const char *report;
    };
    // A cancel removes the value but not the parameter, so the index found earlier still holds.
    // That is why the first case expects PARAM__NOVALUE and only the made-up index gives
    // PARAM__UNKNOWN.
    cancelParameter("OUT", &status);
    for (Failure f :
         {Failure{"cancelled", out, PARAM__NOVALUE,
                  "Parameter OUT does not refer to a file: it has no value."},
          Failure{"null word", log, PARAM__NOVALUE,
                  "Parameter LOG does not refer to a file: it has no value."},
          Failure{"no such index", 99, PARAM__UNKNOWN, "There is no parameter of index 99."}}) {
        SCOPED_TRACE(f.label);
        fyrtest::discardReports();
        status = 0;
        parameterFileName(f.index, name, BUFFER, &status);
        EXPECT_EQ(status, f.status);
        EXPECT_EQ(fyrtest::pendingTexts(), std::vector<std::string>{f.report});
    }
    fyrtest::discardReports();
    status = 0;
    int index = 0;
    // Looking up a name that was never given or declared fails; it does not create the parameter.
    findParameter("NEVER", &index, &status);
    EXPECT_EQ(status, PARAM__UNKNOWN);
    EXPECT_EQ(fyrtest::pendingTexts(), std::vector<std::string>{"There is no parameter NEVER."});
}

TEST_F(ParamsTest, NothingIsDoneWhileTheStatusIsSet) {
    // A line is ready to be read, so a request that ignored the status would show up as missing
    // input.
    StandardInput input("typed.fits\n");
    int status = PARAM__ABORT;
    // A value that no lookup would give, so that any write to it can be seen.
    int index = -5;
    char name[BUFFER];
    setParameter("IN", "a.fits", &status);
    declareParameter("IN", "x", "y", &status);
    EXPECT_EQ(request("IN", &status), "(unchanged)");
    cancelParameter("IN", &status);
    findParameter("IN", &index, &status);
    // The calls above did nothing, so no parameter has this index. No report is expected even so,
    // which means the status is tested before the index.
    parameterFileName(1, name, BUFFER, &status);
    EXPECT_EQ(status, PARAM__ABORT);
    EXPECT_EQ(index, -5);
    EXPECT_TRUE(fyrtest::pendingReports().empty());
    EXPECT_EQ(input.unread(), "typed.fits\n");
}

} // namespace
