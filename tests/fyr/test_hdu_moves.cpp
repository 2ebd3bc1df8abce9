// The guarded moves between HDUs: a TTYPEn value too long for CFITSIO's
// column-name field is refused before CFITSIO reads its header, by every
// routine that moves between HDUs, and what comes before it stays readable.
// Without the guard each refused case stops this process inside CFITSIO.
#include "internal/hdu_moves.h"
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
    // With `cut`, the file ends right after that card, as a file cut short
    // in the header.
    std::string makeFile(const std::string &ttype, bool cut = false) {
        std::string path = dir.file("moves.fits");
        tabletest::makeTable(path, {{"X", "J"}}, 1);
        const auto headerStart = std::filesystem::file_size(path);
        fyrtest::appendRawHdu(path, tableCards("BAD", ttype), 4);
        if (cut) std::filesystem::resize_file(path, headerStart + 9 * 80);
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

// Each case is a file whose third HDU has the card as its column name, or
// (cut) ends right after that card; a refused HDU gives its status and
// messages, and the file stays at the HDU before it.
TEST_F(HduMoves, HeadersCfitsioCouldNotReadSafelyAreRefusedAndNoOthers) {
    struct Case {
        std::string card;
        bool cut;
        int status; // of the move to HDU 3
    };
    const std::string n68(68, 'N');
    const Texts cutShort{"The header of HDU 3 is cut short by the end of the file."};
    for (const Case &c : std::vector<Case>{
             {overrun, false, NO_QUOTE},
             {"TTYPE1  =" + std::string(71, 'N'), false, NO_QUOTE},
             {"TTYPE1 = " + std::string(71, 'N'), false, NO_QUOTE},
             {"TTYPE12=" + std::string(72, 'N'), false, NO_QUOTE},
             {"TTYPE1  = 1." + std::string(68, '0'), false, NO_QUOTE},
             // CFITSIO parsed the rest of a cut block from whatever its
             // buffer held: this one stopped the process.
             {overrun, true, NO_END},
             {"TTYPE1  = 'N'", true, NO_END},
             {"TTYPE1  = " + std::string(69, 'N'), false, 0},
             {"TTYPE1  = " + n68 + "/c", false, 0},
             {"TTYPE1  = '" + n68 + "'", false, 0},
             {"TTYPE1  = '" + std::string(69, 'N'), false, 0},
             {"TTYPE1  = " + std::string(20, ' ') + std::string(50, 'N'), false, 0},
             {"TTYPE1A = " + std::string(70, 'N'), false, 0},
             {"TTYPE   = " + std::string(70, 'N'), false, 0},
             {"TTYPE1  " + std::string(72, 'N'), false, 0},
             {"TTYPE1  = " + std::string(30, 'N') + '\0' + std::string(39, 'N'), false, 0},
         }) {
        SCOPED_TRACE(c.card + (c.cut ? " (cut)" : ""));
        std::string path = makeFile(c.card, c.cut);
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, path.c_str(), READONLY, &fstat);
        ASSERT_EQ(fstat, 0);
        EXPECT_EQ(fyr::hduCount(file), c.status != 0 ? 2 : 3);
        EXPECT_EQ(fyrtest::cfitsioMessages(), Texts{}) << "counting leaves no message";
        int hdutype = 0;
        fyr::moveToHdu(file, 3, &hdutype, &fstat);
        EXPECT_EQ(fstat, c.status);
        if (c.status == NO_QUOTE) {
            EXPECT_EQ(
                fyrtest::cfitsioMessages(),
                (Texts{"Column name not quoted and too long to read, card 9 of HDU 3:", c.card}));
        } else if (c.status == NO_END) {
            EXPECT_EQ(fyrtest::cfitsioMessages(), cutShort);
        } else {
            EXPECT_EQ(hdutype, BINARY_TBL);
        }
        int at = 0;
        EXPECT_EQ(fits_get_hdu_num(file, &at), c.status != 0 ? 2 : 3);
        fstat = 0;
        fits_close_file(file, &fstat);
        fits_clear_errmsg();
    }
}

