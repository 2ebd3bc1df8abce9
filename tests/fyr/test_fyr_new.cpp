// fyr_new: the minimal primary header, overwriting, and failures with their
// reports, with no file left open and no unit kept after any of them.
#include "routine_test.h"
#include <fyrenv/units.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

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

// A FITS file with LABEL = `label` in its primary header, written byte by
// byte: CFITSIO itself cannot make (nor open) a file whose name it reads as
// extended syntax, such as "image (1).fits".
void writeLabelled(const std::string &name, const std::string &label) {
    std::string header;
    for (std::string card : {std::string("SIMPLE  =                    T"),
                             std::string("BITPIX  =                    8"),
                             std::string("NAXIS   =                    0"),
                             "LABEL   = '" + label + "'", std::string("END")}) {
        card.resize(80, ' ');
        header += card;
    }
    header.resize(2880, ' ');
    std::ofstream(name, std::ios::binary) << header;
}

// What a folder holds: each entry by name with its kind, a FITS file by
// its primary LABEL ("(none)" for a file fyr_new made), a symbolic link by
// its target. Read byte by byte, for the reason above.
std::map<std::string, std::string> folderContents() {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry &entry : fs::directory_iterator(".")) {
        std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[name] = "folder";
        } else {
            std::string header(2880, '\0');
            std::ifstream(name, std::ios::binary).read(header.data(), 2880);
            std::size_t label = header.find("LABEL   = '");
            if (!header.starts_with("SIMPLE  =")) {
                contents[name] = "not FITS";
            } else if (label == std::string::npos) {
                contents[name] = "FITS (none)";
            } else {
                std::size_t start = label + 11;
                contents[name] = "FITS " + header.substr(start, header.find('\'', start) - start);
            }
        }
    }
    return contents;
}

using Contents = std::map<std::string, std::string>;

struct NameCase {
    const char *label;
    std::string path;
    bool ovrwrt;
    Contents before;         // made before the call: "FITS old", "folder", "link to X"
    bool created;            // the call succeeds
    std::string createdName; // the name CFITSIO holds the new file under
    Contents after;
    std::string firstReport; // the first report of a failure
};

void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.label;
}

void makeContents(const Contents &contents) {
    for (const auto &[name, what] : contents) {
        if (what == "folder") {
            std::filesystem::create_directory(name);
        } else if (what.starts_with("link to ")) {
            std::filesystem::create_symlink(what.substr(8), name);
        } else {
            writeLabelled(name, what.substr(5));
        }
    }
}

class NamesUsersHave : public FyrNew, public ::testing::WithParamInterface<NameCase> {};

// Each name with what is on disk afterwards: only the file that CFITSIO's
// create makes is ever replaced, only a regular file, and a name CFITSIO
// cannot make changes nothing.
TEST_P(NamesUsersHave, ReplaceOnlyTheFileTheCreateMakes) {
    const NameCase &c = GetParam();
    makeContents(c.before);
    int status = 0;
    int unit = newUnit(c.path, c.ovrwrt, &status);
    if (c.created) {
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(fileNameOf(unit), c.createdName);
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, 0);
    } else {
        EXPECT_EQ(status, FYR__ERROR);
        Texts reports = pendingTexts();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0], c.firstReport) << ::testing::PrintToString(reports);
        expectNothingKept(unit);
    }
    EXPECT_EQ(folderContents(), c.after);
    EXPECT_TRUE(cfitsioMessages().empty());
}

const std::string TEMPLATE_ONE =
    "FTINIT: Error creating the output FITS file image (1).fits.   Error was:";

