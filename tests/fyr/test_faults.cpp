// Faults of the world outside the library: a read-only disk, extended
// file names that do not parse, a file that vanishes between calls, and a
// disk that fills while a header is written. Each gives the FTOPEN or
// FTCLOS chain (or succeeds where the system lets it), leaks no unit or
// descriptor, and leaves what was already on disk readable.
#include "routine_test.h"

#include <fyrenv/kel.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace fyrtest;

class Faults : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        makeFitsFile("m31.fit", "m31");
        usedBefore = unitsInUse();
        descriptorsBefore = openDescriptors();
    }
    void expectNothingKept(int unit) {
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(unitsInUse(), usedBefore) << "a unit was not given back";
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "a file was left open";
        EXPECT_TRUE(cfitsioMessages().empty()) << "CFITSIO's stack was not drained";
    }
    // The FTOPEN chain for `shown`, CFITSIO's own messages behind it.
    void expectOpenChain(const std::string &shown) {
        Texts texts = pendingTexts();
        ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0], "FTOPEN: Error opening FITS file " + shown + ".   Error was:");
        discardReports();
    }
    int usedBefore = 0;
    int descriptorsBefore = 0;
};

TEST_F(Faults, UpdateOfAFileOnAReadOnlyDiskIsAFailedOpen) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    makeFitsFile(disk.file("m31.fit"), "m31");
    ASSERT_TRUE(disk.makeReadOnly());
    int status = 0;
    int unit = openUnit(disk.file("m31.fit"), "UPDATE", &status);
    EXPECT_EQ(status, FYR__ERROR);
    expectOpenChain(disk.file("m31.fit"));
    expectNothingKept(unit);

    // Reading it is still allowed.
    status = 0;
    unit = openUnit(disk.file("m31.fit"), "READ", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(labelOf(unit), "m31");
    fyr_close_(&unit, &status);
    expectNothingKept(unit);
}

TEST_F(Faults, ExtendedNamesThatDoNotParseAreFailedOpens) {
    for (const char *name : {"m31.fit[", "m31.fit[1", "m31.fit[nosuch]", "m31.fit[1][",
                             "m31.fit[#row<]", "m31.fit[0:1"}) {
        SCOPED_TRACE(name);
        int status = 0;
        int unit = openUnit(name, "READ", &status);
        EXPECT_EQ(status, FYR__ERROR);
        expectOpenChain(name);
        expectNothingKept(unit);
    }
}

// On a POSIX system an open file lives on after its name is removed: the
// calls that follow work on it, and the close succeeds.
TEST_F(Faults, FileRemovedBetweenCallsStaysUsableUntilClosed) {
    int status = 0;
    int unit = openUnit("m31.fit", "UPDATE", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(unlink("m31.fit"), 0);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    fyr_hd2fc_(&unit, &fc, &status);
    EXPECT_GT(kelNCard(fc, &status), 0);
    kelEmptyFits(fc, &status);
    kelPutFits(fc, "ADDED   = 'after the name went'", 0, &status);
    int clear = 0;
    fyr_fc2hd_(&fc, &clear, &unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
    kelAnnul(fc, &status);
    expectNothingKept(unit);
}

// A header that outgrows its blocks on a disk with no room left: the write
// is refused before anything changes, so the file as it was stays readable;
// with room made, the same cards are written.
TEST_F(Faults, HeaderThatCannotGrowOnAFullDiskIsRefusedAndTheFileKept) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string path = disk.file("grow.fit");
    makeFitsFile(path, "grow", 0);
    disk.fill();

    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (int i = 0; i < 400; ++i) {
        char card[81];
        std::snprintf(card, sizeof card, "KEY%-5d = %d", i, i);
        kelPutFits(fc, card, 0, &status);
    }
    auto writeAndClose = [&](int *status) {
        int unit = openUnit(path, "UPDATE", status);
        int clear = 0;
        fyr_fc2hd_(&fc, &clear, &unit, status);
        fyr_close_(&unit, status);
        EXPECT_EQ(unit, FYR__NOLUN);
    };
    writeAndClose(&status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{"FYR_FC2HD: There is no room on the disk for the 31680 bytes "
                                    "that " +
                                    path + " must grow by; it is left as it was."});
    discardReports();
    EXPECT_EQ(unitsInUse(), usedBefore);
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }

    disk.makeRoom(32768);
    status = 0;
    writeAndClose(&status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    int unit = openUnit(path, "READ", &status);
    EXPECT_EQ(labelOf(unit), "grow");
    int nkeys = 0;
    int room = 0;
    int fstat = 0;
    fits_get_hdrspace(fileOf(unit), &nkeys, &room, &fstat);
    EXPECT_EQ(nkeys, 7 + 400) << "the seven cards of the file and the 400 written";
    fyr_close_(&unit, &status);
    kelAnnul(fc, &status);
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

// A table written into a file on a disk without room for it: refused
// before anything of the new extension is made, the file as it was; with
// room made, the same table is written.
TEST_F(Faults, TableWithoutRoomOnTheDiskIsRefusedAndTheFileKept) {
    ScratchDisk disk(262144);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string path = disk.file("table.fit");
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        char ttype[] = "X", tform[] = "D";
        char *ttypes[] = {ttype}, *tforms[] = {tform};
        fits_create_file(&fptr, path.c_str(), &fstat);
        fits_create_img(fptr, 8, 0, nullptr, &fstat);
        fits_create_tbl(fptr, BINARY_TBL, 10000, 1, ttypes, tforms, nullptr, "T", &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    int status = 0;
    int unit = openUnit(path, "UPDATE", &status);
    int table = 0;
    std::string extnam = "T";
    int extver = 1;
    int extlevel = 1;
    fyr_bt2ft_(&unit, extnam.data(), &extver, &extlevel, &table, &status, 1);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    disk.fill();

    std::string copy = "COPY";
    int kelver = 1;
    int mkchdu = 0;
    fyr_ft2bt_(&table, &unit, copy.data(), &kelver, &mkchdu, &status, 4);
    EXPECT_EQ(status, FYR__ERROR);
    Texts texts = pendingTexts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(texts[0].starts_with("FYR_FT2BT: There is no room on the disk for the "))
        << texts[0];
    EXPECT_EQ(texts[1], "Failed to create a binary table in FITS extension COPY.");
    discardReports();
    status = 0;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }

    disk.makeRoom(131072);
    unit = openUnit(path, "UPDATE", &status);
    fyr_ft2bt_(&table, &unit, copy.data(), &kelver, &mkchdu, &status, 4);
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    kelAnnul(table, &status);
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }
}

} // namespace
