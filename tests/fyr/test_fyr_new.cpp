// fyr_new: the minimal primary header, overwriting, and failures with their
// reports, with no file left open and no unit kept after any of them.
#include "routine_test.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace fyrtest;

class FyrNew : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        usedBefore = unitsInUse();
    }
    void expectNothingKept(int unit) {
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(unitsInUse(), usedBefore) << "a unit was kept after the failure";
    }
    int usedBefore = 0;
};

struct PrimaryHeader {
    bool simple = false;
    int bitpix = 0;
    int naxis = -1;
    bool extend = false;
};

PrimaryHeader primaryOf(fitsfile *fptr) {
    PrimaryHeader header;
    int fstat = 0;
    int simple = 0;
    int extend = 0;
    fits_movabs_hdu(fptr, 1, nullptr, &fstat);
    fits_read_key_log(fptr, "SIMPLE", &simple, nullptr, &fstat);
    fits_read_key(fptr, TINT, "BITPIX", &header.bitpix, nullptr, &fstat);
    fits_read_key(fptr, TINT, "NAXIS", &header.naxis, nullptr, &fstat);
    fits_read_key_log(fptr, "EXTEND", &extend, nullptr, &fstat);
    EXPECT_EQ(fstat, 0);
    header.simple = simple != 0;
    header.extend = extend != 0;
    return header;
}

void expectMinimalPrimary(fitsfile *fptr) {
    PrimaryHeader header = primaryOf(fptr);
    EXPECT_TRUE(header.simple);
    EXPECT_EQ(header.bitpix, 8);
    EXPECT_EQ(header.naxis, 0);
    EXPECT_TRUE(header.extend);
}

TEST_F(FyrNew, CreatesACompletedFileWithAMinimalPrimaryHeader) {
    int status = 0;
    int unit = newUnit("new", false, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(fileNameOf(unit), "new.fit");
    EXPECT_EQ(currentHdu(unit), 1);
    int access = -1;
    int fstat = 0;
    fits_file_mode(fileOf(unit), &access, &fstat);
    EXPECT_EQ(access, READWRITE);
    expectMinimalPrimary(fileOf(unit));
    fyr_close_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(unitsInUse(), usedBefore);
    EXPECT_EQ(std::filesystem::file_size("new.fit"), 2880u) << "a primary HDU without data";
    EXPECT_EQ(pendingErrorCount(), 0);
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("new.fit"), "");
}

TEST_F(FyrNew, AstropyReadsTheNewFileAsWritten) {
    int status = 0;
    int unit = newUnit("new", false, &status);
    fyr_close_(&unit, &status);
    ASSERT_EQ(status, 0);
    if (!haveAstropy()) GTEST_SKIP() << "astropy is not installed for /usr/bin/python3";
    int rc = 0;
    std::string shown = run("/usr/bin/python3 -c \"from astropy.io import fits; "
                            "h = fits.open('new.fit'); p = h[0]; "
                            "print(len(h), p.header['SIMPLE'], p.header['BITPIX'], "
                            "p.header['NAXIS'], p.header['EXTEND'], p.data is None)\"",
                            &rc);
    EXPECT_EQ(rc, 0) << shown;
    EXPECT_EQ(shown, "1 True 8 0 True True\n");
}

// Extensions appended through the unit land behind the new primary HDU.
TEST_F(FyrNew, NewFileTakesExtensions) {
    int status = 0;
    int unit = newUnit("withext", false, &status, 7);
    ASSERT_EQ(status, 0);
    int fstat = 0;
    long naxes[2] = {3, 2};
    short pixels[6] = {1, 2, 3, 4, 5, 6};
    fits_create_img(fileOf(unit), SHORT_IMG, 2, naxes, &fstat);
    fits_write_img(fileOf(unit), TSHORT, 1, 6, pixels, &fstat);
    EXPECT_EQ(fstat, 0);
    fyr_close_(&unit, &status);
    ASSERT_EQ(status, 0);
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("withext.fit"), "");
}

TEST_F(FyrNew, ExistingFileWithoutOverwriteIsReportedAlone) {
    makeFitsFile("new.fit", "old");
    auto sizeBefore = std::filesystem::file_size("new.fit");
    int status = 0;
    int unit = newUnit("new", false, &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].name, "");
    EXPECT_EQ(reports[0].text, "Error creating the FITS file new.fit  because it already exists.");
    expectNothingKept(unit);
    EXPECT_EQ(std::filesystem::file_size("new.fit"), sizeBefore) << "the old file was touched";
    EXPECT_TRUE(cfitsioMessages().empty()) << "CFITSIO's messages about the create were kept";

    // A later failure does not bring them back.
    discardReports();
    int described = 104;
    int later = 0;
    fyr::fioer(described, " ", "FTOPEN", "Later.", &later);
    EXPECT_EQ(pendingErrorCount(), 2) << ::testing::PrintToString(pendingTexts());
}

TEST_F(FyrNew, OverwriteReplacesTheOldFile) {
    for (int ovrwrt : {1, 7, -1}) {
        makeFitsFile("new.fit", "old");
        int status = 0;
        int flag = ovrwrt;
        int blockf = 1;
        int unit = FYR__NOLUN;
        fyr_new_("new", &blockf, &flag, &unit, &status, 3);
        ASSERT_EQ(status, 0) << "ovrwrt " << ovrwrt << ": "
                             << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(pendingErrorCount(), 0);
        expectMinimalPrimary(fileOf(unit));
        EXPECT_EQ(labelOf(unit), "(none)") << "the old file's header is still there";
        fyr_close_(&unit, &status);
    }
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("new.fit"), "");
}

