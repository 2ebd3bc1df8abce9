// fyrHd2fc, fyrFc2hd, fyrClean, fyrShowHeader: the C functions carry
// pointers, flags and status to their routines; a pointer CFITSIO cannot
// give a unit, the object library's own status, a non-zero status and a
// null file each stop them as the C binding's steps say.
#include "header_test.h"
#include "routine_test.h"

#include <algorithm>
#include <functional>
#include <memory>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;
using hdrtest::headerCards;
using hdrtest::UnitFile;
using Texts = std::vector<std::string>;

namespace {

class HeaderCBindingTest : public hdrtest::HeaderTest {
  protected:
    void TearDown() override {
        *kelGetStatusPtr() = 0;
        HeaderTest::TearDown();
    }
    static KelFitsChan *pointerOf(int fc) {
        int kstat = 0;
        return static_cast<KelFitsChan *>(kelI2P(fc, &kstat));
    }
};

bool contains(const Texts &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const Cards STRUCTURE = {
    card("SIMPLE  =                    T"), card("BITPIX  =                    8"),
    card("NAXIS   =                    0"), card("EXTEND  =                    T")};

TEST_F(HeaderCBindingTest, CarryTheirArgumentsToTheRoutines) {
    fyrtest::writePrimaryWithCards("in.fits",
                                   {card("OBJECT  = 'M31     '"), card("CTYPE1  = 'RA---TAN'"),
                                    card("HISTORY read, cleaned and written")});
    UnitFile in = UnitFile::open("in.fits");
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    fyrHd2fc(in.fits(), pointerOf(fc), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(cardsOf(fc), headerCards(in.fits()));

    fyrClean(pointerOf(fc), &status);
    ASSERT_EQ(status, 0);
    const Cards cleaned = hdrtest::withoutKeywords(
        headerCards(in.fits()), {"SIMPLE", "BITPIX", "NAXIS", "EXTEND", "CTYPE1"});
    EXPECT_EQ(cardsOf(fc), cleaned);

    // A clear flag of 7 is true: the new file's own cards go first. Then
    // the cleaned cards follow without clearing.
    UnitFile out = UnitFile::create("out.fits");
    fyrFc2hd(pointerOf(channelOf(STRUCTURE)), 7, out.fits(), &status);
    fyrFc2hd(pointerOf(fc), 0, out.fits(), &status);
    ASSERT_EQ(status, 0);
    Cards expected = STRUCTURE;
    expected.insert(expected.end(), cleaned.begin(), cleaned.end());
    EXPECT_EQ(headerCards(out.fits()), expected);

    // An all flag of 5 is true: with an image extension current, the
    // primary HDU is listed too. (The extension's data are written so that
    // CFITSIO counts it: a new HDU still being defined is not counted.)
    long naxes[1] = {2};
    unsigned char pixels[2] = {1, 2};
    int fstat = 0;
    fits_create_img(out.fits(), BYTE_IMG, 1, naxes, &fstat);
    fits_write_img(out.fits(), TBYTE, 1, 2, pixels, &fstat);
    ASSERT_EQ(fstat, 0);
    for (int all : {5, 0}) {
        fyrtest::Shown shown;
        fyrShowHeader(out.fits(), all, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(contains(shown.messages, ">> Header for primary HDU 1:"), all != 0);
        EXPECT_TRUE(contains(shown.messages, ">> Header for image HDU 2 (the current HDU):"));
    }
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
}

// Every unit of CFITSIO's table is reserved, so a file opened with plain
// fits_open_file gets none: the export is reported with the general
// error status and the routine, called with that status, does nothing.
TEST_F(HeaderCBindingTest, UnexportablePointerIsReportedAndNothingIsDone) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31     '")});
    fitsfile *plain = nullptr;
    int fstat = 0;
    fits_open_file(&plain, "plain.fits", READWRITE, &fstat);
    ASSERT_EQ(fstat, 0);
    const Cards header = headerCards(plain);
    const Cards held = {card("HELD    = 1")};
    int fc = channelOf(held);

    auto full = std::make_unique<fyrtest::FullUnitTable>();
    ASSERT_GT(full->size(), 0u);

    const std::pair<const char *, std::function<void(int *)>> calls[] = {
        {"fyrHd2fc", [&](int *s) { fyrHd2fc(plain, pointerOf(fc), s); }},
        {"fyrFc2hd", [&](int *s) { fyrFc2hd(pointerOf(fc), 1, plain, s); }},
        {"fyrShowHeader", [&](int *s) { fyrShowHeader(plain, 1, s); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        fyrtest::discardReports();
        fyrtest::Shown shown;
        status = 0;
        call(&status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
        EXPECT_EQ(cardsOf(fc), held);
        EXPECT_EQ(headerCards(plain), header);
        EXPECT_TRUE(shown.messages.empty());
    }

    // The pointer is converted before the object library's status is
    // looked at, so its failure is reported even then.
    fyrtest::discardReports();
    KelFitsChan *pointer = pointerOf(fc);
    *kelGetStatusPtr() = KEL__ERROR;
    status = 0;
    fyrHd2fc(plain, pointer, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
    *kelGetStatusPtr() = 0;

    full.reset();
    fits_close_file(plain, &fstat);
    EXPECT_EQ(fstat, 0);
}

// With the object library's status set, the functions that take a
// FitsChan return before their routine: *status keeps the caller's 0,
// nothing is reported, and neither the FitsChan nor the file changes.
TEST_F(HeaderCBindingTest, ObjectLibraryStatusStopsThemBeforeTheRoutine) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31     '")});
    UnitFile file = UnitFile::open("plain.fits", "UPDATE");
    const Cards header = headerCards(file.fits());
    const Cards held = {card("SIMPLE  =                    T"), card("CTYPE1  = 'RA---TAN'")};
    int fc = channelOf(held);
    KelFitsChan *pointer = pointerOf(fc);

    const std::pair<const char *, std::function<void(int *)>> calls[] = {
        {"fyrHd2fc", [&](int *s) { fyrHd2fc(file.fits(), pointer, s); }},
        {"fyrFc2hd", [&](int *s) { fyrFc2hd(pointer, 1, file.fits(), s); }},
        {"fyrClean", [&](int *s) { fyrClean(pointer, s); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        *kelGetStatusPtr() = KEL__ERROR;
        status = 0;
        call(&status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(*kelGetStatusPtr(), KEL__ERROR);
        *kelGetStatusPtr() = 0;
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        EXPECT_EQ(cardsOf(fc), held);
        EXPECT_EQ(headerCards(file.fits()), header);
    }
}

// A non-zero *status comes back as it was, with no new report and nothing
// done; a null file pointer is no file, which the routine reports.
TEST_F(HeaderCBindingTest, NonZeroStatusComesBackUnchangedAndNullIsNoFile) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31     '")});
    UnitFile file = UnitFile::open("plain.fits", "UPDATE");
    const Cards header = headerCards(file.fits());
    const Cards held = {card("SIMPLE  =                    T"), card("CTYPE1  = 'RA---TAN'")};
    int fc = channelOf(held);
    KelFitsChan *pointer = pointerOf(fc);

    struct Call {
        const char *name;
        std::function<void(fitsfile *, int *)> run;
    };
    const Call calls[] = {
        {"FYR_HD2FC", [&](fitsfile *f, int *s) { fyrHd2fc(f, pointer, s); }},
        {"FYR_FC2HD", [&](fitsfile *f, int *s) { fyrFc2hd(pointer, 1, f, s); }},
        {"FYR_CLEAN", [&](fitsfile *, int *s) { fyrClean(pointer, s); }},
        {"FYR_SHOWHEADER", [&](fitsfile *f, int *s) { fyrShowHeader(f, 1, s); }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        fyrtest::Shown shown;
        status = 77;
        call.run(file.fits(), &status);
        EXPECT_EQ(status, 77);
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        EXPECT_EQ(cardsOf(fc), held);
        EXPECT_EQ(headerCards(file.fits()), header);
        EXPECT_TRUE(shown.messages.empty());

        if (std::string(call.name) == "FYR_CLEAN") continue;
        status = 0;
        call.run(nullptr, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (Texts{std::string(call.name) + ": No FITS file is open under unit -999."}));
        fyrtest::discardReports();
    }
}

// A C caller's own CFITSIO files, handed to the C functions and closed by
// CFITSIO: each call gives back the unit under which it entered the file,
// so that a night of files leaves CFITSIO's unit table as it was (it has
// fewer than 10,000 units).
TEST_F(HeaderCBindingTest, CallersOwnFilesLeaveNoUnitBehind) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31     '")});
    const int before = fyrtest::unitsInUse();
    KelFitsChan *pointer = pointerOf(channelOf({}));
    fyrtest::Shown shown;
    int round = 0;
    for (; round < 12000; ++round) {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, "plain.fits", READONLY, &fstat);
        fyrHd2fc(fptr, pointer, &status);
        fyrShowHeader(fptr, 0, &status);
        fits_close_file(fptr, &fstat);
        shown.messages.clear();
        if (status != 0 || fstat != 0) break;
    }
    EXPECT_EQ(round, 12000) << ::testing::PrintToString(fyrtest::pendingTexts());
    EXPECT_EQ(fyrtest::unitsInUse(), before);

    fitsfile *opened = nullptr;
    int blockf = 0;
    fyrOpen("plain.fits", "READ", &opened, &blockf, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
    EXPECT_NE(opened, nullptr);
    fyrClose(&opened, &status);
    EXPECT_EQ(fyrtest::unitsInUse(), before);
}

// A unit that the file already had stays with it: one under which fyr
// opened the file, and one the caller asked CFITSIO for.
TEST_F(HeaderCBindingTest, UnitsTheFileAlreadyHadStay) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31     '")});
    KelFitsChan *pointer = pointerOf(channelOf({}));
    fyrtest::Shown shown;

    fitsfile *opened = nullptr;
    int blockf = 0;
    fyrOpen("plain.fits", "READ", &opened, &blockf, &status);
    ASSERT_EQ(status, 0);
    const int fyrs = CFITS2Unit(opened);
    const int inUse = fyrtest::unitsInUse();
    fyrHd2fc(opened, pointer, &status);
    fyrShowHeader(opened, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CUnit2FITS(fyrs), opened) << "fyr's own unit was given back";
    EXPECT_EQ(fyrtest::unitsInUse(), inUse);

    fitsfile *callers = nullptr;
    int fstat = 0;
    fits_open_file(&callers, "plain.fits", READONLY, &fstat);
    const int theirs = CFITS2Unit(callers);
    fyrHd2fc(callers, pointer, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CUnit2FITS(theirs), callers) << "the caller's unit was given back";

    fyrClose(&opened, &status);
    fyrClose(&callers, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(callers, nullptr);
}

} // namespace
