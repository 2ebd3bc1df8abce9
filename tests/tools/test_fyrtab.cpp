// fyrtab: the listing of a table's columns and first rows, --rows, a
// missing extension, a missing file and a wrong command line, each with its
// exit status and where its text goes; the table named by its HDU, columns
// of types a table does not hold, variable-length cells, strings that are
// not one word, CSV and JSON, and the values of the blocks of rows it reads
// against the library's whole-table read; its memory, bounded whatever the
// rows.
#include "support.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include "row_block.h"
#include "table_cells.h"

#include <fitsio.h>
#include <fyr.h>
#include <fyr_version.h>
#include <fyrenv/kel.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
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

const std::string USAGE = "usage: fyrtab [-c COLUMNS] [--rows N|all|A:B | --tail N] "
                          "[--format text|csv|json] FILE [EXTNAME [EXTVER]]";

TEST_F(FyrtabTest, WrongCommandLineExitsTwoWithTheUsage) {
    for (const char *arguments :
         {"", "obs.fits EVENTS 2 3", "--format xml obs.fits EVENTS", "--rows x obs.fits EVENTS",
          "--rows 0:3 obs.fits EVENTS", "--rows 5:4 obs.fits EVENTS", "--rows 1:x obs.fits",
          "--tail -1 obs.fits", "-c A,,B obs.fits", "-c '' obs.fits", "obs.fits EVENTS two",
          "--wrong obs.fits EVENTS"}) {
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

// ---- values: the block reader against the library's whole-table read ----

// Writes column `icol` of `nrows` rows from `values` of CFITSIO type `type`.
template <typename T>
void writeColumn(fitsfile *file, int type, int icol, const std::vector<T> &values, int *fstat) {
    fits_write_col(file, type, icol, 1, 1, static_cast<LONGLONG>(values.size()),
                   const_cast<T *>(values.data()), fstat);
}

// cases.fits: a table "CASES" of 7 rows holding a column of every kind the
// library reads: each type, vector and TDIM cells, strings of each form
// with NUL bytes, blanks and control characters, scaling of each kind and
// nulls, NaN, infinities, -0.0 and subnormals; 64-bit integers signed and
// unsigned, logicals with undefined ones, bits that pad no whole byte,
// complex pairs. Written as raw stored values (scaling off), so the file
// holds exactly these bytes.
void writeCases(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    std::vector<std::string> names = {
        "J",    "I",    "B",     "E",     "D",     "S20", "S1", "S3X20", "V3E", "T6I", "JSCAL",
        "IUNS", "BSGN", "EDATE", "SNULL", "DSCAL", "K",   "L2", "X11",   "C",   "M2",  "KUNS"};
    std::vector<std::string> forms = {"J",  "I",  "B",   "E", "D",  "20A", "A",  "60A20",
                                      "3E", "6I", "J",   "I", "B",  "E",   "4A", "D",
                                      "K",  "2L", "11X", "C", "2M", "K"};
    std::vector<char *> ttype, tform;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ttype.push_back(names[i].data());
        tform.push_back(forms[i].data());
    }
    fits_create_tbl(file, BINARY_TBL, 7, static_cast<int>(names.size()), ttype.data(), tform.data(),
                    nullptr, "CASES", &fstat);
    fits_write_key_str(file, "TDIM10", "(2,3)", nullptr, &fstat);
    fits_write_key_dbl(file, "TSCAL11", 0.5, 15, nullptr, &fstat);
    fits_write_key_dbl(file, "TZERO11", 10, 15, nullptr, &fstat);
    fits_write_key_lng(file, "TNULL11", -999, nullptr, &fstat);
    fits_write_key_lng(file, "TZERO12", 32768, nullptr, &fstat);
    fits_write_key_lng(file, "TNULL12", -32768, nullptr, &fstat);
    fits_write_key_lng(file, "TZERO13", -128, nullptr, &fstat);
    fits_write_key_dbl(file, "TZERO14", 2450868.5, 15, nullptr, &fstat);
    fits_write_key_str(file, "TNULL15", "NULL", nullptr, &fstat);
    fits_write_key_dbl(file, "TSCAL16", 2, 15, nullptr, &fstat);
    fits_write_key_str(file, "TUNIT4", "Jy", nullptr, &fstat);
    unsigned long long unsignedZero = 1ULL << 63;
    fits_write_key(file, TULONGLONG, "TZERO22", &unsignedZero, nullptr, &fstat);
    fits_set_hdustruc(file, &fstat);
    for (int icol = 1; icol <= static_cast<int>(names.size()); ++icol)
        fits_set_tscale(file, icol, 1, 0, &fstat);
    for (int icol : {11, 12, 13})
        fits_set_btblnull(file, icol, 0, &fstat);

    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const float inff = std::numeric_limits<float>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    writeColumn<int>(file, TINT, 1, {0, 1, -1, INT_MAX, INT_MIN, 42, -999}, &fstat);
    writeColumn<short>(file, TSHORT, 2, {0, 1, -1, 32767, -32768, 7, -7}, &fstat);
    writeColumn<unsigned char>(file, TBYTE, 3, {0, 1, 127, 128, 255, 9, 200}, &fstat);
    writeColumn<float>(file, TFLOAT, 4, {1.5f, -0.0f, 1e-40f, nanf, inff, -inff, 3e38f}, &fstat);
    writeColumn<double>(file, TDOUBLE, 5, {0.1, -0.0, 4.9e-324, nan, 1e308, -2.5, 1.0 / 3}, &fstat);
    std::vector<std::string> texts = {"plain", "", "a b", "  lead", "e\x1b[31mx", "NULL", "q\"'"};
    std::vector<char *> strings;
    for (std::string &text : texts)
        strings.push_back(text.data());
    fits_write_col_str(file, 6, 1, 1, 7, strings.data(), &fstat);
    std::vector<unsigned char> raw(7 * 20, ' ');
    raw[2 * 20 + 3] = '\0'; // a NUL inside the third string
    fits_write_col_byt(file, 6, 3, 1, 20, raw.data() + 40, &fstat);
    fits_write_col_str(file, 7, 1, 1, 7, strings.data(), &fstat);
    std::vector<unsigned char> threes(7 * 60);
    for (std::size_t i = 0; i < threes.size(); ++i)
        threes[i] = static_cast<unsigned char>(i % 61 == 0 ? '\0' : 'a' + i % 26);
    fits_write_col_byt(file, 8, 1, 1, 7 * 60, threes.data(), &fstat);
    std::vector<float> vectors(21);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        vectors[i] = i % 5 == 0 ? nanf : static_cast<float>(i) / 4;
    writeColumn(file, TFLOAT, 9, vectors, &fstat);
    std::vector<short> cells(42);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<short>(i * 100 - 2000);
    writeColumn(file, TSHORT, 10, cells, &fstat);
    writeColumn<int>(file, TINT, 11, {0, 1, -999, -1, INT_MAX, INT_MIN, 3}, &fstat);
    writeColumn<short>(file, TSHORT, 12, {0, -32768, 1, 32767, -1, 5, -5}, &fstat);
    writeColumn<unsigned char>(file, TBYTE, 13, {0, 128, 255, 1, 127, 129, 64}, &fstat);
    writeColumn<float>(file, TFLOAT, 14, {0.1498f, -0.5f, nanf, 0, 1e-3f, 2.0f, -inff}, &fstat);
    std::vector<std::string> shorts = {"NULL", "ok", "", "NUL", "null", "NULL", "x"};
    std::vector<char *> four;
    for (std::string &text : shorts)
        four.push_back(text.data());
    fits_write_col_str(file, 15, 1, 1, 7, four.data(), &fstat);
    writeColumn<double>(file, TDOUBLE, 16, {1, -0.0, nan, 1e300, 4.9e-324, 2, 3}, &fstat);
    writeColumn<long long>(file, TLONGLONG, 17, {0, 1, -1, LLONG_MAX, LLONG_MIN, 1LL << 40, -3},
                           &fstat);
    writeColumn<char>(file, TLOGICAL, 18, {1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1}, &fstat);
    for (int elem : {2, 5, 14}) // undefined: a 0 byte
        fits_write_col_null(file, 18, (elem - 1) / 2 + 1, (elem - 1) % 2 + 1, 1, &fstat);
    for (int row = 1; row <= 7; ++row) {
        std::vector<char> bits(11);
        for (std::size_t bit = 0; bit < bits.size(); ++bit)
            bits[bit] = static_cast<char>((row * 37 >> bit) & 1);
        fits_write_col_bit(file, 19, row, 1, 11, bits.data(), &fstat);
    }
    writeColumn<float>(
        file, TFLOAT, 20,
        {1.5f, -0.0f, nanf, inff, 1e-40f, -2.0f, 0, 1, -inff, 3e38f, 0.25f, nanf, 7, -7}, &fstat);
    std::vector<double> pairs(28);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = i % 9 == 4 ? nan : (i % 2 == 0 ? 1.0 / (static_cast<double>(i) + 3) : -0.0);
    writeColumn(file, TDOUBLE, 21, pairs, &fstat);
    writeColumn<long long>(file, TLONGLONG, 22, {0, -1, LLONG_MIN, LLONG_MAX, 1, 42, -42}, &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path + ": " + std::to_string(fstat));
}

// A column's facts and data, for comparisons and messages.
std::string facts(const tools::Column &column) {
    return column.name + " type " + std::to_string(column.type) + " length " +
           std::to_string(column.length) + " lenc " + std::to_string(column.lenc) + " unit " +
           column.unit;
}

// The columns of the whole table, read by fyrBt2ft as applications read it.
std::vector<tools::Column> wholeTable(fitsfile *file, int *status) {
    KelFitsTable *table = nullptr;
    fyrBt2ft(file, "CASES", 0, 1, &table, status);
    int id = kelP2I(table, status);
    std::vector<tools::Column> columns = tools::heldColumns(id, status);
    kelAnnul(id, status);
    return columns;
}

// The same columns, read by blocks of `perBlock` rows and joined.
std::vector<tools::Column> byBlocks(fitsfile *file, long long perBlock, int *status) {
    int fstat = 0;
    fyrMoveToNamedHdu(file, BINARY_TBL, "CASES", 0, &fstat);
    LONGLONG nrow = 0;
    fits_get_num_rowsll(file, &nrow, &fstat);
    EXPECT_EQ(fstat, 0);
    int ncols = 0;
    fits_get_num_cols(file, &ncols, &fstat);
    std::vector<int> every(static_cast<std::size_t>(ncols));
    for (int icol = 1; icol <= ncols; ++icol)
        every[static_cast<std::size_t>(icol - 1)] = icol;
    tools::BlockColumns columns = tools::blockColumns(file, every);
    std::vector<tools::Column> joined;
    for (long long first = 1; first <= std::max<LONGLONG>(nrow, 1); first += perBlock) {
        long long count = std::min<long long>(perBlock, nrow - first + 1);
        std::vector<tools::Column> block =
            tools::readBlock(file, columns, first, std::max(count, 0LL), status);
        if (joined.empty()) {
            joined = block;
            continue;
        }
        for (std::size_t i = 0; i < block.size() && i < joined.size(); ++i)
            joined[i].data.insert(joined[i].data.end(), block[i].data.begin(), block[i].data.end());
    }
    return joined;
}

// fyrtab shows what fyrBt2ft reads: the columns of blocks of any size,
// joined, are those of the whole table, byte for byte (every -0.0, NaN
// made null and string pad), on a disk file, a gzip file and a row filter.
TEST_F(FyrtabTest, BlocksOfRowsHoldWhatTheWholeTableReadHolds) {
    writeCases("cases.fits");
    int zipped = -1;
    fyrtest::run("gzip -c cases.fits > cases.fits.gz", &zipped);
    ASSERT_EQ(zipped, 0);
    for (const char *name : {"cases.fits", "cases.fits.gz", "cases.fits[CASES][#row > 2]"}) {
        SCOPED_TRACE(name);
        int status = 0;
        int blockf = 0;
        fitsfile *file = nullptr;
        fyrOpen(name, "READ", &file, &blockf, &status);
        std::vector<tools::Column> whole = wholeTable(file, &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
        ASSERT_EQ(whole.size(), 22u);
        for (long long perBlock : {1, 3, 7}) {
            SCOPED_TRACE(perBlock);
            std::vector<tools::Column> blocks = byBlocks(file, perBlock, &status);
            ASSERT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
            ASSERT_EQ(blocks.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(facts(blocks[i]), facts(whole[i]));
                EXPECT_TRUE(blocks[i].data == whole[i].data) << facts(whole[i]);
            }
        }
        fyrClose(&file, &status);
    }
}

// ---- what the listing shows ----

// texts.fits: a table "TEXTS" of strings that would not read as one word
// each (an empty one, blanks, a quote, control characters) and logical,
// bit and 64-bit columns between them.
void writeTexts(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    char *ttype[] = {const_cast<char *>("NAME"), const_cast<char *>("FLAG"),
                     const_cast<char *>("BITS"), const_cast<char *>("BIG"),
                     const_cast<char *>("PAIR"), const_cast<char *>("N")};
    char *tform[] = {const_cast<char *>("8A"), const_cast<char *>("L"),   const_cast<char *>("8X"),
                     const_cast<char *>("K"),  const_cast<char *>("6A3"), const_cast<char *>("J")};
    char *tunit[] = {const_cast<char *>(""),   const_cast<char *>(""), const_cast<char *>(""),
                     const_cast<char *>("ct"), const_cast<char *>(""), const_cast<char *>("m")};
    fits_create_tbl(file, BINARY_TBL, 4, 6, ttype, tform, tunit, "TEXTS", &fstat);
    std::vector<std::string> names = {"", "a b", "say \"hi\"", "esc\x1b[2J\n"};
    std::vector<std::string> pairs = {"ab", "", "a b", "x"};
    for (int row = 1; row <= 4; ++row) {
        char *name[] = {names[row - 1].data()};
        std::string second = row == 2 ? "" : "z";
        char *pair[] = {pairs[row - 1].data(), second.data()};
        int n = row * 10;
        char flag = row % 2;
        long long big = 1LL << 40;
        fits_write_col_str(file, 1, row, 1, 1, name, &fstat);
        fits_write_col(file, TLOGICAL, 2, row, 1, 1, &flag, &fstat);
        // The bits of the row number, first bit set too.
        char bits[8] = {1,
                        0,
                        0,
                        0,
                        0,
                        static_cast<char>(row >> 2 & 1),
                        static_cast<char>(row >> 1 & 1),
                        static_cast<char>(row & 1)};
        if (row != 3) fits_write_col_bit(file, 3, row, 1, 8, bits, &fstat);
        fits_write_col(file, TLONGLONG, 4, row, 1, 1, &big, &fstat);
        fits_write_col_str(file, 5, row, 1, 2, pair, &fstat);
        fits_write_col(file, TINT, 6, row, 1, 1, &n, &fstat);
    }
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// Every column is listed, logicals as T and F, bits as one string of 0s
// and 1s; strings that would not read as one word are quoted, and control
// characters shown as \xNN.
TEST_F(FyrtabTest, ListsEveryColumnQuotingStringsThatAreNotOneWord) {
    writeTexts("texts.fits");
    Outcome outcome = fyrtab("texts.fits TEXTS");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, Lines{});
    EXPECT_EQ(
        outcome.out,
        (Lines{"TEXTS (version 1): 6 columns, 4 rows", "", "column  type     cell         unit",
               "NAME    string   8 chars", "FLAG    logical  1", "BITS    bits     8 bits",
               "BIG     int64    1            ct", "PAIR    string   2 x 3 chars",
               "N       int32    1            m", "",
               "row  NAME            FLAG  BITS      BIG            PAIR       N",
               "1    \"\"              T     10000001  1099511627776  [ab z]     10",
               "2    \"a b\"           F     10000010  1099511627776  [\"\" \"\"]    20",
               "3    \"say \"\"hi\"\"\"    T     00000000  1099511627776  [\"a b\" z]  30",
               "4    esc\\x1B[2J\\x0A  F     10000100  1099511627776  [x z]      40"}));
}

// A table of held columns only: its control characters never reach the
// terminal as they stand.
TEST_F(FyrtabTest, ControlCharactersOfStringsAreShownEscaped) {
    writeCases("cases.fits");
    Outcome outcome = fyrtab("cases.fits CASES");
    EXPECT_EQ(outcome.exitCode, 0);
    ASSERT_EQ(outcome.out.size(), 34u);
    EXPECT_NE(outcome.out[31].find(" e\\x1B[31mx "), std::string::npos) << outcome.out[31];
    for (const std::string &line : outcome.out)
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

// FILE[N] names the table by its HDU, for tables without an EXTNAME.
TEST_F(FyrtabTest, ListsTheTableThatTheNameChooses) {
    Outcome byHdu = fyrtab("'obs.fits[1]'");
    EXPECT_EQ(byHdu.exitCode, 0);
    Outcome byName = fyrtab("obs.fits EVENTS 2");
    ASSERT_FALSE(byHdu.out.empty());
    EXPECT_EQ(byHdu.out[0], "HDU 2 of obs.fits[1] (EVENTS): 3 columns, 12 rows");
    EXPECT_EQ(Lines(byHdu.out.begin() + 1, byHdu.out.end()),
              Lines(byName.out.begin() + 1, byName.out.end()));

    Outcome primary = fyrtab("obs.fits");
    EXPECT_EQ(primary.exitCode, 1);
    EXPECT_EQ(primary.err, Lines{"fyrtab: HDU 1 of obs.fits is not a binary table."});
}

// A directory or a device is named as such, not as a missing completed
// name; a listing that does not reach standard output is a failure.
TEST_F(FyrtabTest, AFileThatIsNoTableOrAFailedWriteExitsOne) {
    struct Case {
        const char *arguments;
        const char *output;
        const char *message;
    };
    for (const Case &c :
         {Case{". EVENTS", ">out.txt", "fyrtab: . is a directory."},
          Case{"/dev/null EVENTS", ">out.txt", "fyrtab: /dev/null is not a regular file."},
          Case{"obs.fits EVENTS 2", ">/dev/full",
               "fyrtab: cannot write standard output: No space left on device."},
          Case{"--format json obs.fits EVENTS 2", ">/dev/full",
               "fyrtab: cannot write standard output: No space left on device."},
          Case{"obs.fits EVENTS 2", ">&-", "fyrtab: standard output is closed."}}) {
        SCOPED_TRACE(std::string(c.arguments) + " " + c.output);
        Outcome outcome = tooltest::runTool(FYRTAB_PROGRAM, c.arguments, "/dev/null", c.output);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, Lines{c.message});
    }
}

// --rows all over a table of several blocks of rows lists every row once,
// in order, each with its own value: CSV lines read back by Python.
TEST_F(FyrtabTest, AllRowsOfSeveralBlocksAreListedOnceEach) {
    constexpr long ROWS = 40000; // blocks of 16384 rows of one column
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_create_file(&file, "!many.fits", &fstat);
        fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
        char *ttype[] = {const_cast<char *>("N")};
        char *tform[] = {const_cast<char *>("J")};
        fits_create_tbl(file, BINARY_TBL, ROWS, 1, ttype, tform, nullptr, "MANY", &fstat);
        std::vector<int> values(ROWS);
        for (long row = 0; row < ROWS; ++row)
            values[static_cast<std::size_t>(row)] = static_cast<int>(3 * row + 1);
        fits_write_col_int(file, 1, 1, 1, ROWS, values.data(), &fstat);
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    Outcome outcome = fyrtab("--rows all --format csv many.fits MANY");
    EXPECT_EQ(outcome.exitCode, 0);
    Lines records = tooltest::parsedOutput("csv");
    ASSERT_EQ(records.size(), static_cast<std::size_t>(ROWS + 1));
    EXPECT_EQ(records[0], "row|N");
    long wrong = 0;
    for (long row = 1; row <= ROWS; ++row)
        if (records[static_cast<std::size_t>(row)] !=
            std::to_string(row) + "|" + std::to_string(3 * (row - 1) + 1))
            ++wrong;
    EXPECT_EQ(wrong, 0) << "lines wrong";
}

// A file that ends before the table's last row is said to be cut short,
// with exit status 1 and nothing listed, also when the rows listed lie
// whole before the cut: a plain file, a compressed one and standard input
// alike.
TEST_F(FyrtabTest, AFileCutShortInsideTheRowsExitsOne) {
    // 5000 rows of one 'J' column, 20000 bytes; the file ends 4 bytes
    // short of the end of the rows, inside row 5000.
    {
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_create_file(&file, "!long.fits", &fstat);
        fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
        char *ttype[] = {const_cast<char *>("N")};
        char *tform[] = {const_cast<char *>("J")};
        fits_create_tbl(file, BINARY_TBL, 5000, 1, ttype, tform, nullptr, "LONG", &fstat);
        std::vector<int> values(5000, 7);
        fits_write_col_int(file, 1, 1, 1, 5000, values.data(), &fstat);
        LONGLONG dataStart = 0;
        fits_get_hduaddrll(file, nullptr, &dataStart, nullptr, &fstat);
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);
        ASSERT_EQ(truncate("long.fits", static_cast<off_t>(dataStart + 20000 - 4)), 0);
    }
    ASSERT_EQ(std::system("gzip -c long.fits > cut.fits.gz"), 0);
    const std::string cut = " is cut short: its data end inside row 5000 of the 5000 of LONG "
                            "(version 1).";
    struct Case {
        std::string arguments;
        std::string input;
        std::string name;
    };
    for (const Case &c :
         {Case{"long.fits LONG", "/dev/null", "long.fits"},
          Case{"--rows all long.fits LONG", "/dev/null", "long.fits"},
          Case{"--format json --rows 3 long.fits LONG", "/dev/null", "long.fits"},
          Case{"cut.fits.gz LONG", "/dev/null", "cut.fits.gz"}, Case{"- LONG", "long.fits", "-"}}) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = tooltest::runTool(FYRTAB_PROGRAM, c.arguments, c.input);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, Lines{});
        EXPECT_EQ(outcome.err, Lines{"fyrtab: " + c.name + cut});
    }
}