INSTANTIATE_TEST_SUITE_P(
    Names, NamesUsersHave,
    ::testing::Values(
        // CFITSIO reads "(1)" as a template: the user's file stays, no
        // stray "image " appears.
        NameCase{"parenthesesOverwrite",
                 "image (1).fits",
                 true,
                 {{"image (1).fits", "FITS old"}},
                 false,
                 "",
                 {{"image (1).fits", "FITS old"}},
                 TEMPLATE_ONE},
        NameCase{"parenthesesNew", "image (1).fits", false, {}, false, "", {}, TEMPLATE_ONE},
        // "[1]" is a compression to CFITSIO's create: no stray "run.fit".
        NameCase{"brackets",
                 "run[1].fits",
                 true,
                 {{"run[1].fits", "FITS old"}},
                 false,
                 "",
                 {{"run[1].fits", "FITS old"}},
                 "FTINIT: Error creating the output FITS file run.fit[1].fits.   Error was:"},
        NameCase{"spaces",
                 "my image.fits",
                 true,
                 {{"my image.fits", "FITS old"}},
                 true,
                 "my image.fits",
                 {{"my image.fits", "FITS (none)"}},
                 ""},
        NameCase{"plus",
                 "a+b.fits",
                 true,
                 {{"a+b.fits", "FITS old"}},
                 true,
                 "a+b.fits",
                 {{"a+b.fits", "FITS (none)"}},
                 ""},
        // A leading "!" is CFITSIO's own overwrite: the same care applies.
        NameCase{"bang",
                 "!old.fits",
                 false,
                 {{"old.fits", "FITS old"}},
                 true,
                 "old.fits",
                 {{"old.fits", "FITS (none)"}},
                 ""},
        NameCase{"bangFolder",
                 "!sub.fits",
                 false,
                 {{"sub.fits", "folder"}},
                 false,
                 "",
                 {{"sub.fits", "folder"}},
                 "Error creating the FITS file !sub.fits: sub.fits is a directory, not a "
                 "regular file, so it is not replaced."},
        NameCase{"folder",
                 "sub",
                 true,
                 {{"sub.fit", "folder"}},
                 false,
                 "",
                 {{"sub.fit", "folder"}},
                 "Error creating the FITS file sub.fit: sub.fit is a directory, not a regular "
                 "file, so it is not replaced."},
        // The link is not followed nor removed: its target keeps its data.
        NameCase{"symbolicLink",
                 "link.fits",
                 true,
                 {{"data.fits", "FITS old"}, {"link.fits", "link to data.fits"}},
                 false,
                 "",
                 {{"data.fits", "FITS old"}, {"link.fits", "link to data.fits"}},
                 "Error creating the FITS file link.fits: link.fits is a symbolic link, not a "
                 "regular file, so it is not replaced."},
        // A link to nothing is refused alike, whether or not an old file
        // is to be replaced: its target is not made.
        NameCase{"danglingLinkNew",
                 "link.fits",
                 false,
                 {{"link.fits", "link to gone.fits"}},
                 false,
                 "",
                 {{"link.fits", "link to gone.fits"}},
                 "Error creating the FITS file link.fits: link.fits is a symbolic link, not a "
                 "regular file, so it is not replaced."},
        NameCase{"danglingLinkOverwrite",
                 "link.fits",
                 true,
                 {{"link.fits", "link to gone.fits"}},
                 false,
                 "",
                 {{"link.fits", "link to gone.fits"}},
                 "Error creating the FITS file link.fits: link.fits is a symbolic link, not a "
                 "regular file, so it is not replaced."},
        NameCase{"unclosedParenthesis",
                 "a(b.fits",
                 true,
                 {{"a(b.fits", "FITS old"}},
                 false,
                 "",
                 {{"a(b.fits", "FITS old"}},
                 "FTINIT: Error creating the output FITS file a(b.fits.   Error was:"},
        // A template that works in memory makes the create succeed, but then
        // the primary header cannot be written: the old file comes back.
        NameCase{"failsAfterTheCreate",
                 "made(model.fits)",
                 true,
                 {{"model.fits", "FITS model"}, {"made.fit", "FITS old"}},
                 false,
                 "",
                 {{"model.fits", "FITS model"}, {"made.fit", "FITS old"}},
                 "FTINIT: Error creating the output FITS file made.fit(model.fits).   Error "
                 "was:"}),
    [](const auto &info) { return std::string(info.param.label); });