// A long header of a file open for reading is checked in runs of blocks
// read past CFITSIO's buffers (after its first 36 blocks, in runs of 32),
// one of a file open for writing block by block through them. Both refuse
// the same headers with the same messages, and reach the same HDU,
// wherever the overrunning card, the END card or the end of the file falls
// against the blocks and the runs. The third HDU's TTYPE1 card is card
// `position` (the cards before it are COMMENT cards); `cut` ends the file
// that many bytes into the header.
TEST_F(HduMoves, LongHeadersAreCheckedAlikeInRunsAndBlockByBlock) {
    constexpr int BLOCK = 36; // cards
    constexpr long BLOCK_BYTES = 2880;
    struct Case {
        int position;
        bool overruns;
        long cut; // 0: not cut
        int status;
    };
    const std::string good = "TTYPE1  = 'N'";
    for (const Case &c : std::vector<Case>{
             {9, true, 0, NO_QUOTE},
             {36 * BLOCK, true, 0, NO_QUOTE},
             {36 * BLOCK + 1, true, 0, NO_QUOTE},
             {68 * BLOCK, true, 0, NO_QUOTE},
             {68 * BLOCK + 1, true, 0, NO_QUOTE},
             {100 * BLOCK + 7, true, 0, NO_QUOTE},
             // END as the last card of block 36, the first of block 37, the
             // last of the first run and the first of the second.
             {36 * BLOCK - 3, false, 0, 0},
             {36 * BLOCK - 2, false, 0, 0},
             {68 * BLOCK - 3, false, 0, 0},
             {68 * BLOCK - 2, false, 0, 0},
             {120 * BLOCK, false, 0, 0},
             // Cut inside a block: within the buffered blocks, the first
             // run, a later run; cut after whole blocks, which CFITSIO
             // itself refuses.
             {120 * BLOCK, false, 20 * BLOCK_BYTES + 400, NO_END},
             {120 * BLOCK, false, 40 * BLOCK_BYTES + 400, NO_END},
             {120 * BLOCK, false, 70 * BLOCK_BYTES + 80, NO_END},
             {120 * BLOCK, true, 100 * BLOCK_BYTES + 80, NO_END},
             {120 * BLOCK, false, 69 * BLOCK_BYTES, -1},
         }) {
        SCOPED_TRACE("card " + std::to_string(c.position) + (c.overruns ? " overruns" : "") +
                     (c.cut != 0 ? ", cut at " + std::to_string(c.cut) : ""));
        std::vector<std::string> cards = tableCards("BAD", c.overruns ? overrun : good);
        cards.insert(cards.begin() + 8, static_cast<std::size_t>(c.position - 9),
                     "COMMENT before the column's name");
        std::string path = dir.file("long.fits");
        tabletest::makeTable(path, {{"X", "J"}}, 1);
        const auto headerStart = std::filesystem::file_size(path);
        fyrtest::appendRawHdu(path, cards, 4);
        if (c.cut != 0) std::filesystem::resize_file(path, headerStart + c.cut);

        struct Seen {
            int status = 0;
            Texts messages;
            int at = 0;
        };
        auto move = [&](int mode) {
            Seen seen;
            fitsfile *file = nullptr;
            int fstat = 0;
            fits_open_file(&file, path.c_str(), mode, &fstat);
            EXPECT_EQ(fstat, 0);
            int hdutype = 0;
            fyr::moveToHdu(file, 3, &hdutype, &seen.status);
            seen.messages = fyrtest::cfitsioMessages();
            fits_get_hdu_num(file, &seen.at);
            fstat = 0;
            fits_close_file(file, &fstat);
            fits_clear_errmsg();
            return seen;
        };
        Seen inRuns = move(READONLY);
        Seen byBlock = move(READWRITE);
        EXPECT_EQ(inRuns.status, byBlock.status);
        EXPECT_EQ(inRuns.messages, byBlock.messages);
        EXPECT_EQ(inRuns.at, byBlock.at);
        if (c.status == NO_QUOTE) {
            EXPECT_EQ(inRuns.messages, (Texts{"Column name not quoted and too long to read, card " +
                                                  std::to_string(c.position) + " of HDU 3:",
                                              overrun}));
        } else if (c.status == NO_END) {
            EXPECT_EQ(inRuns.messages,
                      Texts{"The header of HDU 3 is cut short by the end of the file."});
        }
        if (c.status >= 0) {
            EXPECT_EQ(inRuns.status, c.status);
        }
        EXPECT_EQ(inRuns.at, c.status == 0 ? 3 : 2);
    }
}

