// fyr_open: path completion, access modes, failures with their reports, and
// units and files given back after every failure.
#include "routine_test.h"
#include <fyrenv/units.h>

#include <filesystem>
#include <fstream>

// CFITSIO's Fortran open and close by unit: how fyr_open opened and closed
// files before it did so outside the unit table's lock, kept here as the
// reference that the outcomes of both must match.
extern "C" void ftnopn_(int *unit, const char *name, int *rwmode, int *status,
                        std::size_t nameLength);
// Takes no character argument, so unlike ftnopn_ it has no hidden length after the status.
extern "C" void ftclos_(int *unit, int *status);

namespace {

using namespace fyrtest;

// What an open gives a caller: the file open under the unit, its HDU, name
// and mode, and CFITSIO's messages of a failure.
struct OpenOutcome {
    // The defaults describe a unit with no file. A mode of -1 is neither READONLY nor READWRITE,
    // so a failed open can't compare equal to a read-only one.
    bool opened = false;
    int hdu = 0;
    std::string name;
    int mode = -1;
    Texts messages;
    bool operator==(const OpenOutcome &) const = default;
};

// Lets a failed EXPECT_EQ on two outcomes print them as text, with the messages quoted one by one.
std::ostream &operator<<(std::ostream &out, const OpenOutcome &outcome) {
    return out << (outcome.opened ? "opened" : "failed") << " HDU " << outcome.hdu << " "
               << outcome.name << " mode " << outcome.mode << " "
               << ::testing::PrintToString(outcome.messages);
}

// Reads the state under a unit and must run before the unit is closed. The mode is asked for only
// when a file is there, because the call needs a file pointer. The messages stay empty for the
// caller to fill, since the two kinds of open report them in different places.
OpenOutcome outcomeUnder(int unit) {
    OpenOutcome outcome;
    outcome.opened = fileOf(unit) != nullptr;
    outcome.hdu = currentHdu(unit);
    outcome.name = fileNameOf(unit);
    int fstat = 0;
    if (outcome.opened) fits_file_mode(fileOf(unit), &outcome.mode, &fstat);
    return outcome;
}

// Opens by the Fortran routine under a unit taken from the unit table, then closes the file and
// gives the unit back, so that a run over many cases uses up no units. The failure of the open
// stays in fstat, and releaseUnit gets the separate status.
OpenOutcome referenceOpen(const std::string &name, int rwmode) {
    int unit = 0;
    int status = 0;
    getUnit(&unit, &status);
    int fstat = 0;
    // By the Fortran convention the name is a pointer with its length passed by value at the end,
    // and the length rather than a terminating null marks where it stops.
    ftnopn_(&unit, name.data(), &rwmode, &fstat, name.size());
    OpenOutcome outcome = outcomeUnder(unit);
    // Read before the close, so that a message from ftclos_ can't be taken for one of the open.
    // Trailing blanks then go: in "abc  " the last other character is at 2, and the erase starts
    // at 3. For an all-blank message the search gives npos, which plus 1 is 0, and the message
    // becomes empty.
    outcome.messages = cfitsioMessages();
    for (std::string &message : outcome.messages)
        message.erase(message.find_last_not_of(' ') + 1);
    if (outcome.opened) ftclos_(&unit, &fstat);
    releaseUnit(unit, &status);
    return outcome;
}

// Builds the same outcome from fyr_open. Only the reports named FITSIO_ERR count as CFITSIO's
// messages; the heading that fyr_open puts before them has no counterpart in the reference and
// would make every failure differ.
OpenOutcome fyrOpenOutcome(const std::string &name, const std::string &mode) {
    int status = 0;
    int unit = openUnit(name, mode, &status);
    OpenOutcome outcome = outcomeUnder(unit);
    for (const Report &report : pendingReports())
        if (report.name == "FITSIO_ERR") outcome.messages.push_back(report.text);
    // Reports left pending here would be collected again as messages of the next case.
    discardReports();
    fyr_close_(&unit, &status);
    return outcome;
}

class FyrOpen : public RoutineTest {
  protected:
    // Makes files whose names differ only in their extension, or have none, each labelled with its
    // own name. The folder "run.1" has a dot of its own, and "both" exists with and without
    // ".fit". The units are counted last, so that the baseline covers the test body alone.
    void SetUp() override {
        RoutineTest::SetUp();
        std::filesystem::create_directory("run.1");
        for (const char *name : {"m31.fit", "m31.fits", "m31.", "run.1/m31.fit", "run.1/m31.sdf",
                                 "rawdata", "both", "both.fit", "run.1/raw"})
            makeFitsFile(name, name);
        usedBefore = unitsInUse();
    }
    // After a failure: nothing open, no unit kept, the unit variable cleared.
    void expectNothingKept(int unit) {
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(unitsInUse(), usedBefore) << "a unit was kept after the failure";
    }
    // Units in use when the test body starts; a test that gives everything back ends with the same
    // count.
    int usedBefore = 0;
};

// The hdu counts from 1, while a suffix "[n]" counts extensions after the primary HDU: "[2]"
// therefore goes with an hdu of 3, and no suffix with 1.
struct PathCase {
    const char *label;
    std::string path; // relative to the test folder; "@" stands for its absolute path
    std::string opened;
    int hdu;
};

// Shown by its label in test listings.
void PrintTo(const PathCase &c, std::ostream *os) {
    *os << c.label;
}

class PathCompletion : public FyrOpen, public ::testing::WithParamInterface<PathCase> {
  protected:
    // Replaces a leading "@" by the test folder's path, which is known only at run time and so
    // can't stand in the parameter list. "@/run.1/m31" becomes the folder's path followed by
    // "/run.1/m31"; other text comes back unchanged.
    std::string absolute(const std::string &text) const {
        std::string result = text;
        if (!result.empty() && result[0] == '@') result.replace(0, 1, dir.path());
        return result;
    }
};

// Opens each path in both spellings and compares the name that CFITSIO holds with the expected
// one, so the wrong one of two similar files can't pass. The expected name keeps its suffix, as in
// "m31.fit[2]".
TEST_P(PathCompletion, OpensTheCompletedFile) {
    const PathCase &c = GetParam();
    // As a C string would pass it (exact length) and as a Fortran caller's
    // blank-padded 255-character buffer.
    for (const std::string &path : {absolute(c.path), padded(absolute(c.path))}) {
        int status = 0;
        // Starts at a value other than the expected 1, so that the check below shows that the open
        // set it.
        int blockf = -1;
        int unit = openUnit(path, "READ", &status, &blockf);
        ASSERT_EQ(status, 0) << "'" << path << "': " << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(fileNameOf(unit), absolute(c.opened)) << "for '" << c.path << "'";
        EXPECT_EQ(currentHdu(unit), c.hdu) << "for '" << c.path << "'";
        EXPECT_EQ(blockf, 1);
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// The names play on the files made in SetUp: "m31" exists only with an extension, "rawdata" only
// without one, and "both" in both forms, where the completed name is expected. An extension other
// than ".fit", or a bare trailing dot, must keep ".fit" from being added.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathCompletion,
    ::testing::Values(PathCase{"noExtension", "m31", "m31.fit", 1},
                      PathCase{"extensionAlready", "m31.fit", "m31.fit", 1},
                      PathCase{"suffixAfterAddedExtension", "m31[2]", "m31.fit[2]", 3},
                      PathCase{"suffixKeptWithExtension", "m31.fits[2]", "m31.fits[2]", 3},
                      PathCase{"dotInDirectoryDoesNotCount", "@/run.1/m31", "@/run.1/m31.fit", 1},
                      PathCase{"relativeDirectoryWithSuffix", "run.1/m31[1]", "run.1/m31.fit[1]",
                               2},
                      PathCase{"otherExtensionUnchanged", "run.1/m31.sdf", "run.1/m31.sdf", 1},
                      PathCase{"trailingDotUnchanged", "m31.", "m31.", 1},
                      PathCase{"fileWithoutTypeIsOpened", "rawdata", "rawdata", 1},
                      PathCase{"fileWithoutTypeWithSuffix", "rawdata[2]", "rawdata[2]", 3},
                      PathCase{"fileWithoutTypeInADirectory", "./run.1/raw", "./run.1/raw", 1},
                      PathCase{"localUrlWithoutType", "file://rawdata", "file://rawdata", 1},
                      PathCase{"completedNameStillWins", "both", "both.fit", 1}),
    [](const auto &info) { return std::string(info.param.label); });

// The longest name that fits: 251 characters and ".fit" make 255, and the
// file opened is that one, not a cut name.
TEST_F(FyrOpen, CompletedNameOfExactly255CharactersIsOpened) {
    const std::string stem(251, 'a');
    // The label differs from the file's name, so reading it back through the unit shows that this
    // very file was opened.
    makeFitsFile(stem + ".fit", "longest");
    int status = 0;
    int unit = openUnit(stem, "READ", &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(fileNameOf(unit), stem + ".fit");
    EXPECT_EQ(labelOf(unit), "longest");
    fyr_close_(&unit, &status);
}

TEST_F(FyrOpen, PathsThatWouldNotFitAreRefusedNotCut) {
    struct Case {
        std::string path;
        std::string report;
    };
    // The reported length is that of the completed name. 252 characters and ".fit" make 256, the
    // suffix "[1]" makes it 259, and the last two names have their extension already: 296 + 4 =
    // 300 and 2000 + 4 = 2004.
    const std::vector<Case> cases = {
        {std::string(252, 'b'),
         "FYR_OPEN: The FITS file name supplied would have 256 characters; at most 255 are "
         "allowed."},
        {std::string(252, 'b') + "[1]",
         "FYR_OPEN: The FITS file name supplied would have 259 characters; at most 255 are "
         "allowed."},
        {std::string(296, 'c') + ".fit",
         "FYR_OPEN: The FITS file name supplied would have 300 characters; at most 255 are "
         "allowed."},
        {std::string(2000, 'd') + ".fit",
         "FYR_OPEN: The FITS file name supplied would have 2004 characters; at most 255 are "
         "allowed."},
    };
    // The first 255 characters of the first completed name: a cut name
    // would open this file.
    makeFitsFile(std::string(252, 'b') + ".fi", "cut");
    for (const Case &c : cases) {
        // Each case expects exactly one report, so those of the case before must be gone.
        discardReports();
        int status = 0;
        int unit = openUnit(c.path, "READ", &status);
        EXPECT_EQ(status, FYR__ERROR) << c.path.size();
        EXPECT_EQ(pendingTexts(), Texts{c.report});
        expectNothingKept(unit);
    }
}

struct ModeCase {
    const char *label;
    std::string mode;
    int access; // READONLY, READWRITE, or -1 for an illegal mode
};

// Shown by its label in test listings.
void PrintTo(const ModeCase &c, std::ostream *os) {
    *os << c.label;
}

class AccessMode : public FyrOpen, public ::testing::WithParamInterface<ModeCase> {};

// An illegal mode must end in one report and no unit; a legal one is judged by the access CFITSIO
// itself gives for the open file, not by the status alone.
TEST_P(AccessMode, FollowsTheModeRule) {
    const ModeCase &c = GetParam();
    int status = 0;
    int unit = openUnit("m31", c.mode, &status);
    if (c.access < 0) {
        EXPECT_EQ(status, FYR__ERROR);
        // The report shows the mode without trailing blanks but with its leading blanks and the
        // caller's case. For " " and "" the search gives npos, so the length is 0 and the report
        // shows ''.
        std::string shown = c.mode.substr(0, c.mode.find_last_not_of(' ') + 1);
        EXPECT_EQ(pendingTexts(), Texts{"FYR_OPEN: Illegal mode '" + shown +
                                        "' supplied: must be 'READ' or 'UPDATE'."});
        expectNothingKept(unit);
        return;
    }
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    int access = -1;
    int fstat = 0;
    fits_file_mode(fileOf(unit), &access, &fstat);
    EXPECT_EQ(access, c.access);
    fyr_close_(&unit, &status);
}

// Blanks and case don't matter: "U P D A T E" is an update. "READUPDATE" gives read access, so
// READ must be looked for before UPDATE. In the last case 18 blanks and "READ" make 22 characters,
// and the first 20 hold only "RE", which is no mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, AccessMode,
    ::testing::Values(
        ModeCase{"read", "read", READONLY}, ModeCase{"ReadWithBlank", "Read Only", READONLY},
        ModeCase{"READONLY", "READONLY", READONLY}, ModeCase{"leadingBlanks", "   read", READONLY},
        ModeCase{"readTestedFirst", "READUPDATE", READONLY},
        ModeCase{"update", "update", READWRITE}, ModeCase{"spacedUpdate", "U P D A T E", READWRITE},
        ModeCase{"UPDATES", "UPDATES", READWRITE}, ModeCase{"write", "write", -1},
        ModeCase{"callersCaseKept", "Write Only", -1}, ModeCase{"blank", " ", -1},
        ModeCase{"zeroLength", "", -1}, ModeCase{"upd", "UPD", -1},
        // Only the first 20 characters count.
        ModeCase{"readBeyond20", std::string(18, ' ') + "READ", -1}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(FyrOpen, UpdateModeGivesAWritableFile) {
    int status = 0;
    int unit = openUnit("m31", "UPDATE", &status);
    ASSERT_EQ(status, 0);
    int fstat = 0;
    fits_write_key_str(fileOf(unit), "ADDED", "yes", "written through the unit", &fstat);
    EXPECT_EQ(fstat, 0);
    // The close comes before the check because CFITSIO buffers what it writes, and fitsverify
    // reads the file from disk.
    fyr_close_(&unit, &status);
    ASSERT_EQ(status, 0);
    // Skips only the last check; the write and the close have been tested by then, with or without
    // the tool.
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    EXPECT_EQ(fitsverifyErrors("m31.fit"), "");
}

TEST_F(FyrOpen, OpensAndFailsAsCfitsiosFortranOpenUnderAUnit) {
    struct Case {
        const char *name;
        const char *mode;
        int rwmode;
    };
    // The reference open completes no names, so each name here already has a type or a dot that
    // leaves it as it is. The failures are a missing file, an HDU past the end, an unclosed
    // bracket and a directory.
    const Case cases[] = {
        {"m31.fit", "READ", READONLY},    {"m31.fit", "UPDATE", READWRITE},
        {"m31.fit[1]", "READ", READONLY}, {"m31.fit[2]", "UPDATE", READWRITE},
        {"m31.fits+1", "READ", READONLY}, {"run.1/m31.sdf", "READ", READONLY},
        {"nosuch.fit", "READ", READONLY}, {"m31.fit[7]", "READ", READONLY},
        {"m31.fit[1", "READ", READONLY},  {"run.1", "READ", READONLY},
        {"m31.fit[2]", "READ", READONLY}, {"file://m31.fits", "UPDATE", READWRITE},
    };
    const int before = unitsInUse();
    for (const Case &c : cases) {
        // The reference has closed its file before the second open starts, so the two opens of a
        // name never overlap.
        OpenOutcome want = referenceOpen(c.name, c.rwmode);
        OpenOutcome got = fyrOpenOutcome(c.name, c.mode);
        EXPECT_EQ(got, want) << c.name << " " << c.mode;
    }
    EXPECT_EQ(unitsInUse(), before);
}

TEST_F(FyrOpen, MissingFileGivesTheFtopenChainWithCfitsiosMessages) {
    // The messages are taken for the completed name "nosuch.fit", while fyr_open below gets
    // "nosuch": they agree only if the name was completed before CFITSIO saw it.
    Texts cfitsio = messagesOfFailedOpen("nosuch.fit");
    // With no messages to compare, the loop below would check nothing and the test would still
    // pass.
    ASSERT_FALSE(cfitsio.empty());
    int status = 0;
    int unit = openUnit("nosuch", "READ", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    // One heading and then one report for each CFITSIO message. The count must stop the test if it
    // is wrong, because the loop reads reports[i + 1].
    ASSERT_EQ(reports.size(), 1 + cfitsio.size()) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].name, "");
    EXPECT_EQ(reports[0].text, "FTOPEN: Error opening FITS file nosuch.fit.   Error was:");
    for (std::size_t i = 0; i < cfitsio.size(); ++i) {
        EXPECT_EQ(reports[i + 1].name, "FITSIO_ERR");
        EXPECT_EQ(reports[i + 1].text, cfitsio[i]);
    }
    EXPECT_TRUE(cfitsioMessages().empty()) << "CFITSIO's stack was not drained";
    expectNothingKept(unit);
}

TEST_F(FyrOpen, DirectoryIsNoFitsFile) {
    // The directory has the completed name, so the open finds something under "cube.fit" and must
    // fail on what it is, not on its absence.
    std::filesystem::create_directory("cube.fit");
    Texts cfitsio = messagesOfFailedOpen("cube.fit");
    int status = 0;
    int unit = openUnit("cube", "READ", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto reports = pendingReports();
    ASSERT_EQ(reports.size(), 1 + cfitsio.size()) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(reports[0].text, "FTOPEN: Error opening FITS file cube.fit.   Error was:");
    for (std::size_t i = 0; i < cfitsio.size(); ++i)
        EXPECT_EQ(reports[i + 1].text, cfitsio[i]);
    expectNothingKept(unit);
}

TEST_F(FyrOpen, FileThatIsNotFitsIsRefused) {
    // The stream is a temporary that is destroyed at the end of this statement, so the text is on
    // disk before the open reads it.
    std::ofstream("notes.txt") << "SIMPLE? no, just some notes\n";
    int status = 0;
    int unit = openUnit("notes.txt", "READ", &status);
    EXPECT_EQ(status, FYR__ERROR);
    auto texts = pendingTexts();
    // At least the heading and one message of CFITSIO; their number and wording aren't fixed here.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "FTOPEN: Error opening FITS file notes.txt.   Error was:");
    expectNothingKept(unit);
}

TEST_F(FyrOpen, BlankPathsAreZeroLengthWhateverTheMode) {
    const std::string report = "FYR_OPEN: Zero-length path supplied for the FITS file to open.";
    for (const std::string &path : {std::string(), std::string(" "), padded("")}) {
        // "write" is an illegal mode, yet the only report expected is the one about the path: the
        // path has to be checked before the mode.
        for (const std::string &mode : {std::string("READ"), std::string("write")}) {
            discardReports();
            int status = 0;
            int unit = openUnit(path, mode, &status);
            EXPECT_EQ(status, FYR__ERROR);
            EXPECT_EQ(pendingTexts(), Texts{report})
                << "path of " << path.size() << " blanks, mode " << mode;
            expectNothingKept(unit);
        }
    }
}

// A status already set on entry must come back unchanged, with no report added and no file opened.
// The count of descriptors would show a file that was opened and left open.
TEST_F(FyrOpen, NonZeroStatusOnEntryDoesNothing) {
    int descriptors = openDescriptors();
    int status = ABORT_STATUS;
    int unit = openUnit("m31", "READ", &status);
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
    expectNothingKept(unit);
}

TEST_F(FyrOpen, NoFreeUnitGivesTheAllocatorsReport) {
    {
        // Keeps the unit table full until the block ends. The units in use are therefore counted
        // only after the block, and expectNothingKept can't be used inside it.
        fyrtest::FullUnitTable full;
        int status = 0;
        int unit = openUnit("m31", "READ", &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), Texts{"No free FITS unit numbers are left."});
        EXPECT_EQ(unit, FYR__NOLUN);
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// Opening and closing many times, and failing many times, keeps neither
// units nor file descriptors.
TEST_F(FyrOpen, UnitsAndFilesAreGivenBack) {
    int descriptors = openDescriptors();
    int first = FYR__NOLUN;
    // The remainders by 2 and 3 pair both names with both modes in every six rounds: round 0 opens
    // "m31[2]" for update, round 1 "m31" for reading, round 3 "m31" for update.
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        int unit = openUnit(i % 2 ? "m31" : "m31[2]", i % 3 ? "READ" : "UPDATE", &status);
        ASSERT_EQ(status, 0) << "round " << i;
        if (i == 0) first = unit;
        // A unit given back must be the next one handed out. Numbers that grow would show a leak
        // at once, long before the table is full.
        ASSERT_EQ(unit, first) << "round " << i << ": unit numbers grow";
        fyr_close_(&unit, &status);
        ASSERT_EQ(status, 0);

        unit = openUnit("nosuch", "READ", &status);
        ASSERT_EQ(unit, FYR__NOLUN);
        // Without this the reports of 2000 failures would pile up.
        discardReports();
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
    EXPECT_EQ(openDescriptors(), descriptors);
}

// Shows that the files pass as made, so an error that fitsverify finds after a test has written to
// one comes from that write.
TEST_F(FyrOpen, FixturesPassFitsverify) {
    if (!haveFitsverify()) GTEST_SKIP() << "fitsverify is not installed";
    for (const char *name : {"m31.fit", "m31.fits", "m31.", "run.1/m31.fit", "run.1/m31.sdf"})
        EXPECT_EQ(fitsverifyErrors(name), "") << name;
}

} // namespace

namespace {

// What a caller can see of a file just opened: its name, mode, HDU count,
// the current HDU and the cards of every HDU.
struct OpenedView {
    std::string name;
    int mode = -1;
    int current = 0;
    int hdus = 0;
    std::vector<std::vector<std::string>> headers;
    bool operator==(const OpenedView &) const = default;
};

// Collects the view through CFITSIO alone, so it serves a file opened directly and one opened
// under a unit alike. It leaves the file at its last HDU, not at the one where it was.
OpenedView viewOf(fitsfile *file) {
    OpenedView view;
    int fstat = 0;
    char name[FLEN_FILENAME] = "";
    fits_file_name(file, name, &fstat);
    view.name = name;
    fits_file_mode(file, &view.mode, &fstat);
    // Must come before the loop, which moves through the HDUs and would lose the one that the open
    // had chosen.
    fits_get_hdu_num(file, &view.current);
    fits_get_num_hdus(file, &view.hdus, &fstat);
    for (int hdu = 1; hdu <= view.hdus; ++hdu) {
        fits_movabs_hdu(file, hdu, nullptr, &fstat);
        int nhead = 0;
        fits_get_hdrspace(file, &nhead, nullptr, &fstat);
        std::vector<std::string> cards;
        char card[FLEN_CARD];
        for (int i = 1; i <= nhead; ++i) {
            fits_read_record(file, i, card, &fstat);
            cards.emplace_back(card);
        }
        view.headers.push_back(cards);
    }
    // CFITSIO's calls do nothing once the status is set, so this one check covers all the calls
    // above that take it.
    EXPECT_EQ(fstat, 0);
    return view;
}

} // namespace

// The file checked before the open stays open through it, so that CFITSIO
// reads its headers once; what the caller gets is what CFITSIO's own open of
// the name gives.
TEST_F(FyrOpen, NameWithAnExtensionGivesWhatCfitsiosOwnOpenGives) {
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_create_file(&file, "!t.fits", &fstat);
        fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
        fits_write_key_str(file, "OBJECT", "M31", nullptr, &fstat);
        const char *types[] = {"N"};
        const char *forms[] = {"J"};
        fits_create_tbl(file, BINARY_TBL, 3, 1, const_cast<char **>(types),
                        const_cast<char **>(forms), nullptr, "T", &fstat);
        int values[] = {1, 2, 3};
        fits_write_col(file, TINT, 1, 1, 1, 3, values, &fstat);
        long naxes[] = {2, 2};
        fits_create_img(file, SHORT_IMG, 2, naxes, &fstat);
        // Closed before gzip runs, so that the compressed copy is made from a complete file.
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
        int exitCode = 0;
        fyrtest::run("gzip -c t.fits > tz.fits.gz", &exitCode);
        ASSERT_EQ(exitCode, 0);
    }
    // The file has a primary HDU, the table T and an image. "[1]", "[T]" and "[T,1]" thus name the
    // same table by number, name and version, and "[2]" and "+2" the image. The rest add leading
    // blanks, a row filter, a column selection and a compressed file.
    for (const char *name :
         {"t.fits[1]", "t.fits[T]", "t.fits[T,1]", "t.fits[0]", "t.fits[2]", "  t.fits[1]",
          "t.fits[1][N > 1]", "t.fits[1][col N]", "tz.fits.gz[1]", "t.fits+2"}) {
        for (const char *mode : {"READ", "UPDATE"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            bool update = mode[0] == 'U';
            // A compressed file cannot be opened for update, and a filter
            // or a selection makes a copy in memory, refused for update.
            if (update && (std::string_view(name).starts_with("tz") ||
                           std::string_view(name).find("][") != std::string_view::npos))
                continue;
            fitsfile *own = nullptr;
            int fstat = 0;
            fits_open_file(&own, name, update ? READWRITE : READONLY, &fstat);
            ASSERT_EQ(fstat, 0);
            OpenedView expected = viewOf(own);
            // Closed before fyr_open gets the same name, because CFITSIO can let a second open
            // share a file that is still open, and the view would then not come from an open of
            // its own.
            fits_close_file(own, &fstat);

            int status = 0;
            int unit = openUnit(name, mode, &status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(viewOf(CUnit2FITS(unit)), expected);
            fyr_close_(&unit, &status);
            EXPECT_EQ(status, 0);
        }
    }
}

// CFITSIO reads the headers once: opening a large primary HDU by a name that
// chooses it reads about the bytes that opening the plain name reads, not
// twice them.
TEST_F(FyrOpen, NameWithAnExtensionHasItsHeadersReadOnce) {
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_create_file(&file, "!big.fits", &fstat);
        fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
        char card[FLEN_CARD];
        for (int i = 0; i < 20000 && fstat == 0; ++i) {
            // Seven digits after the K make an eight-character keyword, the longest a standard
            // card has, and a different one on each of the 20000 cards.
            std::snprintf(card, sizeof card, "K%07d = %d", i, i);
            fits_write_record(file, card, &fstat);
        }
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    auto openAndClose = [](const char *name) {
        int status = 0;
        int unit = openUnit(name, "READ", &status);
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, 0);
    };
    // An open outside the measurements, so that anything read only on the first one isn't counted
    // against the plain name.
    openAndClose("big.fits");
    long long plain = fyrtest::bytesReadBy([&] { openAndClose("big.fits"); });
    long long chosen = fyrtest::bytesReadBy([&] { openAndClose("big.fits[0]"); });
    // 20000 cards of 80 bytes are 1,600,000 bytes. The lower bound shows that the count does see
    // the header being read; without it the comparison below could rest on a meaningless number.
    EXPECT_GE(plain, 20000 * 80) << "the header read whole";
    // A second reading of the header would bring the ratio near 2, so 1.2 leaves room for small
    // extra reads and still catches it.
    EXPECT_LT(chosen, 1.2 * static_cast<double>(plain))
        << "bytes read for the name choosing the HDU against the plain name";
}

namespace {

// A file of a primary HDU and three image extensions E1, E2, E3, each with
// ten bytes of data whose fill is not the zeros CFITSIO writes: as a file
// from another writer can be, with DATASUMs that cover those bytes.
constexpr long HDU_BYTES = 2 * 2880;

// Each HDU is one header block and one data block of 2880 bytes, which makes HDU_BYTES the
// distance from one HDU to the next. The old file is removed first because the HDUs are appended.
void writeOddlyFilledFile(const std::string &path) {
    std::filesystem::remove(path);
    appendRawHdu(path,
                 {"SIMPLE  =                    T", "BITPIX  =                    8",
                  "NAXIS   =                    1", "NAXIS1  =                   10",
                  "EXTEND  =                    T"},
                 10);
    for (int i = 1; i <= 3; ++i)
        appendRawHdu(path,
                     {"XTENSION= 'IMAGE   '", "BITPIX  =                    8",
                      "NAXIS   =                    1", "NAXIS1  =                   10",
                      "PCOUNT  =                    0", "GCOUNT  =                    1",
                      "EXTNAME = 'E" + std::to_string(i) + "'"},
                     10);
    // Opened for both reading and writing, which keeps the contents; output alone would empty the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (long hdu = 0; hdu < 4; ++hdu) {
        // Here the HDUs count from 0. For the second one the fill starts at 5760 + 2880 + 10 =
        // 8650, just after the ten data bytes, and its 2870 characters end at 11520, where the
        // next HDU begins.
        file.seekp(hdu * HDU_BYTES + 2880 + 10);
        file << std::string(2870, 'x');
    }
}

// Counts HDUs from 1, as CFITSIO does: HDU 2 starts at byte 5760. The offsets hold only while each
// HDU keeps its size of two blocks.
std::string hduBytes(const std::string &path, int hdu) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(HDU_BYTES, '\0');
    in.seekg((hdu - 1) * HDU_BYTES);
    in.read(bytes.data(), HDU_BYTES);
    return bytes;
}

} // namespace

// An open for update by a name that chooses an HDU walks the headers
// before it without writing: after a card is written into the chosen HDU,
// every other HDU is byte for byte as it was.
TEST_F(FyrOpen, UpdateOfAChosenHduChangesNoOtherHdu) {
    // The second value is the HDU that the name chooses, counted from 1: "[3]" is HDU 4, and E2,
    // the second extension, is HDU 3.
    const std::pair<const char *, int> cases[] = {
        {"odd.fits[3]", 4}, {"odd.fits[E2]", 3}, {"odd.fits[1]", 2}};
    for (const auto &[name, written] : cases) {
        SCOPED_TRACE(name);
        // Written anew for each name, since the case before has changed a header.
        writeOddlyFilledFile("odd.fits");
        std::vector<std::string> before;
        for (int hdu = 1; hdu <= 4; ++hdu)
            before.push_back(hduBytes("odd.fits", hdu));
        int status = 0;
        int unit = openUnit(name, "UPDATE", &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        EXPECT_EQ(currentHdu(unit), written);
        int fstat = 0;
        // A header block holds 36 cards and these headers have at most seven before END, so one
        // more card doesn't lengthen the HDU or move those after it.
        fits_write_key_str(fileOf(unit), "ADDED", "yes", nullptr, &fstat);
        EXPECT_EQ(fstat, 0);
        fyr_close_(&unit, &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        for (int hdu = 1; hdu <= 4; ++hdu) {
            if (hdu == written) continue;
            // Compared inside EXPECT_TRUE, so that a failure names the HDU instead of printing
            // thousands of raw bytes.
            EXPECT_TRUE(hduBytes("odd.fits", hdu) == before[hdu - 1]) << "HDU " << hdu;
        }
        // Shows that the card did reach the file; if nothing had been written, the comparisons
        // above would pass without testing anything.
        EXPECT_FALSE(hduBytes("odd.fits", written) == before[written - 1]);
    }
}
