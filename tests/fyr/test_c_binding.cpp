// The C binding's file functions: C strings and flags in, fitsfile
// pointers and the status back, the export failure of fyrClose, and calls
// from several threads at once.
#include "routine_test.h"

#include <fyr.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace fyrtest;

// Something that is not null and must be overwritten (never dereferenced).
fitsfile *const STALE = reinterpret_cast<fitsfile *>(0x5a5a50);

// Drives fyrOpen, fyrNew and fyrClose from a fixture that first makes m31.fit, labelled m31, and
// then notes how many CFITSIO units are in use. A test usually starts its pointer at STALE, so a
// null or a real file seen afterwards must have been stored by the call. It then checks the
// status, the pending report texts and the unit count against that first count. ExportFailure adds
// a full unit table to the same fixture, and the last test repeats the calls from four threads.
class CBinding : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        makeFitsFile("m31.fit", "m31");
        usedBefore = unitsInUse();
    }
    int usedBefore = 0;
};

TEST_F(CBinding, OpenGivesThePointerOfTheOpenedFile) {
    fitsfile *fptr = STALE;
    int blockf = -1;
    int status = 0;
    // The name gains .fit ahead of its bracket, and a mode in mixed case with a word after Read is
    // accepted.
    fyrOpen("m31[2]", "Read Only", &fptr, &blockf, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    ASSERT_NE(fptr, nullptr);
    EXPECT_EQ(CUnit2FITS(CFITS2Unit(fptr)), fptr) << "the pointer is not the unit's file";
    EXPECT_EQ(blockf, 1);
    char name[FLEN_FILENAME];
    int fstat = 0;
    int hdu = 0;
    fits_file_name(fptr, name, &fstat);
    EXPECT_STREQ(name, "m31.fit[2]");
    // The bracket counts extensions from 0 at the primary HDU while CFITSIO numbers HDUs from 1,
    // so [2] is HDU 3.
    EXPECT_EQ(fits_get_hdu_num(fptr, &hdu), 3);

    fyrClose(&fptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_EQ(unitsInUse(), usedBefore);
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(CBinding, NullOrEmptyPathIsZeroLength) {
    // The cast gives both elements the type const char *; a bare nullptr beside a string would
    // leave the list's type undeducible.
    for (const char *path : {static_cast<const char *>(nullptr), ""}) {
        discardReports();
        fitsfile *fptr = STALE;
        int blockf = 0;
        int status = 0;
        fyrOpen(path, "READ", &fptr, &blockf, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fptr, nullptr);
        EXPECT_EQ(pendingTexts(),
                  Texts{"FYR_OPEN: Zero-length path supplied for the FITS file to open."});

        discardReports();
        fptr = STALE;
        // The failed open left a bad status, under which fyrNew would return without the report
        // expected below.
        status = 0;
        fyrNew(path, 1, 1, &fptr, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fptr, nullptr);
        EXPECT_EQ(pendingTexts(), Texts{"FYR_NEW: Zero-length path supplied for new FITS file."});
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
}

TEST_F(CBinding, NullOrEmptyModeIsIllegal) {
    for (const char *mode : {static_cast<const char *>(nullptr), "", "write"}) {
        discardReports();
        fitsfile *fptr = STALE;
        int blockf = 0;
        int status = 0;
        fyrOpen("m31", mode, &fptr, &blockf, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fptr, nullptr);
        // A std::string must not be built from a null pointer; a null mode appears in the report
        // as an empty one.
        std::string shown = mode != nullptr ? mode : "";
        EXPECT_EQ(pendingTexts(), Texts{"FYR_OPEN: Illegal mode '" + shown +
                                        "' supplied: must be 'READ' or 'UPDATE'."});
    }
}

TEST_F(CBinding, FailedOpenGivesANullPointer) {
    fitsfile *fptr = STALE;
    int blockf = 0;
    int status = 0;
    fyrOpen("nosuch", "READ", &fptr, &blockf, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fptr, nullptr);
    auto texts = pendingTexts();
    // Stops here when nothing was reported, as texts[0] would then not exist. Only the first text
    // is compared, because CFITSIO's own messages follow it.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "FTOPEN: Error opening FITS file nosuch.fit.   Error was:");
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// Any non-zero ovrwrt is true: 7 and -1 replace the old file as 1 does.
TEST_F(CBinding, NewTakesAnyNonZeroOverwriteAsTrue) {
    struct Case {
        int ovrwrt;
        bool replaces;
    };
    for (const Case &c : {Case{1, true}, Case{7, true}, Case{-1, true}, Case{0, false}}) {
        discardReports();
        // Made afresh in each round: an overwrite has removed the LABEL of the round before, and
        // the case of 0 needs an existing file to be refused.
        makeFitsFile("new.fit", "old");
        fitsfile *fptr = STALE;
        int status = 0;
        fyrNew("new", 1, c.ovrwrt, &fptr, &status);
        if (c.replaces) {
            ASSERT_EQ(status, 0) << "ovrwrt " << c.ovrwrt;
            EXPECT_EQ(pendingErrorCount(), 0);
            ASSERT_NE(fptr, nullptr);
            int fstat = 0;
            char label[FLEN_VALUE];
            fits_read_key_str(fptr, "LABEL", label, nullptr, &fstat);
            // The old file carries LABEL, so a missing keyword shows that the file behind the
            // pointer is a new one.
            EXPECT_EQ(fstat, KEY_NO_EXIST) << "ovrwrt " << c.ovrwrt << " kept the old file";
            fyrClose(&fptr, &status);
            EXPECT_EQ(status, 0);
        } else {
            EXPECT_EQ(status, FYR__ERROR);
            EXPECT_EQ(fptr, nullptr);
            EXPECT_EQ(pendingTexts(),
                      Texts{"Error creating the FITS file new.fit  because it already exists."});
        }
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
    // GTEST_SKIP returns from the test, so it stands after the checks that do not need fitsverify.
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("new.fit"), "");
}

TEST_F(CBinding, NonZeroStatusOnEntryComesBackUnchangedWithoutAReport) {
    int status = FYR__ERROR;
    reportError(" ", "Pending.", &status);
    fitsfile *fptr = STALE;
    int blockf = 0;
    // A value other than FYR__ERROR, so that a call storing its own error code would be noticed.
    status = ABORT_STATUS;
    fyrOpen("m31", "READ", &fptr, &blockf, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(fptr, nullptr);

    // Set back to STALE because fyrOpen has already nulled it; the null below must come from
    // fyrNew itself.
    fptr = STALE;
    fyrNew("created", 1, 1, &fptr, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_FALSE(std::filesystem::exists("created.fit"));

    // Exactly this one text means that the calls neither added a report nor dropped the one that
    // was waiting.
    EXPECT_EQ(pendingTexts(), Texts{"Pending."});
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// Unlike fyrOpen and fyrNew, fyrClose does its work under a bad status, so cleanup after an error
// still frees the unit.
TEST_F(CBinding, CloseWithANonZeroStatusClosesAndKeepsIt) {
    fitsfile *fptr = nullptr;
    int blockf = 0;
    int status = 0;
    fyrOpen("m31", "UPDATE", &fptr, &blockf, &status);
    ASSERT_EQ(status, 0);
    status = FYR__ERROR;
    reportError(" ", "Pending.", &status);
    status = ABORT_STATUS;
    fyrClose(&fptr, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_EQ(pendingTexts(), Texts{"Pending."});
    EXPECT_EQ(unitsInUse(), usedBefore);
}

TEST_F(CBinding, CloseOfNullDoesNothing) {
    for (int entry : {0, ABORT_STATUS}) {
        fitsfile *fptr = nullptr;
        int status = entry;
        fyrClose(&fptr, &status);
        EXPECT_EQ(status, entry);
        EXPECT_EQ(fptr, nullptr);
    }
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// A caller's own pointer from CFITSIO's C interface is closed too, and the
// unit that CFITSIO gave it on the way is freed.
TEST_F(CBinding, CloseTakesACallersOwnPointer) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, "m31.fit", READONLY, &fstat);
    ASSERT_EQ(fstat, 0);
    int status = 0;
    fyrClose(&fptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fptr, nullptr);
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// CFITS2Unit has no unit to give once CFITSIO's unit table is full.
class ExportFailure : public CBinding {
  protected:
    // The file is opened through the C interface before the table is filled. CFITS2Unit returning
    // 0 then proves that no unit is left for it.
    void SetUp() override {
        CBinding::SetUp();
        int fstat = 0;
        fits_open_file(&callers, "m31.fit", READONLY, &fstat);
        ASSERT_EQ(fstat, 0);
        full = std::make_unique<fyrtest::FullUnitTable>();
        ASSERT_EQ(CFITS2Unit(callers), 0) << "the unit table did not fill up";
    }
    void TearDown() override {
        // The units that fill the table must go back before the count below, or it would exceed
        // usedBefore.
        full.reset();
        int fstat = 0;
        // Closed through CFITSIO directly, since the fyrClose under test is expected to leave the
        // file open.
        fits_close_file(callers, &fstat);
        EXPECT_EQ(unitsInUse(), usedBefore);
        CBinding::TearDown();
    }
    fitsfile *callers = nullptr;
    // Held by pointer so that SetUp chooses when the table fills and TearDown when it empties.
    std::unique_ptr<fyrtest::FullUnitTable> full;
};

TEST_F(ExportFailure, CloseReportsAndLeavesThePointerAlone) {
    // A copy, so that callers still holds the address for the comparison and for the close in
    // TearDown.
    fitsfile *fptr = callers;
    int status = 0;
    fyrClose(&fptr, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fptr, callers) << "the pointer was changed";
    EXPECT_EQ(pendingTexts(), Texts{"Failed to export a fitsfile pointer"});
    // Still open: CFITSIO can read through it.
    int hdus = 0;
    int fstat = 0;
    fits_get_num_hdus(callers, &hdus, &fstat);
    EXPECT_EQ(fstat, 0) << "the file was closed";
}

// The pointer stays set here, whereas a close that succeeds under a bad status nulls it.
TEST_F(ExportFailure, CloseWithANonZeroStatusMakesNoReport) {
    fitsfile *fptr = callers;
    int status = ABORT_STATUS;
    fyrClose(&fptr, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(fptr, callers);
    EXPECT_EQ(pendingErrorCount(), 0);
}

// Calls from several threads at once are serialised by the global lock:
// each thread opens, creates and closes its own files.
TEST_F(CBinding, ThreadsMayCallAtOnce) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 100;
    // Sized before the threads start, with one element for each, so they count without a lock and
    // the vector never reallocates.
    std::vector<int> failures(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t, &failures] {
            // The thread's number is captured by value because the loop goes on changing t. It
            // gives each thread its own output, thread0 to thread3, which later rounds overwrite.
            const std::string made = "thread" + std::to_string(t);
            for (int i = 0; i < ROUNDS; ++i) {
                fitsfile *input = nullptr;
                fitsfile *output = nullptr;
                int blockf = 0;
                int status = 0;
                fyrOpen("m31", "READ", &input, &blockf, &status);
                fyrNew(made.c_str(), 1, 1, &output, &status);
                fyrClose(&output, &status);
                fyrClose(&input, &status);
                // One test covers all four calls: a failed open leaves its status set, fyrNew then
                // does nothing, and the closes keep that status.
                if (status != 0 || input != nullptr || output != nullptr) ++failures[t];
            }
        });
    // Joining first makes the counts final before the main thread reads them.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(THREADS, 0));
    EXPECT_EQ(pendingErrorCount(), 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(unitsInUse(), usedBefore);
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(fitsverifyErrors("thread" + std::to_string(t) + ".fit"), "");
}

} // namespace
