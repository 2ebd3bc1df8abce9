// fyr_creat and fyrCreat: an existing file without overwriting shown and
// asked again, overwriting, a folder that does not exist, the abort and
// null answers, and the end of the loop without further input. Answers are
// typed on a pseudo-terminal that is standard input; the prompts as a user
// sees them are tests/fyr/prompt_session.py.
#include "routine_test.h"

#include <fyrenv/params.h>

#include <filesystem>

namespace {

using namespace fyrtest;

// Compared whole, so the two blanks after the file name count.
const char *const EXISTS = "! Error creating the FITS file exists.fits  because it already exists.";

// The LABEL of a file's primary header, read with CFITSIO directly.
std::string labelOfFile(const std::string &path) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    char value[FLEN_VALUE] = "";
    fits_open_file(&fptr, path.c_str(), READONLY, &fstat);
    fits_read_key_str(fptr, "LABEL", value, nullptr, &fstat);
    // The close gets a status of its own, so that its outcome cannot change the answer already
    // read.
    int ignored = 0;
    if (fptr != nullptr) fits_close_file(fptr, &ignored);
    return fstat == 0 ? value : "(none)";
}

class FyrCreat : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        clearParameters();
        makeFitsFile("exists.fits", "old");
        // Counted last, after the fixture file is made, so that a later difference comes from the
        // test itself.
        usedBefore = unitsInUse();
    }
    void TearDown() override {
        clearParameters();
        RoutineTest::TearDown();
    }
    int creat(const std::string &param, bool ovrwrt, int *status) {
        // A number other than FYR__NOLUN, so that finding FYR__NOLUN afterwards proves the routine
        // set it.
        int unit = 12345;
        int blockf = 1;
        int flag = ovrwrt ? 1 : 0;
        // The name goes as characters with its length behind the other arguments, as Fortran
        // passes strings.
        fyr_creat_(param.data(), &blockf, &flag, &unit, status, fyr::lengthOf(param));
        return unit;
    }
    int usedBefore = 0;
    // A loop that asks on and on fails the test instead of hanging it.
    Deadline deadline{60};
};

TEST_F(FyrCreat, ExistingFileIsShownThenTheUserIsAskedAgain) {
    StandardInput input("exists.fits\nnew\n");
    Shown shown;
    int status = 0;
    int unit = creat("OUT", false, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(shown.errors, Texts{EXISTS});
    // The second answer, "new", has no extension; the file made from it is new.fit.
    EXPECT_EQ(fileNameOf(unit), "new.fit");
    fyr_close_(&unit, &status);
    EXPECT_EQ(labelOfFile("exists.fits"), "old") << "the existing file was touched";
    EXPECT_TRUE(cfitsioMessages().empty()) << "CFITSIO's messages about it were kept";
}

TEST_F(FyrCreat, OverwriteReplacesTheExistingFileWithoutAsking) {
    // One answer only: a second prompt would meet the end of the input and fail the status check
    // below.
    StandardInput input("exists.fits\n");
    Shown shown;
    int status = 0;
    int unit = creat("OUT", true, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(shown.errors.empty());
    // The fixture wrote LABEL "old", so its absence shows that the old header is gone.
    EXPECT_EQ(labelOf(unit), "(none)");
    fyr_close_(&unit, &status);
}

TEST_F(FyrCreat, MissingFolderIsShownThenAbortLeavesOneReport) {
    StandardInput input("nowhere/new.fits\n:ABORT\n");
    Shown shown;
    int status = 0;
    int unit = creat("OUT", false, &status);
    EXPECT_EQ(status, PARAM__ABORT);
    EXPECT_EQ(unit, FYR__NOLUN);
    ASSERT_FALSE(shown.errors.empty());
    // Only the first line is compared, since what follows the "Error was:" is not fixed here.
    EXPECT_EQ(shown.errors.front(),
              "! FTINIT: Error creating the output FITS file nowhere/new.fits.   Error was:");
    // The failed creation was shown before asking again, so it must not be pending beside the
    // abort's report.
    EXPECT_EQ(pendingTexts(),
              Texts{"Aborted creation of a new FITS file via the 'OUT' parameter."});
    EXPECT_EQ(unitsInUse(), usedBefore);
}

TEST_F(FyrCreat, NullAnswerAndEndOfInput) {
    struct Case {
        const char *label;
        const char *input;
        int status;
        const char *report;
    };
    const Case cases[] = {
        {"null", ":null\n", PARAM__NULL, "Null FITS file specified for the 'OUT' parameter."},
        {"end of input", "exists.fits\n", PARAM__NOVALUE,
         "No value for parameter OUT: the terminal's input has ended."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases use OUT, so the parameter and the reports of the case before are dropped
        // first.
        clearParameters();
        discardReports();
        StandardInput input(c.input);
        Shown shown;
        int status = 0;
        int unit = creat("OUT", false, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(pendingTexts(), Texts{c.report});
        EXPECT_EQ(unitsInUse(), usedBefore);
    }
}

TEST_F(FyrCreat, CFunctionWritesBackTheFile) {
    const char *words[] = {"program", "OUT=made.fits"};
    int status = 0;
    setParameterArguments(2, words, &status);
    // The value comes from the argument OUT=made.fits; with no input to read, a prompt could not
    // be answered.
    StandardInput input("");
    fitsfile *fptr = nullptr;
    fyrCreat("OUT", 1, 7, &fptr, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(fptr, nullptr);
    fyrClose(&fptr, &status);
    EXPECT_TRUE(std::filesystem::exists("made.fits"));

    status = ABORT_STATUS;
    // Any non-null address will do, as it is only compared: fyrCreat must reset the pointer even
    // when a bad status keeps it from creating a file.
    fptr = reinterpret_cast<fitsfile *>(&status);
    fyrCreat("OUT", 1, 0, &fptr, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_TRUE(pendingReports().empty());
}

} // namespace
