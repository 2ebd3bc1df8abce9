// fyr_showheader: the listing of one or all HDUs, line by line as the user
// sees it, the current HDU kept; cards shown exactly as they stand, carets
// too; the inherited status and the failures of a move and of the unit.
#include "header_test.h"

#include <fyrenv/units.h>

#include <algorithm>

using hdrtest::headerCards;
using hdrtest::UnitFile;
using Lines = std::vector<std::string>;

namespace {

class ShowHeaderTest : public hdrtest::HeaderTest {
  protected:
    void showheader(const UnitFile &file, int all) {
        fyr_showheader_(file.unitPtr(), &all, &status);
    }
};

// A card whose caret-and-name pairs would name tokens that the routine
// itself sets (P, I, T) and one that is never set.
const char CARET_CARD[] = "COMMENT see ^P and %^X, ^I and ^T";

// Primary, image extension, binary table and ASCII table, each with a card
// of its own; the image extension also has a blank card, a HISTORY card
// and the caret card.
void writeFourHdus(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_write_key_str(file, "ORIGIN", "fyr tests", "the primary's own card", &fstat);
    long naxes[2] = {2, 2};
    fits_create_img(file, SHORT_IMG, 2, naxes, &fstat);
    fits_write_record(file, CARET_CARD, &fstat);
    fits_write_record(file, "        ", &fstat);
    fits_write_history(file, "an image history", &fstat);
    char name[] = "FLUX";
    char form[] = "1E";
    char *names[] = {name};
    char *forms[] = {form};
    fits_create_tbl(file, BINARY_TBL, 0, 1, names, forms, nullptr, "BINTAB", &fstat);
    char aform[] = "F8.3";
    char *aforms[] = {aform};
    fits_create_tbl(file, ASCII_TBL, 0, 1, names, aforms, nullptr, "ASCTAB", &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// What the user sees of HDU `hdu`: a blank line, the heading, a blank line
// and each card without its trailing blanks.
Lines hduLines(fitsfile *file, int hdu, const std::string &heading) {
    int fstat = 0;
    fits_movabs_hdu(file, hdu, nullptr, &fstat);
    EXPECT_EQ(fstat, 0);
    Lines lines = {"", heading, ""};
    for (std::string text : headerCards(file)) {
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    return lines;
}

Lines operator+(Lines first, const Lines &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

int currentHdu(fitsfile *file) {
    int hdu = 0;
    fits_get_hdu_num(file, &hdu);
    return hdu;
}

TEST_F(ShowHeaderTest, ListsEveryHduUnderItsHeadingAndKeepsTheCurrentOne) {
    const std::string path = dir.file("four.fits");
    writeFourHdus(path);
    UnitFile file = UnitFile::open(path);
    const Lines opening = {"", ">> Displaying headers for FITS file " + path + ":"};
    const Lines primary = hduLines(file.fits(), 1, ">> Header for primary HDU 1:");
    const Lines image = hduLines(file.fits(), 2, ">> Header for image HDU 2 (the current HDU):");
    const Lines table = hduLines(file.fits(), 3, ">> Header for binary table HDU 3:");
    const Lines ascii = hduLines(file.fits(), 4, ">> Header for ASCII table HDU 4:");
    ASSERT_EQ(std::count(image.begin(), image.end(), std::string(CARET_CARD)), 1);
    int fstat = 0;
    fits_movabs_hdu(file.fits(), 2, nullptr, &fstat);
    ASSERT_EQ(fstat, 0);

    for (int all : {1, 0}) {
        SCOPED_TRACE(all != 0 ? "all" : "current only");
        fyrtest::Shown shown;
        showheader(file, all);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(shown.messages,
                  all != 0 ? opening + primary + image + table + ascii : opening + image);
        EXPECT_TRUE(shown.errors.empty());
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        EXPECT_EQ(currentHdu(file.fits()), 2) << "the HDU current on entry must be current again";
    }
}

// An HDU just made, its data not written yet, is not in CFITSIO's count of
// HDUs; as the current HDU it is listed all the same.
TEST_F(ShowHeaderTest, AllListsAJustMadeCurrentHdu) {
    UnitFile file = UnitFile::create(dir.file("fresh.fits"));
    int fstat = 0;
    long naxes[1] = {4};
    fits_create_img(file.fits(), SHORT_IMG, 1, naxes, &fstat);
    ASSERT_EQ(fstat, 0);

    fyrtest::Shown shown;
    showheader(file, 1);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::count(shown.messages.begin(), shown.messages.end(),
                         std::string(">> Header for image HDU 2 (the current HDU):")),
              1);
    EXPECT_EQ(currentHdu(file.fits()), 2);
}

TEST_F(ShowHeaderTest, NonZeroStatusOnEntryShowsNothing) {
    const std::string path = dir.file("four.fits");
    writeFourHdus(path);
    UnitFile file = UnitFile::open(path);

    fyrtest::Shown shown;
    status = 123;
    showheader(file, 1);

    EXPECT_EQ(status, 123);
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
    EXPECT_EQ(currentHdu(file.fits()), 1);
}

// The current HDU is deleted through a second handle, so the move to it
// fails: the move takes the status itself, which is CFITSIO's code; the
// listing stops after its opening lines and the closing report follows.
TEST_F(ShowHeaderTest, FailedMoveLeavesCfitsiosStatusAndTheClosingReport) {
    const std::string path = dir.file("two.fits");
    {
        UnitFile maker = UnitFile::create(path);
        long naxes[2] = {4, 3};
        int fstat = 0;
        fits_create_img(maker.fits(), SHORT_IMG, 2, naxes, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open(path + "[1]", "UPDATE");
    hdrtest::deleteHduUnder(file.fits());

    fyrtest::Shown shown;
    showheader(file, 0);

    EXPECT_EQ(status, END_OF_FILE);
    EXPECT_EQ(shown.messages, (Lines{"", ">> Displaying headers for FITS file " + path + "[1]:"}));
    EXPECT_EQ(fyrtest::pendingTexts(), (Lines{"Failed to display HDU headers."}));
}

TEST_F(ShowHeaderTest, UnitWithoutAnOpenFileIsReported) {
    int reserved = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(status, 0);
    int all = 1;

    for (int unit : {reserved, FYR__NOLUN, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        fyrtest::discardReports();
        fyrtest::Shown shown;
        status = 0;
        fyr_showheader_(&unit, &all, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (Lines{"FYR_SHOWHEADER: No FITS file is open under unit " + std::to_string(unit) +
                         "."}));
        EXPECT_TRUE(shown.messages.empty());
    }
    releaseUnit(reserved, &status);
}

} // namespace

namespace {

// The cards as the listing showed them first, one fits_read_record and one
// outputMessage each: the reference for the listing's runs.
Lines referenceCardLines(fitsfile *file) {
    fyrtest::Shown shown;
    int fstat = 0;
    int nhead = 0;
    int status = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    char header[FLEN_CARD];
    for (int ihead = 1; ihead <= nhead; ++ihead) {
        header[0] = '\0';
        fits_read_record(file, ihead, header, &fstat);
        if (fstat != 0) {
            fstat = 0;
            fits_clear_errmsg();
            continue;
        }
        outputMessage("", header, &status);
    }
    return shown.messages;
}

} // namespace

TEST_F(ShowHeaderTest, ListsEachCardAsTheReferenceCardByCardDoes) {
    using namespace std::string_view_literals;
    hdrtest::Cards cards = {"SIMPLE  =                    T",
                            "BITPIX  =                    8",
                            "NAXIS   =                    0",
                            CARET_CARD,
                            "",
                            "COMMENT   "};
    for (const std::string &odd :
         {hdrtest::card("NULIN   = 'a\0b'"sv), hdrtest::card("NULEND  = 'ab'  \0"sv),
          hdrtest::card("NULLAST = 'ab'").substr(0, 79) + '\0', std::string(80, '\0'),
          hdrtest::card("CONTROL = 'a\x01\tb\x7f'"), hdrtest::card("HIGH    = 'caf\xe9'")})
        cards.push_back(odd);
    for (int i = 0; static_cast<int>(cards.size()) < 2100; ++i)
        cards.push_back("KEY" + std::to_string(i) + " = " + std::to_string(i));
    hdrtest::writeRawPrimary("odd.fits", cards);
    UnitFile file = UnitFile::open("odd.fits");
    Lines expected = Lines{"", ">> Displaying headers for FITS file odd.fits:", "",
                           ">> Header for primary HDU 1 (the current HDU):", ""} +
                     referenceCardLines(file.fits());
    ASSERT_EQ(expected.size(), 5 + cards.size());

    fyrtest::Shown shown;
    showheader(file, 0);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, expected);
}
