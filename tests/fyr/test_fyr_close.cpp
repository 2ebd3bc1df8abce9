// fyr_close: closes whatever the status, keeps the caller's status and
// pending reports, gives the unit back in every case, and reports a failed
// close through the FTCLOS chain.
#include "routine_test.h"

#include <fyrenv/units.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {

using namespace fyrtest;

class FyrClose : public M31FileTest {
  protected:
    int openM31() {
        int status = 0;
        int unit = openUnit("m31", "READ", &status);
        EXPECT_EQ(status, 0);
        return unit;
    }
};

TEST_F(FyrClose, NoFileUnitDoesNothingWhateverTheStatus) {
    int status = FYR__ERROR;
    reportError(" ", "Pending.", &status);
    for (int entry : {0, ABORT_STATUS}) {
        int unit = FYR__NOLUN;
        status = entry;
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, entry);
        EXPECT_EQ(unit, FYR__NOLUN);
    }
    EXPECT_EQ(pendingTexts(), Texts{"Pending."});
}

TEST_F(FyrClose, ClosesAndGivesTheUnitBack) {
    int unit = openM31();
    int opened = unit;
    int status = 0;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pendingErrorCount(), 0);
    expectAllGivenBack(unit);
    EXPECT_EQ(CUnit2FITS(opened), nullptr);
    EXPECT_EQ(openM31(), opened) << "the unit could not be taken again";
}

TEST_F(FyrClose, ClosesWithANonZeroStatusAndKeepsItAndThePendingReports) {
    int unit = openM31();
    int status = FYR__ERROR;
    reportError(" ", "Why the caller is leaving.", &status);
    status = ABORT_STATUS;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(pendingTexts(), Texts{"Why the caller is leaving."});
    expectAllGivenBack(unit);
}

TEST_F(FyrClose, SecondCloseOfTheSameVariableDoesNothing) {
    int unit = openM31();
    int status = 0;
    fyr_close_(&unit, &status);
    // The number is free again: another file now takes it.
    int other = openM31();
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(fileOf(other), nullptr) << "the second close reached another file";
    fyr_close_(&other, &status);
    expectAllGivenBack(unit);
}

// A unit under which CFITSIO holds no file: only reserved, or not handed
// out at all. It is given back (when reserved) without a report.
TEST_F(FyrClose, UnitWithoutAFileIsReleasedQuietly) {
    int reserved = 0;
    int status = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(unitsInUse(), usedBefore + 1);
    fyr_close_(&reserved, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pendingErrorCount(), 0);
    expectAllGivenBack(reserved);

    // Numbers that name no unit; -1 must not free the units others hold.
    int held = openM31();
    for (int stray : {0, -1, 9000, INT_MAX}) {
        int unit = stray;
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, 0) << stray;
        EXPECT_EQ(unit, FYR__NOLUN) << stray;
    }
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_NE(fileOf(held), nullptr);
    fyr_close_(&held, &status);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// The descriptor behind the file open under `unit`, found by its path.
int descriptorOf(const std::string &path) {
    std::string wanted = std::filesystem::absolute(path).string();
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored).string() == wanted)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A new file whose descriptor, while CFITSIO still holds many blocks of it
// in its buffers, is turned to /dev/full: the close cannot write them out.
// The image goes row by row, as small writes stay in CFITSIO's buffers.
int fileThatCannotBeWritten() {
    int status = 0;
    int unit = newUnit("full", false, &status);
    EXPECT_EQ(status, 0);
    int fstat = 0;
    constexpr long ROW = 400;
    long naxes[2] = {ROW, ROW};
    std::vector<unsigned char> row(ROW, 7);
    fits_create_img(fileOf(unit), BYTE_IMG, 2, naxes, &fstat);
    for (long y = 0; y < ROW; ++y)
        fits_write_img(fileOf(unit), TBYTE, 1 + y * ROW, ROW, row.data(), &fstat);
    EXPECT_EQ(fstat, 0);
    int fd = descriptorOf("full.fit");
    int full = open("/dev/full", O_WRONLY);
    EXPECT_GE(fd, 0);
    EXPECT_GE(full, 0);
    dup2(full, fd);
    close(full);
    return unit;
}

TEST_F(FyrClose, FailedCloseIsReportedAndTheUnitStillGoesBack) {
    int unit = fileThatCannotBeWritten();
    int status = 0;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_GE(reports.size(), 2u) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].name, "");
    EXPECT_EQ(reports[0].text, "FTCLOS: Error closing FITS file full.fit.   Error was:");
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].name, "FITSIO_ERR");
    EXPECT_TRUE(cfitsioMessages().empty());
    expectAllGivenBack(unit);
    // The file is a casualty of the test, not something to verify.
    std::filesystem::remove("full.fit");
}

TEST_F(FyrClose, FailedCloseWithANonZeroStatusReportsBehindThePendingOnes) {
    int unit = fileThatCannotBeWritten();
    int status = FYR__ERROR;
    reportError(" ", "Earlier failure.", &status);
    status = ABORT_STATUS;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, ABORT_STATUS);
    auto texts = pendingTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Earlier failure.");
    EXPECT_EQ(texts[1], "FTCLOS: Error closing FITS file full.fit.   Error was:");
    expectAllGivenBack(unit);
    std::filesystem::remove("full.fit");
}

// A C caller's own fitsfile pointer, known to CFITSIO's unit table only
// through CFITS2Unit, is closed and its table entry freed.
TEST_F(FyrClose, ClosesTheFileOfACallersOwnPointer) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, "m31.fit", READONLY, &fstat);
    ASSERT_EQ(fstat, 0);
    int unit = CFITS2Unit(fptr);
    int theirs = unit;
    int status = 0;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CUnit2FITS(theirs), nullptr);
    expectAllGivenBack(unit);
}

} // namespace

// A new file on a full disk: the system refuses the header's write only
// when CFITSIO pushes it out at the close, so the close must fail, with the
// FTCLOS chain, and not pass an empty file as written.
TEST(FyrCloseOnAFullDisk, FileThatNeverReachedTheDiskIsAFailedClose) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    disk.fill();
    int status = 0;
    int unit = newUnit(disk.file("lost.fit"), true, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, FYR__ERROR);
    Texts texts = pendingTexts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0],
              "FTCLOS: Error closing FITS file " + disk.file("lost.fit") + ".   Error was:");
    EXPECT_EQ(texts[1], "The system refused to write part of the file (is the disk full?).");
    EXPECT_EQ(unit, FYR__NOLUN);
    discardReports();

    // With room, the same sequence succeeds.
    disk.makeRoom(16384);
    status = 0;
    unit = newUnit(disk.file("kept.fit"), true, &status);
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
}
