// fyr_fioer: the chain of reports for a failed CFITSIO call -- the caller's
// report, then CFITSIO's queued messages or a description of the code.
#include "routine_test.h"

namespace {

using namespace fyrtest;

class FyrFioer : public RoutineTest {};

// Calls fyr_fioer_ with exactly these texts as its character arguments.
void fioer(int fstat, const std::string &param, const std::string &routin,
           const std::string &messge, int *status) {
    fyr_fioer_(&fstat, param.data(), routin.data(), messge.data(), status, fyr::lengthOf(param),
               fyr::lengthOf(routin), fyr::lengthOf(messge));
}

// Fails an open of the missing file `name` with CFITSIO directly, leaving
// its messages queued.
int failOpen(const std::string &name) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, name.c_str(), READONLY, &fstat);
    return fstat;
}

// The same, returning the status and the queued messages as reports will
// hold them.
std::pair<int, Texts> failedOpenLeftQueued(const std::string &name = "nosuch.fit") {
    Texts expected = messagesOfFailedOpen(name);
    return {failOpen(name), expected};
}

TEST_F(FyrFioer, NoErrorToReportIsAProgrammingError) {
    for (int fstat : {0, -1, -2147483647}) {
        discardReports();
        int status = 0;
        fioer(fstat, " ", "FTOPEN", "Error opening FITS file.", &status);
        EXPECT_EQ(status, FYR__ERROR);
        auto reports = pendingReports();
        ASSERT_EQ(reports.size(), 1u) << fstat;
        EXPECT_EQ(reports[0].name, "FYR_FIOER");
        EXPECT_EQ(reports[0].text, "FYR_FIOER: No FITSIO error to report (programming error).");
    }
}

TEST_F(FyrFioer, QueuedMessagesFollowTheCallersReportInOrder) {
    auto [fstat, cfitsio] = failedOpenLeftQueued();
    ASSERT_GT(fstat, 0);
    ASSERT_GE(cfitsio.size(), 2u);
    setToken("F", "nosuch.fit");
    int status = 0;
    fioer(fstat, "FYR_TEST_ERR", "FTOPEN", "Error opening FITS file ^F.", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 1 + cfitsio.size()) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].name, "FYR_TEST_ERR");
    EXPECT_EQ(reports[0].text, "FTOPEN: Error opening FITS file nosuch.fit.   Error was:");
    for (std::size_t i = 0; i < cfitsio.size(); ++i) {
        EXPECT_EQ(reports[i + 1].name, "FITSIO_ERR");
        EXPECT_EQ(reports[i + 1].text, cfitsio[i]);
        EXPECT_EQ(reports[i + 1].status, FYR__ERROR);
    }
    EXPECT_TRUE(cfitsioMessages().empty()) << "the stack was not drained";
}

// Messages left by an earlier failure that nobody reported come out too,
// behind the caller's report and before the new ones.
TEST_F(FyrFioer, DrainsMessagesLeftByAnEarlierFailure) {
    Texts earlier = messagesOfFailedOpen("first.fit");
    Texts later = messagesOfFailedOpen("second.fit");
    failOpen("first.fit");
    int second = failOpen("second.fit");
    int status = 0;
    fioer(second, " ", "FTOPEN", "Second failure.", &status);
    Texts expected = {"FTOPEN: Second failure.   Error was:"};
    expected.insert(expected.end(), earlier.begin(), earlier.end());
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(pendingTexts(), expected);
}

TEST_F(FyrFioer, BlankRoutineGivesTheShortForm) {
    auto [fstat, cfitsio] = failedOpenLeftQueued();
    int status = 0;
    fioer(fstat, "FYR_BT2FT_ERR", "      ", "Failed to read a FITS binary table.", &status);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 1 + cfitsio.size());
    EXPECT_EQ(reports[0].name, "FYR_BT2FT_ERR");
    EXPECT_EQ(reports[0].text, "Failed to read a FITS binary table.   Error was:");
}

TEST_F(FyrFioer, EmptyStackWithADescribedCodeGivesItsDescription) {
    char description[FLEN_STATUS];
    fits_get_errstatus(104, description);
    ASSERT_STRNE(description, "");
    int status = 0;
    fioer(104, " ", "FTOPEN", "Error opening FITS file.", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].text, "FTOPEN: Error opening FITS file.   Error was:");
    EXPECT_EQ(reports[1].name, "FITSIO_ERR");
    EXPECT_EQ(reports[1].text, description);
}

TEST_F(FyrFioer, EmptyStackWithAnUndescribedCodeGivesItsNumber) {
    int status = 0;
    fioer(9999, " ", "FTPKYJ", "Error writing a card.", &status);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[1].name, "FITSIO_ERR");
    EXPECT_EQ(reports[1].text,
              "Error number 9999.  See the FITSIO User's Guide (VEM/16) for details.");
}

TEST_F(FyrFioer, CallersMessageIsCutTo80Characters) {
    const std::string name(100, 'n');
    setToken("F", name.c_str());
    int status = 0;
    fioer(104, " ", "FTOPEN", "File ^F.", &status);
    auto texts = pendingTexts();
    ASSERT_EQ(texts.size(), 2u);
    std::string cut = ("File " + name).substr(0, 80);
    EXPECT_EQ(texts[0], "FTOPEN: " + cut + "   Error was:");
}

// With a status already set the chain is still made, behind the pending
// reports, with the caller's tokens expanded; the status is replaced.
TEST_F(FyrFioer, RunsWhateverTheStatusAndLeavesTheGeneralStatus) {
    int status = FYR__ERROR;
    reportError(" ", "Earlier.", &status);
    status = ABORT_STATUS;
    setToken("P", "m31.fit");
    fioer(104, " ", "FTCLOS", "Error closing FITS file ^P.", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto texts = pendingTexts();
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "Earlier.");
    EXPECT_EQ(texts[1], "FTCLOS: Error closing FITS file m31.fit.   Error was:");
}

// A caller's buffers are blank padded: only the used texts count.
TEST_F(FyrFioer, PaddedArgumentsCountByTheirUsedLength) {
    int status = 0;
    fioer(9999, padded("NAMED_ERR", 20), padded("FTOPEN", 10), padded("Opening.", 80), &status);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "NAMED_ERR");
    EXPECT_EQ(reports[0].text, "FTOPEN: Opening.   Error was:");
}

} // namespace