// The trial in memory names what CFITSIO made of the name.
TEST_F(FyrNew, UnmakeableNameSaysHowCfitsioReadsIt) {
    int status = 0;
    int unit = newUnit("image (1).fits", true, &status);
    EXPECT_EQ(status, FYR__ERROR);
    Texts reports = pendingTexts();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), "FYR_NEW: CFITSIO reads image (1).fits as the file 'image ' made "
                              "from the template '1'; nothing was created or removed.");
    expectNothingKept(unit);
}

// "-" is CFITSIO's standard output: no "-.fit" is made, and the new file
// goes to standard output when it is closed.
TEST_F(FyrNew, DashIsStandardOutput) {
    int saved = dup(STDOUT_FILENO);
    int captured = open("captured", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(captured, 0);
    std::fflush(stdout);
    dup2(captured, STDOUT_FILENO);
    int status = 0;
    int unit = newUnit("-", true, &status);
    std::string name = fileNameOf(unit);
    fyr_close_(&unit, &status);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(captured);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(name, "-");
    EXPECT_FALSE(std::filesystem::exists("-.fit"));
    EXPECT_EQ(std::filesystem::file_size("captured"), 2880u);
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

// A unit or descriptor kept by a round shows at the second: the unit
// numbers grow, the count of descriptors differs. Three rounds catch it.
TEST_F(FyrNew, UnitsAndFilesAreGivenBack) {
    int descriptors = openDescriptors();
    int first = FYR__NOLUN;
    makeFitsFile("taken.fit", "taken");
    for (int i = 0; i < 3; ++i) {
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
    EXPECT_EQ(folderContents(),
              (Contents{{"loop.fit", "FITS (none)"}, {"taken.fit", "FITS taken   "}}))
        << "an old file was left aside";
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("loop.fit"), "");
}

// The name beside `name` that an overwrite moved the old file to, if any.
std::string asideOf(const Contents &contents, const std::string &name) {
    for (const auto &[entry, what] : contents)
        if (entry.starts_with(name + ".fyr-old-") && entry.size() == name.size() + 15) return entry;
    return "";
}

// Until the new file is closed, the old one waits beside it; the close
// removes it and gives the new file the old one's permission bits. (The
// labels CFITSIO wrote are padded to eight characters.)
TEST_F(FyrNew, OverwriteKeepsTheOldFileUntilTheNewOneIsClosed) {
    makeFitsFile("new.fit", "old");
    ASSERT_EQ(chmod("new.fit", 0600), 0);
    int status = 0;
    int unit = newUnit("new", true, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    Contents open = folderContents();
    std::string aside = asideOf(open, "new.fit");
    EXPECT_EQ(open, (Contents{{"new.fit", "not FITS"}, {aside, "FITS old     "}}));
    fyr_close_(&unit, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(folderContents(), (Contents{{"new.fit", "FITS (none)"}}));
    struct stat info;
    ASSERT_EQ(stat("new.fit", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A process killed before it closes its new file (kill -9) leaves the old
// file beside the partial new one.
TEST_F(FyrNew, CrashBeforeTheCloseLeavesTheOldFileBesideTheNewOne) {
    makeFitsFile("new.fit", "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        int unit = newUnit("new", true, &status);
        int fstat = 0;
        long naxes[1] = {100000};
        fits_create_img(fileOf(unit), BYTE_IMG, 1, naxes, &fstat);
        char done = status == 0 && fstat == 0 ? 'y' : 'n';
        if (write(ready[1], &done, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(done, 'y') << "the child did not create its file";
    Contents after = folderContents();
    EXPECT_EQ(after.size(), 2u) << ::testing::PrintToString(after);
    EXPECT_EQ(after.count("new.fit"), 1u);
    std::string aside = asideOf(after, "new.fit");
    ASSERT_FALSE(aside.empty()) << ::testing::PrintToString(after);
    EXPECT_EQ(after[aside], "FITS old     ") << "CFITSIO pads a string to eight characters";
}

// The new file has the old one's permission bits from its create. Closed
// by CFITSIO's own close, it is found closed by the next call, which
// removes the old file.
TEST_F(FyrNew, AnOverwriteClosedByCfitsioLeavesNoOldFile) {
    makeFitsFile("new.fit", "old");
    ASSERT_EQ(chmod("new.fit", 0640), 0);
    int status = 0;
    int unit = newUnit("new", true, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    struct stat info;
    ASSERT_EQ(stat("new.fit", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    int fstat = 0;
    fits_close_file(fileOf(unit), &fstat);
    ASSERT_EQ(fstat, 0);
    releaseUnit(unit, &status);
    int other = newUnit("other", false, &status);
    fyr_close_(&other, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(folderContents(),
              (Contents{{"new.fit", "FITS (none)"}, {"other.fit", "FITS (none)"}}));
}

// A process that ends by exit without closing its new file leaves it
// whole and no old file beside it.
TEST_F(FyrNew, AnOverwriteEndedByExitWithoutACloseLeavesNoOldFile) {
    makeFitsFile("new.fit", "old");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        int unit = newUnit("new", true, &status);
        int fstat = 0;
        long naxes[1] = {100000};
        fits_create_img(fileOf(unit), BYTE_IMG, 1, naxes, &fstat);
        std::exit(status == 0 && fstat == 0 ? 0 : 1);
    }
    int waited = 0;
    waitpid(child, &waited, 0);
    ASSERT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0);
    EXPECT_EQ(folderContents(), (Contents{{"new.fit", "FITS (none)"}}));
    EXPECT_EQ(std::filesystem::file_size("new.fit"), 2880u * 2 + 100800u);
}

// A file whose image of 10000 bytes the end of the file cuts short.
void writeCutFile(const std::string &path) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    long naxes[1] = {10000};
    fits_create_file(&fptr, path.c_str(), &fstat);
    fits_create_img(fptr, BYTE_IMG, 1, naxes, &fstat);
    fits_close_file(fptr, &fstat);
    ASSERT_EQ(fstat, 0);
    std::filesystem::resize_file(path, 2 * 2880);
}

// What crashes left beside a file: two whole old files (the older one
// written long ago), the newest one a new file cut short that a later
// overwrite moved aside, and a name taken for one that was never moved
// there. The next write of the name keeps the newest whole old file only
// and says so; the write itself succeeds.
TEST_F(FyrNew, TheNextWriteKeepsOnlyTheNewestOldFileOfACrash) {
    const std::vector<std::pair<const char *, std::function<int(int *)>>> writers = {
        {"overwrite", [](int *status) { return newUnit("new", true, status); }},
        {"open for update", [](int *status) { return openUnit("new.fit", "UPDATE", status); }},
    };
    for (const auto &[label, writer] : writers) {
        SCOPED_TRACE(label);
        makeFitsFile("new.fit", "current");
        writeLabelled("new.fit.fyr-old-zzzzzz", "older");
        struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "new.fit.fyr-old-zzzzzz", longAgo, 0), 0);
        writeLabelled("new.fit.fyr-old-aaaaaa", "newer");
        writeCutFile("new.fit.fyr-old-cccccc");
        std::ofstream("new.fit.fyr-old-mmmmmm").close();
        Shown shown;
        int status = 0;
        int unit = writer(&status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(shown.errors,
                  Texts{"! WARNING: An earlier write of new.fit did not finish; the file it "
                        "replaced is kept as new.fit.fyr-old-aaaaaa."});
        fyr_close_(&unit, &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        Contents after = folderContents();
        EXPECT_EQ(after.size(), 2u) << ::testing::PrintToString(after);
        EXPECT_EQ(after["new.fit.fyr-old-aaaaaa"], "FITS newer");
        std::filesystem::remove("new.fit.fyr-old-aaaaaa");
    }
}

} // namespace
