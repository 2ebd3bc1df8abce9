// fyr_fioer: the chain of reports for a failed CFITSIO call -- the caller's
// report, then CFITSIO's queued messages or a description of the code.
#include "routine_test.h"

#include <fyr.h>

#include <atomic>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// A routine inside CFITSIO on another thread for as long as it lives: a
// fyrOpen of a named pipe, which waits inside the open until the pipe has
// a writer, and then for its data. The pipe's writer is opened only once
// the routine's open waits for it (before, it fails with ENXIO); closing
// it ends the routine (a pipe without data is no FITS file), with a writer
// for each further open the routine makes of it.
class AnotherCallInside {
  public:
    explicit AnotherCallInside(const std::string &pipe) : pipe_(pipe) {
        ::unlink(pipe.c_str());
        if (::mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("no pipe " + pipe);
        thread_ = std::thread([this, pipe] {
            int status = 0;
            int blockf = 0;
            fitsfile *file = nullptr;
            fyrOpen(pipe.c_str(), "READ", &file, &blockf, &status);
            if (file != nullptr) fyrClose(&file, &status);
            discardReports();
            done_ = true;
        });
        while ((writer_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::yield();
    }
    ~AnotherCallInside() {
        ::close(writer_);
        while (!done_) {
            const int writer = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            std::this_thread::yield();
        }
        thread_.join();
    }

  private:
    std::string pipe_;
    std::atomic<bool> done_{false};
    std::thread thread_;
    int writer_ = -1;
};

constexpr const char *LEFT_OUT =
    "CFITSIO's messages are left out: another call was inside CFITSIO at the same time.";

std::string descriptionOf(int fstat) {
    char description[FLEN_STATUS];
    fits_get_errstatus(fstat, description);
    return description;
}

// While another routine is inside CFITSIO the stack's messages may be its
// own: they are drained but not reported, and the description of the
// call's own status stands in for them. Alone again, the messages come
// back.
TEST_F(FyrFioer, MessagesThatMayBeAnotherCallsAreLeftOut) {
    const Texts cfitsio = messagesOfFailedOpen("nosuch.fit");
    ASSERT_FALSE(cfitsio.empty());
    int status = 0;
    {
        AnotherCallInside other(dir.file("pipe.fits"));
        const int fstat = failOpen("nosuch.fit");
        fioer(fstat, " ", "FTOPEN", "Error opening FITS file.", &status);
        EXPECT_EQ(pendingTexts(), (Texts{"FTOPEN: Error opening FITS file.   Error was:",
                                         descriptionOf(fstat), LEFT_OUT}));
        EXPECT_TRUE(cfitsioMessages().empty()) << "the stack was not drained";
        discardReports();

        // A routine's own failure, made beside the other one.
        fitsfile *file = nullptr;
        int blockf = 0;
        status = 0;
        fyrOpen(dir.file("absent.fits").c_str(), "READ", &file, &blockf, &status);
        EXPECT_EQ(status, FYR__ERROR);
        const Texts texts = pendingTexts();
        ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[1], descriptionOf(FILE_NOT_OPENED));
        EXPECT_EQ(texts[2], LEFT_OUT);
        discardReports();
    }
    status = 0;
    fioer(failOpen("nosuch.fit"), " ", "FTOPEN", "Error opening FITS file.", &status);
    Texts alone = {"FTOPEN: Error opening FITS file.   Error was:"};
    alone.insert(alone.end(), cfitsio.begin(), cfitsio.end());
    EXPECT_EQ(pendingTexts(), alone);
}

} // namespace