// CSV and JSON of the rows listed, read back by Python's own modules: the
// values themselves, typed (machine_output.py compares them with astropy's).
TEST_F(FyrtabTest, CsvAndJsonHoldTheRowsListed) {
    writeTexts("texts.fits");
    Outcome csv = fyrtab("--format csv --rows 2 obs.fits EVENTS 2");
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(tooltest::parsedOutput("csv"),
              (Lines{"row|TIME|NAME|POS", "1||ev1|[1.0, -1.0]", "2|3.0|ev2|[2.0, -2.0]"}));
    Outcome texts = fyrtab("--format=csv texts.fits TEXTS");
    EXPECT_EQ(
        tooltest::parsedOutput("csv"),
        (Lines{"row|NAME|FLAG|BITS|BIG|PAIR|N", "1||true|10000001|1099511627776|[\"ab\", \"z\"]|10",
               "2|a b|false|10000010|1099511627776|[\"\", \"\"]|20",
               "3|say \"hi\"|true|00000000|1099511627776|[\"a b\", \"z\"]|30", "4|esc\x1b[2J",
               "|false|10000100|1099511627776|[\"x\", \"z\"]|40"}));

    Outcome json = fyrtab("-f json --rows 2 obs.fits EVENTS 2");
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(tooltest::parsedOutput("json"),
              (Lines{R"(columns: [{"cell": "1", "listed": true, "name": "TIME", "type": )"
                     R"("double", "unit": "s"}, {"cell": "8 chars", "listed": true, "name": )"
                     R"("NAME", "type": "string", "unit": ""}, {"cell": "2", "listed": true, )"
                     R"("name": "POS", "type": "float", "unit": ""}])",
                     R"(file: "obs.fits")", "hdu: 2", R"(row: [1, null, "ev1", [1.0, -1.0]])",
                     R"(row: [2, 3.0, "ev2", [2.0, -2.0]])", "rows_in_table: 12",
                     R"x(table: "EVENTS (version 2)")x"}));
    fyrtab("--format json texts.fits TEXTS");
    Lines records = tooltest::parsedOutput("json");
    ASSERT_EQ(records.size(), 9u) << ::testing::PrintToString(records);
    EXPECT_EQ(records[6],
              R"(row: [4, "esc\u001b[2J\n", false, "10000100", 1099511627776, ["x", "z"], 40])");
}

// -c and the row choices: the columns named (by name in any case, or by
// number) in their order, the rows by their numbers in the file, in every
// form; a column not there exits 1.
TEST_F(FyrtabTest, ColumnsAndRowsChooseWhatIsListed) {
    struct Case {
        const char *arguments;
        Lines records;
    };
    for (const Case &c : {
             Case{"-c pos,time --rows 11:12",
                  {"row|POS|TIME", "11|[11.0, -11.0]|16.5", "12|[12.0, -12.0]|18.0"}},
             Case{"-c 2 --rows 12:", {"row|NAME", "12|ev12"}},
             Case{"-c 2 --rows 13:20", {"row|NAME"}},
             Case{"-c NAME -c 1 --rows :2", {"row|NAME|TIME", "1|ev1|", "2|ev2|3.0"}},
             Case{"-c 1 --tail 2", {"row|TIME", "11|16.5", "12|18.0"}},
             Case{"-c 1 --tail 20 --rows 1", {"row|TIME", "1|"}},
             Case{"-c 1 --rows 1 --tail 1", {"row|TIME", "12|18.0"}},
             Case{"-c 1 --head 1", {"row|TIME", "1|"}},
         }) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = fyrtab(std::string("--format csv ") + c.arguments + " obs.fits EVENTS 2");
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(tooltest::parsedOutput("csv"), c.records);
    }
    Outcome text = fyrtab("-c NAME --rows 4:5 obs.fits EVENTS 2");
    EXPECT_EQ(text.out, (Lines{"EVENTS (version 2): 1 columns, 12 rows", "",
                               "column  type    cell     unit", "NAME    string  8 chars", "",
                               "row  NAME", "4    ev4", "5    ev5", "(2 of 12 rows shown)"}));
    fyrtab("-f json -c pos --tail 1 obs.fits EVENTS 2");
    Lines json = tooltest::parsedOutput("json");
    ASSERT_EQ(json.size(), 6u);
    EXPECT_EQ(json[3], "row: [12, [12.0, -12.0]]");

    Outcome missing = fyrtab("-c TIME,SPEED obs.fits EVENTS 2");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, Lines{});
    EXPECT_EQ(missing.err, Lines{"fyrtab: the table of obs.fits has no column SPEED."});
    EXPECT_EQ(fyrtab("-c 4 obs.fits EVENTS 2").err,
              Lines{"fyrtab: the table of obs.fits has no column 4."});
}

