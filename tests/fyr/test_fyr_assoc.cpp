// fyr_assoc and fyrAssoc: a failed open shown and asked again, null and
// abort answers leaving one report, an illegal mode asked again until the
// user gives up, the end of the loop when no one can be asked, and the C
// function's write-back. Answers are typed on a pseudo-terminal that is
// standard input; the prompts as a user sees them are
// tests/fyr/prompt_session.py.
#include "routine_test.h"

#include <fyrenv/params.h>

#include <chrono>

namespace {

using namespace fyrtest;

const char *const OPEN_FAILED = "! FTOPEN: Error opening FITS file missing.fits.   Error was:";

class FyrAssoc : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        clearParameters();
        makeFitsFile("good.fits", "good");
        usedBefore = unitsInUse();
    }
    void TearDown() override {
        clearParameters();
        RoutineTest::TearDown();
    }
    // fyr_assoc_ with the parameter's name as a blank-padded buffer.
    int assoc(const std::string &param, const std::string &mode, int *status) {
        int unit = 12345;
        int blockf = -1;
        std::string name = padded(param, 15);
        fyr_assoc_(name.data(), mode.data(), &unit, &blockf, status, lengthOf(name),
                   lengthOf(mode));
        if (*status == 0) {
            EXPECT_EQ(blockf, 1);
        }
        return unit;
    }
    void expectNothingKept(int unit) {
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(unitsInUse(), usedBefore) << "a unit was kept";
    }
    static int lengthOf(const std::string &text) { return fyr::lengthOf(text); }
    int usedBefore = 0;
    // A loop that asks on and on fails the test instead of hanging it.
    Deadline deadline{60};
};

// The lines of `shown` that begin a report chain with `first`.
int countOf(const Texts &shown, const std::string &first) {
    return static_cast<int>(std::count(shown.begin(), shown.end(), first));
}

