// fyrdiff: files that match and files that differ in a header card, a
// comment, an image element, a table cell of each kind or their number of
// HDUs, each with the lines it prints and its exit status; the keywords
// ignored, the tolerances, the count of differences shown, quiet runs, a
// file it cannot read and a wrong command line.
#include "support.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <fitsio.h>
#include <fyr_version.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tooltest::Lines;
using tooltest::Outcome;

// Runs the fyrdiff program on pairs of small FITS files and checks its exit status and the exact
// lines of its standard output and standard error. The fixture writes a.fits from a default
// Holding before each test. Most tests then write b.fits from a Holding with some fields changed,
// so the expected output follows from those fields. Files are named relatively because the
// fixture's temporary folder is the working directory, which is why that folder must exist before
// the first file is written.
Outcome fyrdiff(const std::string &arguments) {
    return tooltest::runTool(FYRDIFF_PROGRAM, arguments);
}

// Matches whole lines, not parts of them, so an expected line has to be given exactly as printed,
// including where the help text wraps.
bool contains(const Lines &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What a file of the fixture holds that a case changes.
struct Holding {
    // The defaults are what a.fits holds. Expected lines quote them as the a> side, so changing
    // one here means changing those lines too.
    std::string object = "M31";
    std::string date = "2026-12-21";
    std::string comment = "the target";
    float pixel = 2.5f; // element [2, 3] of the image
    double time = 3.0;  // row 2 of TIME
    std::string name = "ev2";
    char flag = 1;          // row 2 of FLAG
    int counts[2] = {4, 5}; // row 2 of COUNTS
    // Keep this between 1 and 5: writeFixture takes the elements from an array of five.
    int varying = 3;        // elements of row 2 of VAR
    bool extraHdu = false;
};

// A primary HDU (OBJECT, DATE), an image SCI of 4 x 3 floats (one a NaN)
// and a table EVENTS of 3 rows: TIME (D), NAME (8A), FLAG (L), COUNTS
// (2J, TNULL -1, an undefined element in row 3), VAR (PJ).
void writeFixture(const std::string &path, const Holding &holding) {
    fitsfile *file = nullptr;
    // CFITSIO calls do nothing once the status is nonzero, so the first failure carries through to
    // the single check at the end.
    int fstat = 0;
    // The leading "!" lets CFITSIO replace an existing file; without it, a loop that writes b.fits
    // again for each case would fail on its second pass.
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_write_key_str(file, "OBJECT", holding.object.c_str(), holding.comment.c_str(), &fstat);
    fits_write_key_str(file, "DATE", holding.date.c_str(), nullptr, &fstat);
    long axes[2] = {4, 3};
    fits_create_img(file, FLOAT_IMG, 2, axes, &fstat);
    fits_write_key_str(file, "EXTNAME", "SCI", nullptr, &fstat);
    std::vector<float> pixels(12, 1.0f);
    pixels[0] = std::nanf("");
    // FITS counts pixels from 1 with the first axis fastest, so [2, 3] in rows of 4 is (3 - 1) * 4
    // + (2 - 1) = index 9.
    pixels[2 * 4 + 1] = holding.pixel;
    fits_write_img(file, TFLOAT, 1, 12, pixels.data(), &fstat);
    char *ttype[] = {const_cast<char *>("TIME"), const_cast<char *>("NAME"),
                     const_cast<char *>("FLAG"), const_cast<char *>("COUNTS"),
                     const_cast<char *>("VAR")};
    char *tform[] = {const_cast<char *>("D"), const_cast<char *>("8A"), const_cast<char *>("L"),
                     const_cast<char *>("2J"), const_cast<char *>("PJ(5)")};
    fits_create_tbl(file, BINARY_TBL, 3, 5, ttype, tform, nullptr, "EVENTS", &fstat);
    // This makes a stored -1 in COUNTS mean undefined. The values are written as plain integers,
    // so -1 reaches the file unchanged.
    fits_write_key_lng(file, "TNULL4", -1, nullptr, &fstat);
    double times[3] = {1.5, holding.time, 4.5};
    fits_write_col_dbl(file, 1, 1, 1, 3, times, &fstat);
    std::string names[3] = {"ev1", holding.name, "ev3"};
    char *namePointers[3] = {names[0].data(), names[1].data(), names[2].data()};
    fits_write_col_str(file, 2, 1, 1, 3, namePointers, &fstat);
    char flags[3] = {0, holding.flag, 1};
    fits_write_col_log(file, 3, 1, 1, 3, flags, &fstat);
    // Six values from row 1, element 1 fill the three rows two at a time; the Holding's pair lands
    // in row 2.
    int counts[6] = {1, 2, holding.counts[0], holding.counts[1], -1, 6};
    fits_write_col_int(file, 4, 1, 1, 6, counts, &fstat);
    int varying[5] = {1, 2, 3, 4, 5};
    // Row 1 gets one element, row 3 three, and row 2 as many as the Holding says. By default that
    // is 1 + 3 + 3 = 7 four-byte integers, the PCOUNT of 28 that the "variable" case expects.
    for (int row = 1; row <= 3; ++row)
        fits_write_col_int(file, 5, row, 1, row == 2 ? holding.varying : row, varying, &fstat);
    if (holding.extraHdu) fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path + ": " + std::to_string(fstat));
}