TEST_F(HduMoves, EveryRoutineThatMovesRefusesTheHduAndKeepsWhatCameBefore) {
    std::string path = makeFile(overrun);
    const auto size = std::filesystem::file_size(path);
    const int units = fyrtest::unitsInUse();
    Holdings before;
    fyrtest::Shown shown;

    const Texts refusal{"Column name not quoted and too long to read, card 9 of HDU 3:", overrun};
    int status = 0;
    auto expectChain = [&](const std::string &first) {
        Texts expected{first};
        expected.insert(expected.end(), refusal.begin(), refusal.end());
        EXPECT_EQ(fyrtest::pendingTexts(), expected);
        fyrtest::discardReports();
        EXPECT_EQ(status, FYR__ERROR);
        status = 0;
    };

    // Opening the file itself, and listing its headers, reach the HDUs
    // before the refused one; the listing then reports the refused HDU.
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(path.c_str(), "UPDATE", &file, &blockf, &status);
    fyrShowHeader(file, 1, &status);
    expectChain("Failed to display HDU headers.   Error was:");
    EXPECT_EQ(std::count(shown.messages.begin(), shown.messages.end(),
                         ">> Header for binary table HDU 2:"),
              1);
    EXPECT_EQ(
        std::count_if(shown.messages.begin(), shown.messages.end(),
                      [](const std::string &line) { return line.find("HDU 3") != line.npos; }),
        0);

    // A search by name, for a table or to add one, must pass every HDU.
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

// The same moves as C programs call them, with CFITSIO's statuses: the
// HDUs before the refused one are reached, the refused one is not, and a
// failure reaches the program's own report through fyrFioer.
TEST_F(HduMoves, TheCBindingsMovesRefuseTheHduWithCfitsiosStatus) {
    std::string path = makeFile(overrun);
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(path.c_str(), "READ", &file, &blockf, &status);
    ASSERT_EQ(status, 0);

    EXPECT_EQ(fyrHduCount(file), 2);
    int fstat = 0;
    int hdutype = -1;
    EXPECT_EQ(fyrMoveToHdu(file, 2, &hdutype, &fstat), 0);
    EXPECT_EQ(hdutype, BINARY_TBL);
    EXPECT_EQ(fyrUnreadableHdu(file), NO_QUOTE);
    fits_clear_errmsg();
    EXPECT_EQ(fyrMoveToHdu(file, 3, &hdutype, &fstat), NO_QUOTE);
    int at = 0;
    EXPECT_EQ(fits_get_hdu_num(file, &at), 2);
    fits_clear_errmsg();
    fstat = 0;
    // A search must pass every HDU after the current one, T's too.
    EXPECT_EQ(fyrMoveToNamedHdu(file, ANY_HDU, "T", 0, &fstat), NO_QUOTE);
    fyrFioer(fstat, " ", " ", "Failed to find T.", &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"Failed to find T.   Error was:",
                     "Column name not quoted and too long to read, card 9 of HDU 3:", overrun}));
    fyrtest::discardReports();

    // A bad status on entry: nothing is moved.
    EXPECT_EQ(fyrMoveToHdu(file, 1, &hdutype, &fstat), NO_QUOTE);
    EXPECT_EQ(fits_get_hdu_num(file, &at), 2);
    status = 0;
    fyrClose(&file, &status);
    EXPECT_EQ(status, 0);
}

} // namespace
