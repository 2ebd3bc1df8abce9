// The guarded moves between HDUs: a TTYPEn value too long for CFITSIO's
// column-name field is refused before CFITSIO reads its header, by every
// routine that moves between HDUs, and what comes before it stays readable.
// Without the guard each refused case stops this process inside CFITSIO.
#include "hdu_moves.h"
#include "table_test.h"

#include <fyr.h>

#include <filesystem>

namespace {

using fyrtest::Texts;
using tabletest::Holdings;

// The cards of a binary table `name` of one row of one 'J' column whose
// name is given by the card `ttype`.
std::vector<std::string> tableCards(const std::string &name, const std::string &ttype) {
    return {"XTENSION= 'BINTABLE'",
            "BITPIX  =                    8",
            "NAXIS   =                    2",
            "NAXIS1  =                    4",
            "NAXIS2  =                    1",
            "PCOUNT  =                    0",
            "GCOUNT  =                    1",
            "TFIELDS =                    1",
            ttype,
            "TFORM1  = 'J'",
            "EXTNAME = '" + name + "'"};
}

class HduMoves : public hdrtest::HeaderTest {
  protected:
    // A table T that CFITSIO reads, then a table BAD whose column name is
    // the card `ttype`.
    std::string makeFile(const std::string &ttype) {
        std::string path = dir.file("moves.fits");
        tabletest::makeTable(path, {{"X", "J"}}, 1);
        fyrtest::appendRawHdu(path, tableCards("BAD", ttype), 4);
        return path;
    }
    // The table T of a file CFITSIO reads whole.
    KelFitsTable *readableTable() {
        std::string path = dir.file("readable.fits");
        tabletest::makeTable(path, {{"X", "J"}}, 1);
        int status = 0;
        int blockf = 0;
        fitsfile *file = nullptr;
        KelFitsTable *table = nullptr;
        fyrOpen(path.c_str(), "READ", &file, &blockf, &status);
        fyrBt2ft(file, "T", 1, 1, &table, &status);
        fyrClose(&file, &status);
        EXPECT_EQ(status, 0);
        return table;
    }
    const std::string overrun = "TTYPE1  = " + std::string(70, 'N');
};

TEST_F(HduMoves, OnlyUnquotedColumnNamesTooLongForCfitsioAreRefused) {
    struct Case {
        std::string card;
        bool refused;
    };
    const std::string n68(68, 'N');
    for (const Case &c : std::vector<Case>{
             {overrun, true},
             {"TTYPE1  =" + std::string(71, 'N'), true},
             {"TTYPE1 = " + std::string(71, 'N'), true},
             {"TTYPE12=" + std::string(72, 'N'), true},
             {"TTYPE1  = 1." + std::string(68, '0'), true},
             {"TTYPE1  = " + std::string(69, 'N'), false},
             {"TTYPE1  = " + n68 + "/c", false},
             {"TTYPE1  = '" + n68 + "'", false},
             {"TTYPE1  = '" + std::string(69, 'N'), false},
             {"TTYPE1  = " + std::string(20, ' ') + std::string(50, 'N'), false},
             {"TTYPE1A = " + std::string(70, 'N'), false},
             {"TTYPE   = " + std::string(70, 'N'), false},
             {"TTYPE1  " + std::string(72, 'N'), false},
         }) {
        SCOPED_TRACE(c.card);
        std::string path = makeFile(c.card);
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, path.c_str(), READONLY, &fstat);
        ASSERT_EQ(fstat, 0);
        EXPECT_EQ(fyr::hduCount(file), c.refused ? 2 : 3);
        EXPECT_EQ(fyrtest::cfitsioMessages(), Texts{}) << "counting leaves no message";
        int hdutype = 0;
        fyr::moveToHdu(file, 3, &hdutype, &fstat);
        if (c.refused) {
            EXPECT_EQ(fstat, NO_QUOTE);
            EXPECT_EQ(fyrtest::cfitsioMessages(),
                      (Texts{"Card 9 of HDU 3, a column name that is not a quoted string, is too "
                             "long to read:",
                             c.card}));
            int at = 0;
            EXPECT_EQ(fits_get_hdu_num(file, &at), 2) << "the refusal moved the file";
        } else {
            EXPECT_EQ(fstat, 0);
            EXPECT_EQ(hdutype, BINARY_TBL);
        }
        fstat = 0;
        fits_close_file(file, &fstat);
        fits_clear_errmsg();
    }
}

TEST_F(HduMoves, EveryRoutineThatMovesRefusesTheHduAndKeepsWhatCameBefore) {
    std::string path = makeFile(overrun);
    const auto size = std::filesystem::file_size(path);
    const int units = fyrtest::unitsInUse();
    Holdings before;
    fyrtest::Shown shown;

    // Opening the file itself, and listing its headers, reach the HDUs
    // before the refused one.
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(path.c_str(), "UPDATE", &file, &blockf, &status);
    fyrShowHeader(file, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::count(shown.messages.begin(), shown.messages.end(),
                         ">> Header for binary table HDU 2:"),
              1);
    EXPECT_EQ(
        std::count_if(shown.messages.begin(), shown.messages.end(),
                      [](const std::string &line) { return line.find("HDU 3") != line.npos; }),
        0);

    // A search by name, for a table or to add one, must pass every HDU.
    const Texts refusal{
        "Card 9 of HDU 3, a column name that is not a quoted string, is too long to read:",
        overrun};
    auto expectChain = [&](const std::string &first) {
        Texts expected{first};
        expected.insert(expected.end(), refusal.begin(), refusal.end());
        EXPECT_EQ(fyrtest::pendingTexts(), expected);
        fyrtest::discardReports();
        EXPECT_EQ(status, FYR__ERROR);
        status = 0;
    };
    KelFitsTable *table = nullptr;
    fyrBt2ft(file, "T", 1, 1, &table, &status);
    expectChain("Failed to read a FITS binary table.   Error was:");
    KelFitsTable *readable = readableTable();
    fyrFt2bt(readable, file, "NEW", 1, 0, &status);
    expectChain("Failed to create a FITS binary table.   Error was:");
    int id = kelP2I(readable, &status);
    kelAnnul(id, &status);
    int at = 0;
    EXPECT_EQ(fits_get_hdu_num(file, &at), 1);
    fyrClose(&file, &status);
    EXPECT_EQ(status, 0);

    // An extended name that makes CFITSIO search the file as it opens.
    fyrOpen((path + "[T]").c_str(), "READ", &file, &blockf, &status);
    EXPECT_EQ(file, nullptr);
    expectChain("FTOPEN: Error opening FITS file " + path + "[T].   Error was:");

    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(fyrtest::unitsInUse(), units);
    before.expectSame();
    EXPECT_EQ(fyrtest::cfitsioMessages(), Texts{});
}

} // namespace
