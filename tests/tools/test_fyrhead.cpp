// fyrhead: the listing of the named HDU or of all of them, CFITSIO's
// extended syntax and the default extension, the file as FILE or IN=FILE or
// asked for; a missing file and a wrong command line, each with its exit
// status and where its text goes. On a terminal: prompt_session.py.
#include "support.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <fitsio.h>
#include <fyr_version.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tooltest::Lines;
using tooltest::Outcome;

Outcome fyrhead(const std::string &arguments, const std::string &input = "/dev/null") {
    return tooltest::runTool(FYRHEAD_PROGRAM, arguments, input);
}

bool contains(const Lines &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A primary HDU and an image extension (EXTNAME SCI), each with an OBJECT
// card of its own, under `path`.
void writeTwoHdus(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_write_key_str(file, "OBJECT", "in the primary", nullptr, &fstat);
    long naxes[1] = {3};
    unsigned char pixels[3] = {1, 2, 3};
    fits_create_img(file, BYTE_IMG, 1, naxes, &fstat);
    fits_write_img(file, TBYTE, 1, 3, pixels, &fstat);
    fits_write_key_str(file, "OBJECT", "in the extension", nullptr, &fstat);
    fits_write_key_str(file, "EXTNAME", "SCI", nullptr, &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

const std::string PRIMARY_CARD = "OBJECT  = 'in the primary'";
const std::string EXTENSION_CARD = "OBJECT  = 'in the extension'";

class FyrheadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeTwoHdus("obs.fits");
        writeTwoHdus("plain.fit");
    }
    fyrtest::TempDir dir;
};

struct ListingCase {
    const char *arguments;
    Lines opening;     // the first five lines exactly
    bool showsPrimary; // the primary's card is listed
    bool showsExtension;
};

const ListingCase LISTING_CASES[] = {
    {"obs.fits",
     {"", ">> Displaying headers for FITS file obs.fits:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     false},
    {"plain",
     {"", ">> Displaying headers for FITS file plain.fit:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     false},
    {"'obs.fits[1]'",
     {"", ">> Displaying headers for FITS file obs.fits[1]:", "",
      ">> Header for image HDU 2 (the current HDU):", ""},
     false,
     true},
    {"--all obs.fits",
     {"", ">> Displaying headers for FITS file obs.fits:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     true},
    {"obs.fits --all",
     {"", ">> Displaying headers for FITS file obs.fits:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     true},
    {"IN=plain",
     {"", ">> Displaying headers for FITS file plain.fit:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     false},
    {"--all in=obs.fits",
     {"", ">> Displaying headers for FITS file obs.fits:", "",
      ">> Header for primary HDU 1 (the current HDU):", ""},
     true,
     true},
};

TEST_F(FyrheadTest, ListsTheNamedHduOrEveryHdu) {
    for (const ListingCase &test : LISTING_CASES) {
        SCOPED_TRACE(test.arguments);
        Outcome outcome = fyrhead(test.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.err.empty());
        ASSERT_GE(outcome.out.size(), test.opening.size());
        EXPECT_EQ(Lines(outcome.out.begin(), outcome.out.begin() + 5), test.opening);
        EXPECT_EQ(contains(outcome.out, PRIMARY_CARD), test.showsPrimary);
        EXPECT_EQ(contains(outcome.out, EXTENSION_CARD), test.showsExtension);
        bool all = std::string(test.arguments).find("--all") != std::string::npos;
        EXPECT_EQ(contains(outcome.out, ">> Header for image HDU 2:"), all);
        EXPECT_FALSE(contains(outcome.out, "END"));
    }
}

const std::string NO_ANSWER = "! No value for parameter IN: standard input is not a terminal, so "
                              "no one can answer its prompt (give IN=value on the command line).";

// A file named on the command line is never asked for again: a piped
// standard input (a shell loop's list of files) stays unread.
TEST_F(FyrheadTest, MissingFileExitsOneWithTheReportsOnStandardError) {
    std::ofstream("loop.txt") << "obs.fits\n";
    for (const char *arguments : {"missing.fits", "IN=missing.fits"}) {
        SCOPED_TRACE(arguments);
        Outcome outcome = fyrhead(arguments, "loop.txt");
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.out.empty());
        EXPECT_EQ(
            outcome.err,
            (Lines{"! FTOPEN: Error opening FITS file missing.fits.   Error was:",
                   "! failed to find or open the following file: (ffopen)", "! missing.fits"}));
    }
}

// Several files, each under its own line; one that fails is reported, the
// others listed, and the exit status is 1.
TEST_F(FyrheadTest, ListsEveryFileNamedAndFailsWhenAnyFails) {
    Outcome both = fyrhead("obs.fits plain");
    EXPECT_EQ(both.exitCode, 0);
    EXPECT_TRUE(contains(both.out, ">> Displaying headers for FITS file obs.fits:"));
    EXPECT_TRUE(contains(both.out, ">> Displaying headers for FITS file plain.fit:"));
    EXPECT_EQ(std::count(both.out.begin(), both.out.end(), PRIMARY_CARD), 2);

    Outcome one = fyrhead("missing.fits obs.fits . /dev/null");
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_TRUE(contains(one.out, ">> Displaying headers for FITS file obs.fits:"));
    EXPECT_EQ(one.err.front(), "! FTOPEN: Error opening FITS file missing.fits.   Error was:");
    // Not the completed names "..fit" and "/dev/null.fit".
    EXPECT_TRUE(contains(one.err, "fyrhead: . is a directory."));
    EXPECT_TRUE(contains(one.err, "fyrhead: /dev/null is not a regular file."));

    // A folder beside the file that its name completes to is no matter.
    ASSERT_EQ(mkdir("plain", 0700), 0);
    Outcome completed = fyrhead("plain");
    EXPECT_EQ(completed.exitCode, 0);
    EXPECT_TRUE(contains(completed.out, ">> Displaying headers for FITS file plain.fit:"));
}

// The later IN word wins, as the parameter service takes it.
TEST_F(FyrheadTest, TheLaterInWordWins) {
    Outcome outcome = fyrhead("IN=missing.fits in=obs.fits");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.err.empty());
    ASSERT_GE(outcome.out.size(), 2u);
    EXPECT_EQ(outcome.out[1], ">> Displaying headers for FITS file obs.fits:");
}

// A listing that does not reach standard output is a failure.
TEST_F(FyrheadTest, AFailedWriteOfStandardOutputExitsOne) {
    struct Case {
        const char *output;
        const char *message;
    };
    for (const Case &c :
         {Case{">/dev/full", "fyrhead: cannot write standard output: No space left on device."},
          Case{">&-", "fyrhead: standard output is closed."}}) {
        SCOPED_TRACE(c.output);
        for (const char *arguments : {"obs.fits", "--format csv obs.fits"}) {
            Outcome outcome = tooltest::runTool(FYRHEAD_PROGRAM, arguments, "/dev/null", c.output);
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_EQ(outcome.err, Lines{c.message});
        }
    }
}

// Without a file on the command line fyrhead would ask for IN; a terminal
// only is asked (prompt_session.py), and lines of another standard input
// are never taken as the answer.
TEST_F(FyrheadTest, WithoutATerminalItAsksNothingAndReadsNothing) {
    std::ofstream("answers.txt") << "obs.fits\n";
    for (const char *input : {"/dev/null", "answers.txt"}) {
        SCOPED_TRACE(input);
        Outcome unanswered = fyrhead("--all", input);
        EXPECT_EQ(unanswered.exitCode, 1);
        EXPECT_TRUE(unanswered.out.empty());
        EXPECT_EQ(unanswered.err, Lines{NO_ANSWER});
    }
}

// A shell loop over a list whose first file is missing: that fyrhead fails
// alone, and the loop's next line is the next file, not its answer.
TEST_F(FyrheadTest, AShellLoopKeepsItsNextFileAfterAMissingOne) {
    std::ofstream("list.txt") << "missing.fits\nobs.fits\n";
    int exitCode = -1;
    EXPECT_EQ(fyrtest::run(std::string("(while read f; do echo \"== $f\"; '") + FYRHEAD_PROGRAM +
                               "' \"$f\"; echo \"exit $?\"; done <list.txt >out.txt 2>err.txt)",
                           &exitCode),
              "");
    Lines out = tooltest::linesOf("out.txt");
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 4),
              (Lines{"== missing.fits", "exit 1", "== obs.fits", ""}));
    EXPECT_TRUE(contains(out, ">> Displaying headers for FITS file obs.fits:"));
    EXPECT_EQ(out.back(), "exit 0");
    Lines err = tooltest::linesOf("err.txt");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0], "! FTOPEN: Error opening FITS file missing.fits.   Error was:");
    EXPECT_FALSE(contains(err, NO_ANSWER));
}

// A primary HDU followed by an extension of `cards` that cannot be read.
void writeDamagedSecondHdu(const std::string &path, const std::vector<std::string> &cards) {
    std::remove(path.c_str());
    fyrtest::appendRawHdu(path, {"SIMPLE  =                    T", "BITPIX  =                    8",
                                 "NAXIS   =                    0", "EXTEND  =                    T",
                                 "OBJECT  = 'in the primary'"});
    fyrtest::appendRawHdu(path, cards);
}

// CFITSIO's count of HDUs stops before the damaged one; fyrhead lists what
// it can, fyrShowHeader reports the damaged HDU and fyrhead fails, each
// report on a line of its own behind "! " although CFITSIO's messages quote
// the damaged bytes: a bad value with a newline and a terminal escape, and
// a column name CFITSIO could not hold (refused before CFITSIO reads it).
TEST_F(FyrheadTest, DamageBeyondTheListedHdusExitsOne) {
    const std::string overrun = "TTYPE1  = " + std::string(70, 'N');
    struct Damage {
        std::vector<std::string> cards;
        std::string message;
    };
    for (const Damage &damage : std::vector<Damage>{
             {{"XTENSION= 'IMAGE   '", "BITPIX  = 'eight\n\x1b[31mred'",
               "NAXIS   =                    0"},
              "! Value of BITPIX keyword is not an integer: 'eight\\x0A\\x1B[31mred'"},
             {{"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
               "NAXIS   =                    2", "NAXIS1  =                    0",
               "NAXIS2  =                    0", "PCOUNT  =                    0",
               "GCOUNT  =                    1", "TFIELDS =                    1", overrun,
               "TFORM1  = 'J'"},
              "! Column name not quoted and too long to read, card 9 of HDU 2:"}}) {
        SCOPED_TRACE(damage.message);
        writeDamagedSecondHdu("damaged.fits", damage.cards);
        Outcome outcome = fyrhead("--all damaged.fits");
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(contains(outcome.out, PRIMARY_CARD));
        ASSERT_GE(outcome.err.size(), 2u);
        EXPECT_EQ(outcome.err[0], "! Failed to display HDU headers.   Error was:");
        EXPECT_TRUE(contains(outcome.err, damage.message)) << ::testing::PrintToString(outcome.err);
        for (const std::string &line : outcome.err)
            EXPECT_TRUE(line.starts_with("! ")) << line;

        // Only the HDU asked for is listed without --all, and it is sound.
        outcome = fyrhead("damaged.fits");
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.err.empty());
    }
}

const std::string USAGE = "usage: fyrhead [--all | -e HDU ...] [-k KEY ... | --summary] "
                          "[--image-header] [--format FORMAT] [FILE ... | IN=FILE]";

TEST_F(FyrheadTest, WrongCommandLineExitsTwoWithTheUsage) {
    for (const char *arguments :
         {"IN=obs.fits plain.fit", "--bogus obs.fits", "obs.fits -x", "OUT=obs.fits", "a=b.fits",
          "--all -e 2 obs.fits", "-e 0 obs.fits", "-e ,2 obs.fits", "-e SCI,x obs.fits",
          "--format xml obs.fits", "--summary -k NAXIS obs.fits"}) {
        SCOPED_TRACE(std::string("arguments: ") + arguments);
        Outcome outcome = fyrhead(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.out.empty());
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.back(), USAGE);
    }
}

TEST_F(FyrheadTest, HelpAndVersionGoToStandardOutputAndExitZero) {
    Outcome help = fyrhead("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.empty());
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out[0], USAGE);
    for (const char *line :
         {"  -a, --all              list the headers of every HDU of the file",
          "  fyrhead -e EVENTS obs.fits          the header of the HDU named EVENTS",
          "  fyrhead --all --format csv obs.fits > cards.csv"})
        EXPECT_TRUE(contains(help.out, line)) << line;

    Outcome version = fyrhead("--version obs.fits");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, (Lines{std::string("fyrhead (fyr) ") + FYR_VERSION_STRING}));
}

// -e chooses HDUs by number (1 is the primary) or EXTNAME, in the order
// given, each listed by the library as the current HDU.
TEST_F(FyrheadTest, HduChoosesTheHdusListed) {
    struct Case {
        const char *arguments;
        Lines headings;
    };
    const std::string primary = ">> Header for primary HDU 1 (the current HDU):";
    const std::string image = ">> Header for image HDU 2 (the current HDU):";
    for (const Case &c : {Case{"-e 2 obs.fits", {image}}, Case{"--hdu SCI obs.fits", {image}},
                          Case{"-e SCI,0 -e 1 obs.fits", {image, primary}}}) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = fyrhead(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        Lines headings;
        for (const std::string &line : outcome.out)
            if (line.starts_with(">> Header")) headings.push_back(line);
        EXPECT_EQ(headings, c.headings);
    }
    // The first HDU that is not there ends the file's listing.
    Outcome missing = fyrhead("-e 3 -e 1 obs.fits -e EVENTS plain");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(contains(missing.out, PRIMARY_CARD));
    EXPECT_EQ(missing.err, (Lines{"! obs.fits has no HDU 3.", "! plain.fit has no HDU 3."}));
}

// -k keeps the cards of the keywords given (CFITSIO's wildcards, any case)
// under a line for each HDU.
TEST_F(FyrheadTest, KeywordChoosesTheCardsListed) {
    Outcome outcome = fyrhead("--all -k object -k 'NAX*' obs.fits plain");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(
        outcome.out,
        (Lines{"# HDU 1 in obs.fits:", "NAXIS   =                    0 / number of data axes",
               PRIMARY_CARD, "",
               "# HDU 2 in obs.fits:", "NAXIS   =                    1 / number of data axes",
               "NAXIS1  =                    3 / length of data axis 1", EXTENSION_CARD, "",
               "# HDU 1 in plain.fit:", "NAXIS   =                    0 / number of data axes",
               PRIMARY_CARD, "",
               "# HDU 2 in plain.fit:", "NAXIS   =                    1 / number of data axes",
               "NAXIS1  =                    3 / length of data axis 1", EXTENSION_CARD, ""}));
}

// CSV and JSON, read back by Python's own modules: a record a card, every
// card of the HDUs listed, across files.
TEST_F(FyrheadTest, CsvAndJsonHoldARecordACard) {
    Outcome csv = fyrhead("--format csv -e 2 obs.fits -k OBJECT plain");
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(tooltest::parsedOutput("csv"),
              (Lines{"file|hdu|keyword|value|comment", "obs.fits|2|OBJECT|in the extension|",
                     "plain.fit|2|OBJECT|in the extension|"}));

    Outcome json = fyrhead("--format json --all obs.fits missing.fits");
    EXPECT_EQ(json.exitCode, 1);
    Lines records = tooltest::parsedOutput("json");
    ASSERT_EQ(records.size(), 15u) << ::testing::PrintToString(records);
    EXPECT_EQ(records[0], R"({"comment": "file does conform to FITS standard", "file": )"
                          R"("obs.fits", "hdu": 1, "keyword": "SIMPLE", "value": true})");
    EXPECT_TRUE(contains(records, R"({"comment": "", "file": "obs.fits", "hdu": 2, )"
                                  R"("keyword": "OBJECT", "value": "in the extension"})"));

    Outcome none = fyrhead("--format json -k NOTHERE obs.fits");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(tooltest::parsedOutput("json"), Lines{});
}

// A card holding control characters (a damaged or hand-made file) keeps
// CSV and JSON valid, with its bytes as they are: a CSV field quoted
// across the line feed, JSON escapes.
TEST_F(FyrheadTest, ControlCharactersInCardsKeepCsvAndJsonValid) {
    fyrtest::appendRawHdu("raw.fits",
                          {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    0", "OBJECT  = 'a\x1b[2Jb\nc' / x,y",
                           "PATH    = 'C:\\data\\' / back\\slash"});
    fyrhead("--format csv -k OBJECT raw.fits");
    EXPECT_EQ(tooltest::parsedOutput("csv"),
              (Lines{"file|hdu|keyword|value|comment", "raw.fits|1|OBJECT|a\x1b[2Jb", "c|x,y"}));
    fyrhead("--format json -k OBJECT raw.fits");
    EXPECT_EQ(tooltest::parsedOutput("json"),
              (Lines{R"({"comment": "x,y", "file": "raw.fits", "hdu": 1, "keyword": "OBJECT", )"
                     R"("value": "a\u001b[2Jb\nc"})"}));
    // A backslash, escaped in JSON: the texts decoded are the card's (shown
    // again by Python's json.dumps, which escapes it too).
    fyrhead("--format json -k PATH raw.fits");
    EXPECT_EQ(tooltest::parsedOutput("json"),
              (Lines{R"({"comment": "back\\slash", "file": "raw.fits", "hdu": 1, "keyword": )"
                     R"("PATH", "value": "C:\\data\\"})"}));
}

// ---- the summary and tile-compressed images ----

// hdus.fits: a primary HDU, an image SCI of EXTVER 2, a tile-compressed
// image COMP of 16-bit integers and a table EVENTS.
void writeSummaryCases(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    long axes[2] = {30, 20};
    fits_create_img(file, FLOAT_IMG, 2, axes, &fstat);
    fits_write_key_str(file, "EXTNAME", "SCI", nullptr, &fstat);
    fits_write_key_lng(file, "EXTVER", 2, nullptr, &fstat);
    std::vector<short> pixels(600, 7);
    fits_set_compression_type(file, RICE_1, &fstat);
    fits_create_img(file, SHORT_IMG, 2, axes, &fstat);
    fits_write_img(file, TSHORT, 1, 600, pixels.data(), &fstat);
    fits_write_key_str(file, "EXTNAME", "COMP", nullptr, &fstat);
    fits_set_compression_type(file, NOCOMPRESS, &fstat);
    char *ttype[] = {const_cast<char *>("TIME"), const_cast<char *>("NAME")};
    char *tform[] = {const_cast<char *>("D"), const_cast<char *>("8A")};
    fits_create_tbl(file, BINARY_TBL, 12, 2, ttype, tform, nullptr, "EVENTS", &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// A line an HDU of every file named, in each form; a file that cannot be
// read is reported after the others are listed.
TEST_F(FyrheadTest, SummaryListsALineAnHdu) {
    writeSummaryCases("hdus.fits");
    Outcome text = fyrhead("--summary hdus.fits obs.fits");
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out,
              (Lines{"hdus.fits:",
                     "  HDU  EXTNAME  EXTVER  type              dimensions           format",
                     "  1                     primary                                BITPIX 8",
                     "  2    SCI      2       image             30 x 20              BITPIX -32",
                     "  3    COMP             compressed image  30 x 20              BITPIX 16",
                     "  4    EVENTS           binary table      12 rows x 2 columns  D 8A", "",
                     "obs.fits:", "  HDU  EXTNAME  EXTVER  type     dimensions  format",
                     "  1                     primary              BITPIX 8",
                     "  2    SCI              image    3           BITPIX 8", ""}));

    Outcome csv = fyrhead("-s --format csv hdus.fits missing.fits -e 2 plain");
    EXPECT_EQ(csv.exitCode, 1);
    EXPECT_FALSE(csv.err.empty());
    EXPECT_EQ(tooltest::parsedOutput("csv"),
              (Lines{"file|hdu|extname|extver|type|dimensions|format",
                     "hdus.fits|2|SCI|2|image|30x20|-32", "plain.fit|2|SCI||image|3|8"}));

    fyrhead("-s -f json -e EVENTS -e 1 hdus.fits");
    EXPECT_EQ(tooltest::parsedOutput("json"),
              (Lines{R"({"bitpix": null, "dimensions": [12, 2], "extname": "EVENTS", )"
                     R"("extver": null, "file": "hdus.fits", "formats": ["D", "8A"], "hdu": 4, )"
                     R"("type": "binary table"})",
                     R"({"bitpix": 8, "dimensions": [], "extname": null, "extver": null, )"
                     R"("file": "hdus.fits", "formats": null, "hdu": 1, "type": "primary"})"}));
}

// A tile-compressed image is said to be one; --image-header lists the
// image header CFITSIO presents in place of the table's cards; fyrtab
// names it too.
TEST_F(FyrheadTest, ATileCompressedImageIsSaidToBeOne) {
    writeSummaryCases("hdus.fits");
    Outcome shown = fyrhead("-e COMP hdus.fits");
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(
        contains(shown.out, "ZBITPIX =                   16 / data type of original image"));
    EXPECT_EQ(shown.out.back(), "(HDU 3 is a tile-compressed image stored as a binary table; "
                                "--image-header lists its image header.)");

    Outcome image = fyrhead("--image-header -e 3 -k 'ZBITPIX' -k BITPIX -k TTYPE1 hdus.fits");
    EXPECT_EQ(image.exitCode, 0);
    EXPECT_EQ(image.out,
              (Lines{"# HDU 3 in hdus.fits (a tile-compressed image stored as a "
                     "binary table), its image header:",
                     "BITPIX  =                   16 / number of bits per data pixel", ""}));
    fyrhead("-i -f csv -k NAXIS2 --all hdus.fits");
    EXPECT_EQ(
        tooltest::parsedOutput("csv"),
        (Lines{"file|hdu|keyword|value|comment", "hdus.fits|2|NAXIS2|20|length of data axis 2",
               "hdus.fits|3|NAXIS2|20|length of data axis 2",
               "hdus.fits|4|NAXIS2|12|number of rows in table"}));

    Outcome table = tooltest::runTool(FYRTAB_PROGRAM, "'hdus.fits[2]'");
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_EQ(table.err, Lines{"fyrtab: HDU 3 of hdus.fits[2] is a tile-compressed image (stored "
                               "as a binary table), not a table."});
}

} // namespace
