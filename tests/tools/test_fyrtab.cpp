// fyrtab: the listing of a table's columns and first rows, --rows, a
// missing extension, a missing file and a wrong command line, each with its
// exit status and where its text goes.
#include "support.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <fitsio.h>
#include <fyr_version.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tooltest::Lines;
using tooltest::Outcome;

Outcome fyrtab(const std::string &arguments) {
    return tooltest::runTool(FYRTAB_PROGRAM, arguments);
}

// obs.fits: a table "EVENTS" (EXTVER 2) of 12 rows: TIME (D, in s, the
// first undefined), NAME (8A) and POS (2E).
void writeEvents(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    char *ttype[] = {const_cast<char *>("TIME"), const_cast<char *>("NAME"),
                     const_cast<char *>("POS")};
    char *tform[] = {const_cast<char *>("D"), const_cast<char *>("8A"), const_cast<char *>("2E")};
    char *tunit[] = {const_cast<char *>("s"), const_cast<char *>(""), const_cast<char *>("")};
    fits_create_tbl(file, BINARY_TBL, 12, 3, ttype, tform, tunit, "EVENTS", &fstat);
    fits_write_key_lng(file, "EXTVER", 2, nullptr, &fstat);
    for (int row = 1; row <= 12; ++row) {
        double time = row == 1 ? 0.0 / 0.0 : row * 1.5;
        std::string name = "ev" + std::to_string(row);
        char *names[] = {name.data()};
        float pos[2] = {static_cast<float>(row), -static_cast<float>(row)};
        fits_write_col_dbl(file, 1, row, 1, 1, &time, &fstat);
        fits_write_col_str(file, 2, row, 1, 1, names, &fstat);
        fits_write_col_flt(file, 3, row, 1, 2, pos, &fstat);
    }
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

class FyrtabTest : public ::testing::Test {
  protected:
    void SetUp() override { writeEvents("obs.fits"); }
    fyrtest::TempDir dir;
};

TEST_F(FyrtabTest, ListsTheColumnsThenTheFirstRows) {
    Outcome outcome = fyrtab("obs.fits EVENTS 2");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, Lines{});
    ASSERT_EQ(outcome.out.size(), 19u);
    EXPECT_EQ(Lines(outcome.out.begin(), outcome.out.begin() + 8),
              (Lines{"EVENTS (version 2): 3 columns, 12 rows", "", "column  type    cell     unit",
                     "TIME    double  1        s", "NAME    string  8 chars", "POS     float   2",
                     "", "row  TIME   NAME  POS"}));
    EXPECT_EQ(outcome.out[8], "1    undef  ev1   [1 -1]");
    EXPECT_EQ(outcome.out[17], "10   15     ev10  [10 -10]");
    EXPECT_EQ(outcome.out[18], "(10 of 12 rows shown)");
}

TEST_F(FyrtabTest, RowsChoosesHowManyRowsAreListed) {
    struct Case {
        const char *arguments;
        std::size_t lines;
    };
    for (const Case &c :
         {Case{"--rows all obs.fits EVENTS 2", 20}, Case{"-n 2 obs.fits EVENTS 2", 11},
          Case{"--rows=0 obs.fits EVENTS 2", 9}}) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = fyrtab(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out.size(), c.lines);
    }
}

TEST_F(FyrtabTest, AMissingExtensionOrFileExitsOne) {
    Outcome missing = fyrtab("obs.fits EVENTS");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, Lines{});
    EXPECT_EQ(missing.err,
              Lines{"fyrtab: obs.fits has no binary-table extension EVENTS of version 1."});

    Outcome unreadable = fyrtab("nothing.fits EVENTS 2");
    EXPECT_EQ(unreadable.exitCode, 1);
    ASSERT_GE(unreadable.err.size(), 2u);
    EXPECT_EQ(unreadable.err[0], "! FTOPEN: Error opening FITS file nothing.fits.   Error was:");
}

const std::string USAGE =
    "usage: fyrtab [--rows N|all] [--format text|csv|json] FILE [EXTNAME [EXTVER]]";

TEST_F(FyrtabTest, WrongCommandLineExitsTwoWithTheUsage) {
    for (const char *arguments :
         {"", "obs.fits EVENTS 2 3", "--format xml obs.fits EVENTS", "--rows x obs.fits EVENTS",
          "obs.fits EVENTS two", "--wrong obs.fits EVENTS"}) {
        SCOPED_TRACE(arguments);
        Outcome outcome = fyrtab(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, Lines{});
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.back(), USAGE);
    }
    Outcome help = fyrtab("--help");
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out[0], USAGE);
    Outcome version = fyrtab("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, Lines{std::string("fyrtab (fyr) ") + FYR_VERSION_STRING});
}

} // namespace