// An integer equal to its column's TNULLn is undefined in every form,
// through the scaling of its column and in blocks of any rows.
TEST_F(FyrtabTest, IntegersEqualToTheirNullAreUndefined) {
    writeCases("cases.fits");
    Outcome csv = fyrtab("--format csv -c J,JSCAL,IUNS,BSGN --rows all cases.fits CASES");
    EXPECT_EQ(csv.exitCode, 0);
    Lines records = tooltest::parsedOutput("csv");
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[0], "row|J|JSCAL|IUNS|BSGN");
    EXPECT_EQ(records[2], "2|1|10.5||0");
    EXPECT_EQ(records[3], "3|-1||32769|127");
    Outcome text = fyrtab("-c JSCAL --rows 3:3 cases.fits CASES");
    EXPECT_EQ(Lines(text.out.end() - 2, text.out.end()),
              (Lines{"3    undef", "(1 of 7 rows shown)"}));
}

// ---- variable-length columns ----

// vla.fits: a table "VLA" of 3 rows: ID (J), N (PJ), F (PE) and S (PA),
// the rows of each variable-length column of 0, 1 and several elements.
void writeVariable(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    char *ttype[] = {const_cast<char *>("ID"), const_cast<char *>("N"), const_cast<char *>("F"),
                     const_cast<char *>("S")};
    char *tform[] = {const_cast<char *>("J"), const_cast<char *>("PJ()"),
                     const_cast<char *>("PE()"), const_cast<char *>("PA()")};
    char *tunit[] = {const_cast<char *>(""), const_cast<char *>("ct"), const_cast<char *>(""),
                     const_cast<char *>("")};
    fits_create_tbl(file, BINARY_TBL, 3, 4, ttype, tform, tunit, "VLA", &fstat);
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<int>> counts = {{}, {7}, {1, -2, INT_MAX, INT_MIN}};
    std::vector<std::vector<float>> reals = {{}, {0.5f}, {-0.1f, nanf, 3e38f}};
    std::vector<std::string> texts = {"", "a", "two words"};
    for (int row = 1; row <= 3; ++row) {
        auto r = static_cast<std::size_t>(row - 1);
        fits_write_col(file, TINT, 1, row, 1, 1, &row, &fstat);
        fits_write_col(file, TINT, 2, row, 1, static_cast<LONGLONG>(counts[r].size()),
                       counts[r].data(), &fstat);
        fits_write_col(file, TFLOAT, 3, row, 1, static_cast<LONGLONG>(reals[r].size()),
                       reals[r].data(), &fstat);
        char *text[] = {texts[r].data()};
        if (!texts[r].empty()) fits_write_col_str(file, 4, row, 1, 1, text, &fstat);
    }
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// A real as the listing's JSON gives it and Python writes it again: the
// shortest text that reads back, with a point or an exponent.
std::string jsonReal(float value) {
    if (std::isnan(value)) return "null";
    char text[32];
    std::string number(text, std::to_chars(text, text + sizeof text, value).ptr);
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

// The rows of vla.fits as CFITSIO's own column readers give them, each as
// the JSON listing's row reads back.
Lines variableRowsByCfitsio(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_table(&file, path.c_str(), READONLY, &fstat);
    Lines rows;
    for (int row = 1; row <= 3; ++row) {
        LONGLONG length[3] = {};
        LONGLONG offset = 0;
        for (int icol = 2; icol <= 4; ++icol)
            fits_read_descriptll(file, icol, row, &length[icol - 2], &offset, &fstat);
        std::vector<int> counts(static_cast<std::size_t>(length[0]));
        std::vector<float> reals(static_cast<std::size_t>(length[1]));
        std::string text(static_cast<std::size_t>(length[2]) + 1, '\0');
        char *texts[] = {text.data()};
        float nanf = std::numeric_limits<float>::quiet_NaN();
        int anynul = 0;
        fits_read_col(file, TINT, 2, row, 1, length[0], nullptr, counts.data(), &anynul, &fstat);
        fits_read_col(file, TFLOAT, 3, row, 1, length[1], &nanf, reals.data(), &anynul, &fstat);
        if (length[2] > 0) fits_read_col_str(file, 4, row, 1, 1, nullptr, texts, &anynul, &fstat);
        std::string line = "row: [" + std::to_string(row) + ", " + std::to_string(row) + ", [";
        for (std::size_t k = 0; k < counts.size(); ++k)
            line += (k == 0 ? "" : ", ") + std::to_string(counts[k]);
        line += "], [";
        for (std::size_t k = 0; k < reals.size(); ++k)
            line += (k == 0 ? "" : ", ") + jsonReal(reals[k]);
        rows.push_back(line + "], \"" + std::string(text.c_str()) + "\"]");
    }
    fits_close_file(file, &fstat);
    EXPECT_EQ(fstat, 0);
    return rows;
}

// A variable-length cell is listed with its own row's elements, 0 and 1
// included, in every form; JSON holds the values CFITSIO reads, and a
// block of any rows reads them.
TEST_F(FyrtabTest, VariableLengthCellsAreListedWithTheirOwnLength) {
    writeVariable("vla.fits");
    Outcome text = fyrtab("vla.fits VLA");
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.err, Lines{});
    EXPECT_EQ(
        text.out,
        (Lines{"VLA (version 1): 4 columns, 3 rows", "", "column  type    cell           unit",
               "ID      int32   1", "N       int32   up to 4        ct", "F       float   up to 3",
               "S       string  up to 9 chars", "",
               "row  ID  N                              F                   S",
               "1    1   []                             []                  \"\"",
               "2    2   [7]                            [0.5]               a",
               "3    3   [1 -2 2147483647 -2147483648]  [-0.1 undef 3e+38]  \"two words\""}));

    fyrtab("--format csv vla.fits VLA");
    EXPECT_EQ(tooltest::parsedOutput("csv"),
              (Lines{"row|ID|N|F|S", "1|1|[]|[]|", "2|2|[7]|[0.5]|a",
                     "3|3|[1, -2, 2147483647, -2147483648]|[-0.1, null, 3e+38]|two words"}));

    Lines expected = variableRowsByCfitsio("vla.fits");
    for (const char *rows : {"--rows all", "--rows 2:3", "--tail 1"}) {
        SCOPED_TRACE(rows);
        Outcome json = fyrtab(std::string("--format json ") + rows + " vla.fits VLA");
        EXPECT_EQ(json.exitCode, 0);
        Lines records = tooltest::parsedOutput("json");
        Lines listed;
        std::copy_if(records.begin(), records.end(), std::back_inserter(listed),
                     [](const std::string &record) { return record.rfind("row: ", 0) == 0; });
        Lines wanted(expected.end() - static_cast<long>(listed.size()), expected.end());
        EXPECT_EQ(listed, wanted);
        EXPECT_GE(listed.size(), 1u);
    }
}

// The user's own time (and the CPU's) is not looked at: a listing of a
// few rows of a large table holds no more memory than one of a small
// table, and --rows all no more than a listing of one row.
long peakKilobytes(const std::string &arguments) {
    // The sanitizers' quarantine would keep every freed block.
    std::string command = "ASAN_OPTIONS=${ASAN_OPTIONS:-}:quarantine_size_mb=0 '" +
                          std::string(FYRTAB_PROGRAM) + "' " + arguments + " >/dev/null";
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int waited = 0;
    rusage usage{};
    wait4(child, &waited, 0, &usage);
    EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0) << arguments;
    return usage.ru_maxrss;
}