// The folder is a member, so it is made before SetUp runs and removed after the test ends.
class FyrdiffTest : public ::testing::Test {
  protected:
    void SetUp() override { writeFixture("a.fits", Holding{}); }
    fyrtest::TempDir dir;
};

// Both files hold a NaN pixel and an undefined COUNTS element in the same places, so this also
// checks that undefined values match each other.
TEST_F(FyrdiffTest, MatchingFilesExitZero) {
    writeFixture("b.fits", Holding{});
    Outcome outcome = fyrdiff("a.fits b.fits");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, Lines{});
    EXPECT_EQ(outcome.out,
              (Lines{"fyrdiff: a: a.fits", "         b: b.fits", "No differences found."}));
}

// Each kind of difference: the line under its HDU, and exit status 1.
TEST_F(FyrdiffTest, EachDifferenceIsShownUnderItsHdu) {
    struct Case {
        const char *label;
        Holding holding;
        Lines lines; // after the two naming lines, before the last
    };
    Holding object;
    object.object = "M32";
    Holding comment;
    comment.comment = "another";
    Holding pixel;
    pixel.pixel = 2.75f;
    Holding time;
    time.time = 3.5;
    Holding name;
    name.name = "ev9";
    Holding flag;
    flag.flag = 0;
    Holding counts;
    // The value equals TNULL4, so the element becomes undefined. The row counts as different, but
    // there is no number to subtract, hence a largest difference of 0.
    counts.counts[1] = -1;
    Holding varying;
    // One more element changes the header as well as the data: the heap grows from 28 to 32 bytes
    // and the longest row from 3 to 4, so PCOUNT and TFORM5 differ too.
    varying.varying = 4;
    Holding extra;
    extra.extraHdu = true;
    for (const Case &c : {
             Case{
                 "value",
                 object,
                 {"HDU 1 (primary):", "  keyword OBJECT has different values: a> 'M31'  b> 'M32'"}},
             Case{"comment",
                  comment,
                  {"HDU 1 (primary):", "  keyword OBJECT has different comments: a> 'the "
                                       "target'  b> 'another'"}},
             Case{"pixel",
                  pixel,
                  {"HDU 2 (image SCI):", "  pixel [2, 3]: a> 2.5  b> 2.75",
                   "  1 of 12 pixels differ (largest difference 0.25)"}},
             Case{"real",
                  time,
                  {"HDU 3 (binary table EVENTS):", "  column TIME, row 2: a> 3  b> 3.5",
                   "  column TIME: 1 of 3 rows differ (largest difference 0.5)"}},
             Case{"string",
                  name,
                  {"HDU 3 (binary table EVENTS):", "  column NAME, row 2: a> 'ev2'  b> 'ev9'",
                   "  column NAME: 1 of 3 rows differ"}},
             Case{"logical",
                  flag,
                  {"HDU 3 (binary table EVENTS):", "  column FLAG, row 2: a> 1  b> 0",
                   "  column FLAG: 1 of 3 rows differ (largest difference 1)"}},
             Case{"undefined",
                  counts,
                  {"HDU 3 (binary table EVENTS):",
                   "  column COUNTS, row 2, element 2: a> 5  b> undefined",
                   "  column COUNTS: 1 of 3 rows differ (largest difference 0)"}},
             Case{"variable",
                  varying,
                  {"HDU 3 (binary table EVENTS):",
                   "  keyword PCOUNT has different values: a> 28  b> 32",
                   "  keyword TFORM5 has different values: a> 'PJ(3)'  b> 'PJ(4)'",
                   "  column 5 (VAR) has different formats: a> PJ(3)  b> PJ(4)",
                   "  column VAR, row 2 has different lengths: a> 3  b> 4",
                   "  column VAR: 1 of 3 rows differ"}},
             Case{"hdus", extra, {"numbers of HDUs differ: a> 3  b> 4"}},
         }) {
        SCOPED_TRACE(c.label);
        writeFixture("b.fits", c.holding);
        Outcome outcome = fyrdiff("a.fits b.fits");
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, Lines{});
        // Guards the range below, which drops two lines at the front and one at the back and would
        // be invalid on shorter output.
        ASSERT_GE(outcome.out.size(), 3u);
        EXPECT_EQ(Lines(outcome.out.begin() + 2, outcome.out.end() - 1), c.lines);
        EXPECT_EQ(outcome.out.back(), "The files differ.");
    }
}