// The failed removal of a file that is not there is silent and touches no
// report made before the call.
TEST_F(FyrNew, OverwriteWithoutAnOldFileIsSilent) {
    int status = FYR__ERROR;
    reportError(" ", "Earlier report.", &status);
    status = 0;
    int unit = newUnit("fresh", true, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pendingTexts(), Texts{"Earlier report."});
    EXPECT_TRUE(std::filesystem::exists("fresh.fit"));
    fyr_close_(&unit, &status);
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("fresh.fit"), "");
}

struct CreateFailure {
    const char *label;
    std::string path;
    std::string completed;
};

// Shown by its label in test listings.
void PrintTo(const CreateFailure &c, std::ostream *os) {
    *os << c.label;
}

class FailedCreate : public FyrNew, public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(FailedCreate, GivesTheFtinitChainWithCfitsiosMessages) {
    const CreateFailure &c = GetParam();
    std::ofstream("afile.fit") << "a plain file, not a folder\n";
    Texts cfitsio = messagesOfFailedOpen(c.completed, true);
    ASSERT_FALSE(cfitsio.empty());
    int status = 0;
    int unit = newUnit(c.path, false, &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 1 + cfitsio.size()) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].name, "");
    EXPECT_EQ(reports[0].text,
              "FTINIT: Error creating the output FITS file " + c.completed + ".   Error was:");
    for (std::size_t i = 0; i < cfitsio.size(); ++i) {
        EXPECT_EQ(reports[i + 1].name, "FITSIO_ERR");
        EXPECT_EQ(reports[i + 1].text, cfitsio[i]);
    }
    EXPECT_TRUE(cfitsioMessages().empty());
    expectNothingKept(unit);
    EXPECT_FALSE(std::filesystem::exists(c.completed));
}

INSTANTIATE_TEST_SUITE_P(
    Places, FailedCreate,
    ::testing::Values(CreateFailure{"missingFolder", "nodir/new", "nodir/new.fit"},
                      CreateFailure{"underAPlainFile", "afile.fit/x", "afile.fit/x.fit"}),
    [](const auto &info) { return std::string(info.param.label); });

// A template makes CFITSIO write a header during the create, so the
// primary header cannot be written after it: the half-made file is removed
// and reported through the FTINIT chain, not as an existing file.
TEST_F(FyrNew, HalfMadeFileIsRemovedAndReportedAsAFailedCreate) {
    std::ofstream("primary.tpl") << "SIMPLE = T\nBITPIX = 8\nNAXIS = 0\nEXTEND = T\n";
    int descriptors = openDescriptors();
    int status = 0;
    int unit = newUnit("half(primary.tpl)", false, &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_GE(reports.size(), 2u) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].text,
              "FTINIT: Error creating the output FITS file half.fit(primary.tpl).   Error was:");
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].name, "FITSIO_ERR");
    expectNothingKept(unit);
    EXPECT_FALSE(std::filesystem::exists("half.fit")) << "the half-made file was left behind";
    EXPECT_EQ(openDescriptors(), descriptors) << "the half-made file was left open";
    EXPECT_TRUE(cfitsioMessages().empty());
}

TEST_F(FyrNew, BlankPathIsZeroLength) {
    for (const std::string &path : {std::string(), std::string(" "), padded("")}) {
        discardReports();
        int status = 0;
        int unit = newUnit(path, true, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), Texts{"FYR_NEW: Zero-length path supplied for new FITS file."});
        expectNothingKept(unit);
    }
}

TEST_F(FyrNew, OverlongPathIsRefusedNotCut) {
    int status = 0;
    int unit = newUnit(std::string(252, 'n'), true, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{"FYR_NEW: The FITS file name supplied would have 256 "
                                    "characters; at most 255 are allowed."});
    expectNothingKept(unit);
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "a file was made under a cut name";

    discardReports();
    status = 0;
    unit = newUnit(std::string(251, 'n'), false, &status);
    EXPECT_EQ(status, 0) << "255 characters fit";
    EXPECT_EQ(fileNameOf(unit), std::string(251, 'n') + ".fit");
    fyr_close_(&unit, &status);
}

TEST_F(FyrNew, NonZeroStatusOnEntryDoesNothing) {
    makeFitsFile("old.fit", "old");
    for (const char *path : {"new", "old"}) {
        int status = ABORT_STATUS;
        int unit = newUnit(path, true, &status);
        EXPECT_EQ(status, ABORT_STATUS);
        expectNothingKept(unit);
    }
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_FALSE(std::filesystem::exists("new.fit"));
    EXPECT_TRUE(std::filesystem::exists("old.fit")) << "the old file was removed";
}

TEST_F(FyrNew, UnitsAndFilesAreGivenBack) {
    int descriptors = openDescriptors();
    int first = FYR__NOLUN;
    makeFitsFile("taken.fit", "taken");
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        int unit = newUnit("loop", true, &status);
        ASSERT_EQ(status, 0) << "round " << i;
        if (i == 0) first = unit;
        ASSERT_EQ(unit, first) << "round " << i << ": unit numbers grow";
        fyr_close_(&unit, &status);

        unit = newUnit("taken", false, &status);
        ASSERT_EQ(unit, FYR__NOLUN);
        discardReports();
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
    EXPECT_EQ(openDescriptors(), descriptors);
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("loop.fit"), "");
}

} // namespace