// large.fits: 300,000 rows of D, D and 24A, 12 MB of table.
void writeLarge(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    constexpr long ROWS = 300000;
    char *ttype[] = {const_cast<char *>("X"), const_cast<char *>("Y"), const_cast<char *>("S")};
    char *tform[] = {const_cast<char *>("D"), const_cast<char *>("D"), const_cast<char *>("24A")};
    fits_create_tbl(file, BINARY_TBL, ROWS, 3, ttype, tform, nullptr, "LARGE", &fstat);
    std::vector<double> values(ROWS);
    for (long i = 0; i < ROWS; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<double>(i) / 7;
    fits_write_col_dbl(file, 1, 1, 1, ROWS, values.data(), &fstat);
    fits_write_col_dbl(file, 2, 1, 1, ROWS, values.data(), &fstat);
    std::vector<unsigned char> text(static_cast<std::size_t>(ROWS) * 24, 's');
    fits_write_col_byt(file, 3, 1, 1, ROWS * 24, text.data(), &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

TEST_F(FyrtabTest, MemoryStaysBoundedWhateverTheRowsListed) {
    writeLarge("large.fits");
    // Kilobytes: less than the table itself, which a whole-table read holds
    // twice over (its columns and their copies).
    constexpr long BOUND = 12 * 1024;
    long small = peakKilobytes("obs.fits EVENTS 2");
    long first = peakKilobytes("large.fits LARGE");
    long one = peakKilobytes("--rows 1 large.fits LARGE");
    long all = peakKilobytes("--rows all large.fits LARGE");
    EXPECT_LT(first - small, BOUND) << "first rows: " << first << " kB, small table: " << small;
    EXPECT_LT(all - one, BOUND) << "all rows: " << all << " kB, one row: " << one;
}

} // namespace