TEST_F(FyrAssoc, MissingFileIsShownOnceThenTheNextAnswerIsOpened) {
    StandardInput input("missing.fits\ngood.fits\n");
    Shown shown;
    int status = 0;
    int unit = assoc("IN", "READ", &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(labelOf(unit), "good");
    EXPECT_TRUE(pendingReports().empty());
    ASSERT_FALSE(shown.errors.empty());
    EXPECT_EQ(shown.errors.front(), OPEN_FAILED);
    EXPECT_EQ(countOf(shown.errors, OPEN_FAILED), 1);
    // The parameter keeps the value that named the file.
    int index = 0;
    char file[FYR__MXPTH];
    findParameter("IN", &index, &status);
    parameterFileName(index, file, FYR__MXPTH, &status);
    EXPECT_EQ(std::string(file, FYR__MXPTH), padded("good.fits"));
    fyr_close_(&unit, &status);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// For UPDATE, a name that opens a copy in memory would lose every write at
// the close: shown and asked again. For READ the same name is opened.
TEST_F(FyrAssoc, UpdateOfACopyInMemoryIsShownAndAskedAgain) {
    appendEventsTable("good.fits");
    const std::string copy = "good.fits[EVENTS][col A]";
    {
        StandardInput input(copy + "\ngood.fits\n");
        Shown shown;
        int status = 0;
        int unit = assoc("OUT", "UPDATE", &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(fileNameOf(unit), "good.fits");
        EXPECT_EQ(shown.errors, Texts{"! FYR_ASSOC: The FITS file name " + copy +
                                      " selects a copy of the file in memory, so nothing "
                                      "written would reach the disk."});
        fyr_close_(&unit, &status);
    }
    clearParameters();
    StandardInput input(copy + "\n");
    int status = 0;
    int unit = assoc("IN", "READ", &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    fyr_close_(&unit, &status);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

TEST_F(FyrAssoc, NullAndAbortLeaveExactlyOneReportAndNoUnit) {
    struct Case {
        const char *answer;
        int status;
        const char *report;
    };
    const Case cases[] = {
        {":null", PARAM__NULL, "Null FITS file specified for the 'IN' parameter."},
        {":abort", PARAM__ABORT,
         "Aborted attempt to associate an existing FITS file the the 'IN' parameter."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        clearParameters();
        StandardInput input(std::string(c.answer) + "\ngood.fits\n");
        Shown shown;
        int status = 0;
        int unit = assoc("IN", "READ", &status);
        EXPECT_EQ(status, c.status);
        expectNothingKept(unit);
        ASSERT_EQ(pendingReports().size(), 1u);
        EXPECT_EQ(pendingReports()[0].text, c.report);
        EXPECT_EQ(pendingReports()[0].status, c.status);
        EXPECT_TRUE(shown.errors.empty());
        EXPECT_EQ(input.unread(), "good.fits\n") << "asked again after " << c.answer;
        discardReports();
    }
}

TEST_F(FyrAssoc, IllegalModeIsShownEachTimeUntilTheUserAnswersNull) {
    StandardInput input("good.fits\ngood.fits\ngood.fits\n:null\n");
    Shown shown;
    int status = 0;
    int unit = assoc("IN", "WRITE", &status);
    EXPECT_EQ(status, PARAM__NULL);
    expectNothingKept(unit);
    EXPECT_EQ(shown.errors,
              Texts(3, "! FYR_OPEN: Illegal mode 'WRITE' supplied: must be 'READ' or 'UPDATE'."));
    EXPECT_EQ(pendingTexts(), Texts{"Null FITS file specified for the 'IN' parameter."});
}

// The value from the command line fails. Without a terminal nobody is
// asked: the open's own reports stay pending with its status, and a pipe's
// lines (a shell loop's next file) stay unread. A terminal whose input has
// ended is asked, and the loop ends with the service's status.
TEST_F(FyrAssoc, WithoutAnAnswerTheLoopEndsAtOnce) {
    for (const UnansweredInput &c : unansweredInputs("good.fits\n", "")) {
        SCOPED_TRACE(c.label);
        clearParameters();
        discardReports();
        const char *words[] = {"program", "IN=missing.fits"};
        int status = 0;
        setParameterArguments(2, words, &status);
        StandardInput input = c.make();
        Shown shown;
        auto start = std::chrono::steady_clock::now();
        int unit = assoc("IN", "READ", &status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        expectNothingKept(unit);
        EXPECT_EQ(input.unread(), c.unread);
        ASSERT_FALSE(pendingReports().empty());
        if (c.terminal) {
            EXPECT_EQ(status, PARAM__NOVALUE);
            EXPECT_EQ(countOf(shown.errors, OPEN_FAILED), 1);
            EXPECT_EQ(pendingTexts(),
                      Texts{"No value for parameter IN: the terminal's input has ended."});
        } else {
            EXPECT_EQ(status, FYR__ERROR);
            EXPECT_TRUE(shown.errors.empty());
            EXPECT_EQ("! " + pendingTexts().front(), OPEN_FAILED);
            for (const std::string &text : pendingTexts())
                EXPECT_FALSE(text.starts_with("No value")) << text;
        }
    }
}

TEST_F(FyrAssoc, ValueTooLongForAPathIsShownAndAskedAgain) {
    StandardInput input(std::string(300, 'a') + "\ngood.fits\n");
    Shown shown;
    int status = 0;
    int unit = assoc("IN", "READ", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(shown.errors,
              Texts{"! The value of parameter IN is too long: 300 characters where at most 255 "
                    "fit."});
    fyr_close_(&unit, &status);
}

TEST_F(FyrAssoc, InvalidNameOrSetStatusAsksNothing) {
    StandardInput input("good.fits\n");
    int status = 0;
    int unit = assoc(" ", "READ", &status);
    EXPECT_EQ(status, PARAM__UNKNOWN);
    expectNothingKept(unit);
    EXPECT_EQ(pendingReports().size(), 1u);
    discardReports();

    status = ABORT_STATUS;
    unit = assoc("IN", "READ", &status);
    EXPECT_EQ(status, ABORT_STATUS);
    expectNothingKept(unit);
    EXPECT_TRUE(pendingReports().empty());
    EXPECT_EQ(input.unread(), "good.fits\n");
}

TEST_F(FyrAssoc, CFunctionWritesBackTheFileAndBlockingFactor) {
    StandardInput input("missing.fits\ngood.fits\n:abort\n");
    Shown shown;
    int status = 0;
    int blockf = -1;
    fitsfile *fptr = reinterpret_cast<fitsfile *>(&blockf);
    fyrAssoc("IN", "update", &fptr, &blockf, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(fptr, nullptr);
    EXPECT_EQ(blockf, 1);
    int mode = -1;
    int fstat = 0;
    fits_file_mode(fptr, &mode, &fstat);
    EXPECT_EQ(mode, READWRITE);
    fyrClose(&fptr, &status);

    // The value is current: a second call opens it again without asking;
    // after a cancel the user aborts.
    fyrAssoc("in", "READ", &fptr, &blockf, &status);
    ASSERT_EQ(status, 0);
    fyrClose(&fptr, &status);
    cancelParameter("IN", &status);
    fptr = reinterpret_cast<fitsfile *>(&blockf);
    fyrAssoc("IN", nullptr, &fptr, &blockf, &status);
    EXPECT_EQ(status, PARAM__ABORT);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_EQ(pendingReports().size(), 1u);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

} // namespace