// Keywords ignored, comments not compared and the tolerances make the
// differences they cover matches.
TEST_F(FyrdiffTest, IgnoredKeywordsCommentsAndTolerancesMatch) {
    Holding holding;
    holding.date = "2027-01-01";
    holding.comment = "another";
    // The difference is 3e-7, or 1e-7 of the value: within --rtol 1e-6 and --atol 1e-6, but
    // outside --rtol 1e-8.
    holding.time = 3.0000003;
    writeFixture("b.fits", holding);
    struct Case {
        const char *options;
        int exitCode;
    };
    // The files differ in DATE, in a comment and in TIME, so status 0 needs all three covered. The
    // second case lacks a tolerance and the last lacks -c, and one difference left over is enough
    // for status 1.
    for (const Case &c : {Case{"", 1}, Case{"-k date -c", 1}, Case{"-k 'DA*' -c --rtol 1e-6", 0},
                          Case{"-k DATE --ignore-comments --atol 1e-6", 0},
                          Case{"-k DATE -c --rtol 1e-8", 1}, Case{"-k DATE --rtol 1e-6", 1}}) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(fyrdiff(std::string(c.options) + " a.fits b.fits").exitCode, c.exitCode);
    }
}

// At most --shown differences of a kind are listed, then their count;
// --quiet prints nothing.
TEST_F(FyrdiffTest, ShownCapsTheListAndQuietPrintsNothing) {
    writeFixture("b.fits", Holding{});
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, "b.fits[SCI]", READWRITE, &fstat);
    // Every pixel now differs: the NaN, the 2.5 and the ten 1s. The largest difference is 9 - 1 =
    // 8, the NaN adding none, and with two shown, ten remain.
    std::vector<float> pixels(12, 9.0f);
    fits_write_img(file, TFLOAT, 1, 12, pixels.data(), &fstat);
    fits_close_file(file, &fstat);
    ASSERT_EQ(fstat, 0);
    Outcome outcome = fyrdiff("--shown 2 a.fits b.fits");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out,
              (Lines{"fyrdiff: a: a.fits", "         b: b.fits",
                     "HDU 2 (image SCI):", "  pixel [1, 1]: a> undefined  b> 9",
                     "  pixel [2, 1]: a> 1  b> 9", "  (10 more differences of the data not shown)",
                     "  12 of 12 pixels differ (largest difference 8)", "The files differ."}));
    // Quiet runs still report through the exit status, so both outcomes are checked.
    Outcome quiet = fyrdiff("-q a.fits b.fits");
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, Lines{});
    EXPECT_EQ(fyrdiff("--quiet a.fits a.fits").exitCode, 0);
}

// Expected as the last line of standard error after a wrong command line, and as the first line of
// the help on standard output.
const std::string USAGE = "usage: fyrdiff [-k KEY ...] [--ignore-comments] [--rtol R] [--atol A] "
                          "[--shown N] [--quiet] FILE_A FILE_B";

TEST_F(FyrdiffTest, AnUnreadableFileOrAWrongCommandLineExitsTwo) {
    Outcome missing = fyrdiff("a.fits nothing.fits");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, Lines{});
    ASSERT_FALSE(missing.err.empty());
    EXPECT_EQ(missing.err[0], "! FTOPEN: Error opening FITS file nothing.fits.   Error was:");
    EXPECT_EQ(fyrdiff(". a.fits").err, Lines{"fyrdiff: . is a directory."});

    // The files named here exist, so status 2 can only come from the arguments: too few or too
    // many files, a tolerance or count that is not a number, a negative tolerance, or an unknown
    // option.
    for (const char *arguments :
         {"", "a.fits", "a.fits a.fits a.fits", "--rtol x a.fits a.fits", "--atol -1 a.fits a.fits",
          "--shown many a.fits a.fits", "--wrong a.fits a.fits"}) {
        SCOPED_TRACE(arguments);
        Outcome outcome = fyrdiff(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, Lines{});
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.back(), USAGE);
    }
    Outcome help = fyrdiff("--help");
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out[0], USAGE);
    EXPECT_TRUE(contains(help.out, "Exit status: 0 the files match, 1 they differ, 2 a wrong "
                                   "command line or a"));
    EXPECT_EQ(fyrdiff("--version").out, Lines{std::string("fyrdiff (fyr) ") + FYR_VERSION_STRING});
}

} // namespace
