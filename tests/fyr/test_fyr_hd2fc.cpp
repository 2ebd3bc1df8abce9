// fyr_hd2fc: the header of the current HDU into a FitsChan -- cards in
// order, refused cards left out with one warning, an empty header, the
// inherited status, and its failures (card count, FitsChan, unit); and
// the routine against the reference that copies card by card, on a table
// of headers, files compressed, cut, filtered and being written, and the
// files of the fuzz corpus.
#include "hd2fc_reference.h"
#include "header_test.h"
#include "internal/hdu_moves.h"

#include <fyrenv/units.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;
using hdrtest::UnitFile;

namespace {

class Hd2fcTest : public hdrtest::HeaderTest {
  protected:
    // A FitsChan of two cards whose second card is current: what a call
    // that must leave the FitsChan alone is checked against.
    int heldChannel() {
        int fc = channelOf({card("OLD1    = 1"), card("OLD2    = 2")});
        kelSetCard(fc, 2, &status);
        return fc;
    }
    void expectHeldChannel(int fc) {
        EXPECT_EQ(cardsOf(fc), (Cards{card("OLD1    = 1"), card("OLD2    = 2")}));
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), 2) << "the current card moved";
    }
};

const Cards STRUCTURE = {card("SIMPLE  =                    T"),
                         card("BITPIX  =                    8"),
                         card("NAXIS   =                    0")};

Cards withStructure(const Cards &cards) {
    Cards all = STRUCTURE;
    all.insert(all.end(), cards.begin(), cards.end());
    return all;
}

struct RefusalCase {
    const char *name;
    Cards header;        // after SIMPLE, BITPIX, NAXIS
    Cards kept;          // what the FitsChan must hold after them
    const char *warning; // what the error stream shows, or null
};

// Cards with a byte outside printable ASCII: the FitsChan refuses them,
// while CFITSIO reads them as they stand (its writing routines would mend
// them, so the fixture is written byte by byte).
const std::string BAD_CONTROL = card("BADCTRL = 'a\x01z'");
const std::string BAD_DELETE = card("BADDEL  = 'a\x7fz'");
const std::string BAD_HIGH = card("BADHIGH = 'caf\xe9'");

// Cards holding a NUL: inside a string, after the text among the trailing
// blanks, and in the last column. Taken as C strings they would come in
// cut short at the NUL.
using namespace std::string_view_literals;
const std::string NUL_INSIDE = card("NULKEY  = 'a\0b'"sv);
const std::string NUL_AFTER = card("NULEND  = 'ab'  \0"sv);
const std::string NUL_LAST = card("NULLAST = 'ab'").substr(0, 79) + '\0';

const RefusalCase REFUSAL_CASES[] = {
    {"every card taken",
     {card("OBJECT  = 'M31     '"), card("COMMENT a comment"), card(""), card("HISTORY a history"),
      card("OBJECT  = 'again   '")},
     {card("OBJECT  = 'M31     '"), card("COMMENT a comment"), card(""), card("HISTORY a history"),
      card("OBJECT  = 'again   '")},
     nullptr},
    {"one card refused",
     {card("GOOD1   = 1"), BAD_CONTROL, card("GOOD2   = 2")},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 1 FITS header cards could not be read and were not used."},
    {"three cards refused, one of them the last",
     {card("GOOD1   = 1"), BAD_CONTROL, BAD_DELETE, card("GOOD2   = 2"), BAD_HIGH},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 3 FITS header cards could not be read and were not used."},
    {"cards holding a NUL",
     {card("GOOD1   = 1"), NUL_INSIDE, NUL_AFTER, NUL_LAST, card("GOOD2   = 2")},
     {card("GOOD1   = 1"), card("GOOD2   = 2")},
     "! WARNING: 3 FITS header cards could not be read and were not used."},
};

TEST_F(Hd2fcTest, CopiesTheHeaderInOrderLeavingOutRefusedCardsWithOneWarning) {
    for (const RefusalCase &test : REFUSAL_CASES) {
        SCOPED_TRACE(test.name);
        fyrtest::discardReports();
        hdrtest::writeRawPrimary("raw.fits", withStructure(test.header));
        UnitFile file = UnitFile::open("raw.fits");
        int fc = heldChannel();
        int earlier = FYR__ERROR;
        reportError("EARLIER", "a report the caller has pending", &earlier);

        fyrtest::Shown shown;
        status = 0;
        fyr_hd2fc_(file.unitPtr(), &fc, &status);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(cardsOf(fc), withStructure(test.kept)) << "the cards held before must be gone";
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), 1) << "the first card must be current";
        if (test.warning != nullptr) {
            EXPECT_EQ(shown.errors, (std::vector<std::string>{test.warning}));
        } else {
            EXPECT_TRUE(shown.errors.empty());
        }
        EXPECT_TRUE(shown.messages.empty());
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"a report the caller has pending"}))
            << "a refused card's report must be discarded, the caller's kept";
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
    }
}

TEST_F(Hd2fcTest, HeaderOfOnlyEndGivesAnEmptyChannel) {
    UnitFile file = UnitFile::create("empty.fits");
    int fstat = 0;
    fits_create_hdu(file.fits(), &fstat);
    ASSERT_EQ(fstat, 0);
    int fc = heldChannel();

    fyrtest::Shown shown;
    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(cardsOf(fc).empty());
    EXPECT_TRUE(shown.errors.empty()) << "no card was left out, so no warning";
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);

    // Give the new HDU the cards it needs so that the file closes cleanly.
    for (const char *text :
         {"XTENSION= 'IMAGE   '", "BITPIX  = 8", "NAXIS   = 0", "PCOUNT  = 0", "GCOUNT  = 1"})
        fits_write_record(file.fits(), text, &fstat);
    EXPECT_EQ(fstat, 0);
    EXPECT_TRUE(file.close());
}

TEST_F(Hd2fcTest, NonZeroStatusOnEntryDoesNothing) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31'")});
    UnitFile file = UnitFile::open("plain.fits");
    int fc = heldChannel();

    fyrtest::Shown shown;
    status = 123;
    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, 123);
    expectHeldChannel(fc);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
    EXPECT_TRUE(shown.errors.empty());
}

TEST_F(Hd2fcTest, FailedCardCountIsReportedAndTheChannelKept) {
    {
        UnitFile maker = UnitFile::create("two.fits");
        long naxes[2] = {4, 3};
        int fstat = 0;
        fits_create_img(maker.fits(), SHORT_IMG, 2, naxes, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    UnitFile file = UnitFile::open("two.fits[1]", "UPDATE");
    hdrtest::deleteHduUnder(file.fits());
    int fc = heldChannel();

    fyr_hd2fc_(file.unitPtr(), &fc, &status);

    EXPECT_EQ(status, FYR__ERROR);
    char described[FLEN_STATUS] = "";
    fits_get_errstatus(END_OF_FILE, described);
    std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "FYR_HD2FC_NHEAD");
    EXPECT_EQ(reports[0].text, "FTGHSP: Error obtaining the number of header cards.   Error was:");
    EXPECT_EQ(reports[1].name, "FITSIO_ERR");
    EXPECT_EQ(reports[1].text, described);
    expectHeldChannel(fc);
}

TEST_F(Hd2fcTest, IdentifierOfNoFitsChanReturnsTheObjectLibrarysFailure) {
    fyrtest::writePrimaryWithCards("plain.fits", {card("OBJECT  = 'M31'")});
    UnitFile file = UnitFile::open("plain.fits");
    int map = kelKeyMap(" ", &status);
    int annulled = kelFitsChan(nullptr, nullptr, " ", &status);
    kelAnnul(annulled, &status);
    ASSERT_EQ(status, 0);

    for (int fc : {map, annulled, 0}) {
        SCOPED_TRACE("identifier " + std::to_string(fc));
        fyrtest::discardReports();
        fyrtest::Shown shown;
        status = 0;
        fyr_hd2fc_(file.unitPtr(), &fc, &status);
        EXPECT_EQ(status, KEL__ERROR);
        std::vector<std::string> texts = fyrtest::pendingTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].starts_with("kelEmptyFits: ")) << texts[0];
        EXPECT_TRUE(shown.errors.empty()) << "the failure must not become a warning";
    }
}

TEST_F(Hd2fcTest, UnitWithoutAnOpenFileIsReported) {
    int reserved = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(status, 0);
    int fc = heldChannel();

    for (int unit : {reserved, FYR__NOLUN, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        fyrtest::discardReports();
        status = 0;
        fyr_hd2fc_(&unit, &fc, &status);
        EXPECT_EQ(status, FYR__ERROR);
        std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text,
                  "FYR_HD2FC: No FITS file is open under unit " + std::to_string(unit) + ".");
        expectHeldChannel(fc);
    }
    releaseUnit(reserved, &status);
}

} // namespace

// ---- The routine against the reference that copies card by card ----

// How a header is opened for each side of a comparison: through fyr_open
// or by the caller with CFITSIO, under a name that may choose an HDU or
// filter the file.
struct Opening {
    std::string name;
    bool byCaller = false;
};

class OpenedFile {
  public:
    explicit OpenedFile(const Opening &how) : how_(how) {
        int status = 0;
        if (how.byCaller) {
            fits_open_file(&file_, how.name.c_str(), READONLY, &status);
        } else {
            int blockf = 0;
            fyr_open_(how.name.data(), "READ", &unit_, &blockf, &status,
                      static_cast<fyr::FortranLength>(how.name.size()), 4);
            file_ = status == 0 ? CUnit2FITS(unit_) : nullptr;
        }
        if (status != 0) throw std::runtime_error("cannot open " + how.name);
    }
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;
    ~OpenedFile() {
        int status = 0;
        if (how_.byCaller) {
            fits_close_file(file_, &status);
        } else {
            fyr_close_(&unit_, &status);
        }
        fits_clear_errmsg();
    }
    fitsfile *fits() const { return file_; }

  private:
    Opening how_;
    fitsfile *file_ = nullptr;
    int unit_ = FYR__NOLUN;
};

// The first card (from 0) where two lists of cards differ, for a failure
// that a list of thousands of cards would hide.
std::string firstDifference(const Cards &routine, const Cards &reference) {
    std::size_t i = 0;
    while (i < routine.size() && i < reference.size() && routine[i] == reference[i])
        ++i;
    return "card " + std::to_string(i) + " of " + std::to_string(routine.size()) + " against " +
           std::to_string(reference.size()) + ": " + (i < routine.size() ? routine[i] : "none") +
           " against " + (i < reference.size() ? reference[i] : "none");
}

void expectSameOutcome(const hd2fcref::Outcome &reference, const hd2fcref::Outcome &routine) {
    EXPECT_TRUE(routine.cards == reference.cards)
        << firstDifference(routine.cards, reference.cards);
    EXPECT_EQ(routine.current, reference.current);
    EXPECT_EQ(routine.status, reference.status);
    EXPECT_EQ(routine.shown, reference.shown);
    EXPECT_EQ(routine.pending, reference.pending);
    EXPECT_EQ(routine.fitsio, reference.fitsio);
    EXPECT_EQ(routine.keys, reference.keys);
    EXPECT_EQ(routine.nextKey, reference.nextKey) << "CFITSIO's next keyword";
}

// Both copies of HDU `hdu` (from 1; 0: the HDU the opening makes
// current), each on a file opened afresh, after `prepare` on it.
template <class Prepare> void expectAsByReference(const Opening &how, int hdu, Prepare &&prepare) {
    hd2fcref::Outcome outcomes[2];
    for (int side = 0; side < 2; ++side) {
        OpenedFile file(how);
        int fstat = 0;
        if (hdu != 0) fyr::moveToHdu(file.fits(), hdu, nullptr, &fstat);
        fits_clear_errmsg();
        if (fstat != 0) return;
        prepare(file.fits());
        outcomes[side] = hd2fcref::observe(file.fits(), side == 0 ? hd2fcref::referenceHd2fc
                                                                  : hd2fcref::routineHd2fc);
    }
    expectSameOutcome(outcomes[0], outcomes[1]);
}

void expectAsByReference(const Opening &how, int hdu = 0) {
    expectAsByReference(how, hdu, [](fitsfile *) {});
}

// Headers whose cards the FitsChan takes, refuses or cannot be given, in
// the runs the routine reads: more than one record, more than one run of
// the FitsChan's checks, refused cards on both sides of a run's end.
std::vector<std::pair<const char *, Cards>> differentialHeaders() {
    Cards ordinary = {card("OBJECT  = 'M31     '           / the object"),
                      card("LONGSTR = 'a long string that goes on &'"),
                      card("CONTINUE  'and on &'"),
                      card("CONTINUE  'to its end'"),
                      card("HIERARCH ESO DET CHIP NAME = 'ccd1' / a hierarchical keyword"),
                      card(""),
                      card("COMMENT a comment"),
                      card("HISTORY a history"),
                      card("OBJECT  = 'again   '"),
                      card("object  = 'lower case'"),
                      card("BAD KEY = 1"),
                      card("KEY1 = 5"),
                      card("END1    = 1"),
                      card("ENDTIME = 1"),
                      card("        =  'no keyword'")};
    Cards nuls = {
        card("NULIN   = 'a\0b'"sv),
        card("NULEND  = 'ab'  \0"sv),
        card("NULLAST = 'ab'").substr(0, 79) + '\0',
        card("NULBLANK= 'ab'").substr(0, 78) + " " + '\0',
        card("NULTWO  = 'ab'").substr(0, 78) + std::string(2, '\0'),
        std::string(80, '\0'),
        '\0' + card("FIRSTNUL= 1").substr(1),
        card("ALL80COL= '" + std::string(67, 'x') + "'").substr(0, 79) + '\0',
    };
    Cards bytes = {BAD_CONTROL, BAD_DELETE, BAD_HIGH, card("TAB     = 'a\tb'")};
    Cards many;
    for (int i = 0; i < 2500; ++i) {
        char text[FLEN_CARD];
        std::snprintf(text, sizeof text, "K%07d = %d", i, i);
        many.push_back(i % 97 == 0 ? BAD_HIGH : i % 211 == 0 ? NUL_INSIDE : card(text));
    }
    Cards mixed = ordinary;
    mixed.insert(mixed.end(), nuls.begin(), nuls.end());
    mixed.insert(mixed.end(), bytes.begin(), bytes.end());
    return {{"no card but the structure", {}},
            {"CONTINUE, HIERARCH, blank, duplicate and odd keywords", ordinary},
            {"NUL bytes", nuls},
            {"bytes outside printable ASCII", bytes},
            {"2,500 cards with refused ones among them", many},
            {"all kinds", mixed}};
}

TEST_F(Hd2fcTest, CopiesAsTheReferenceCardByCardDoes) {
    for (const auto &[what, cards] : differentialHeaders()) {
        SCOPED_TRACE(what);
        hdrtest::writeRawPrimary("raw.fits", withStructure(cards));
        expectAsByReference({"raw.fits"});
        expectAsByReference({"raw.fits", true});
        // With CFITSIO's next keyword moved on and a card read already.
        expectAsByReference({"raw.fits", true}, 0, [](fitsfile *file) {
            char text[FLEN_CARD];
            int fstat = 0;
            fits_read_record(file, 2, text, &fstat);
        });
    }
}

TEST_F(Hd2fcTest, CopiesCompressedCutAndFilteredFilesAsTheReferenceDoes) {
    const Cards ordinary = differentialHeaders()[1].second;
    hdrtest::writeRawPrimary("raw.fits", withStructure(differentialHeaders().back().second));
    int exitCode = 0;
    fyrtest::run("gzip -c raw.fits > raw.fits.gz", &exitCode);
    ASSERT_EQ(exitCode, 0);
    expectAsByReference({"raw.fits.gz"});
    expectAsByReference({"raw.fits.gz", true});

    // The file ends inside the last block of an extension's header, before
    // or after its END. CFITSIO refuses the caller's move there, and both
    // copies work on what it left current.
    std::string extension;
    for (const char *text : {"XTENSION= 'IMAGE   '", "BITPIX  = 8", "NAXIS   = 0", "PCOUNT  = 0",
                             "GCOUNT  = 1", "OBJECT  = 'cut'", "END"})
        extension += card(text);
    std::string primary;
    {
        std::ifstream in("raw.fits", std::ios::binary);
        primary.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (std::size_t cut : {extension.size(), extension.size() + 1, extension.size() - 40,
                            extension.size() - 80, extension.size() - 120}) {
        SCOPED_TRACE("extension cut after byte " + std::to_string(cut));
        std::ofstream("cut.fits", std::ios::binary) << primary << extension.substr(0, cut);
        expectAsByReference({"cut.fits", true}, 0, [](fitsfile *file) {
            int fstat = 0;
            fits_movabs_hdu(file, 2, nullptr, &fstat);
        });
    }

    // An extension chosen by the name, and a table filtered into memory.
    {
        UnitFile maker = UnitFile::create("table.fits");
        int fstat = 0;
        const char *types[] = {"N"};
        const char *forms[] = {"J"};
        fits_create_tbl(maker.fits(), BINARY_TBL, 3, 1, const_cast<char **>(types),
                        const_cast<char **>(forms), nullptr, "T", &fstat);
        int values[] = {1, 2, 3};
        fits_write_col(maker.fits(), TINT, 1, 1, 1, 3, values, &fstat);
        for (const std::string &text : ordinary)
            fits_write_record(maker.fits(), text.c_str(), &fstat);
        fits_clear_errmsg();
    }
    expectAsByReference({"table.fits[1]"});
    expectAsByReference({"table.fits[T][N > 1]", true});
    expectAsByReference({"table.fits[0]"});
    expectAsByReference({"table.fits"}, 2);
}

TEST_F(Hd2fcTest, CopiesAHeaderCutShortUnderTheOpenFileAsTheReferenceDoes) {
    // Records that CFITSIO has not read yet are gone when the copy reads
    // them: those cards cannot be read, by either copy, and the copy goes
    // on past them to the end. The cuts fall on a record's end and inside
    // one, before and after the records the open has read.
    hdrtest::writeRawPrimary("raw.fits", withStructure(differentialHeaders()[4].second));
    std::string bytes;
    {
        std::ifstream in("raw.fits", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (std::size_t cut : {2880 * 3, 2880 * 3 + 1000, 2880 * 40 + 80, 2880 * 60}) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        hd2fcref::Outcome outcomes[2];
        for (int side = 0; side < 2; ++side) {
            std::ofstream("whole.fits", std::ios::binary) << bytes;
            OpenedFile file({"whole.fits", true});
            std::filesystem::resize_file("whole.fits", cut);
            outcomes[side] = hd2fcref::observe(file.fits(), side == 0 ? hd2fcref::referenceHd2fc
                                                                      : hd2fcref::routineHd2fc);
        }
        expectSameOutcome(outcomes[0], outcomes[1]);
        EXPECT_FALSE(outcomes[0].shown.empty()) << "cards were left out";
    }
}

TEST_F(Hd2fcTest, CopiesAHeaderBeingWrittenAsTheReferenceDoes) {
    const Cards ordinary = differentialHeaders()[1].second;
    for (int side = 0; side < 2; ++side) {
        UnitFile file = UnitFile::create("new.fits");
        int fstat = 0;
        fits_create_img(file.fits(), BYTE_IMG, 0, nullptr, &fstat);
        for (const std::string &text : ordinary)
            fits_write_record(file.fits(), text.c_str(), &fstat);
        fits_clear_errmsg();
        static hd2fcref::Outcome first;
        hd2fcref::Outcome outcome = hd2fcref::observe(
            file.fits(), side == 0 ? hd2fcref::referenceHd2fc : hd2fcref::routineHd2fc);
        if (side == 0) {
            first = outcome;
        } else {
            expectSameOutcome(first, outcome);
        }
    }
}

// A long header read straight from the disk while CFITSIO holds changed
// records of it that it has not written out yet: the copy has the changes.
TEST_F(Hd2fcTest, CopiesALongHeaderChangedInCfitsiosBuffersAsTheReferenceDoes) {
    hdrtest::writeRawPrimary("long.fits", withStructure(differentialHeaders()[4].second));
    for (const char *keyword : {"K0000005", "K0001500", "K0002499"}) {
        SCOPED_TRACE(keyword);
        hd2fcref::Outcome outcomes[2];
        for (int side = 0; side < 2; ++side) {
            std::filesystem::copy_file("long.fits", "changed.fits",
                                       std::filesystem::copy_options::overwrite_existing);
            fitsfile *file = nullptr;
            int fstat = 0;
            fits_open_file(&file, "changed.fits", READWRITE, &fstat);
            fits_update_key_str(file, keyword, "changed", "in the buffers only", &fstat);
            fits_write_record(file, card("ADDED   = 'at the end'").c_str(), &fstat);
            ASSERT_EQ(fstat, 0);
            outcomes[side] = hd2fcref::observe(file, side == 0 ? hd2fcref::referenceHd2fc
                                                               : hd2fcref::routineHd2fc);
            fits_close_file(file, &fstat);
        }
        expectSameOutcome(outcomes[0], outcomes[1]);
        EXPECT_NE(std::find_if(outcomes[1].cards.begin(), outcomes[1].cards.end(),
                               [&](const std::string &text) {
                                   return text.starts_with(keyword) &&
                                          text.find("changed") != std::string::npos;
                               }),
                  outcomes[1].cards.end());
    }
}

// An empty corpus, or one of which no HDU opens, compares nothing: a
// failure, not a pass.
TEST_F(Hd2fcTest, CopiesEveryHduOfTheFuzzCorpusAsTheReferenceDoes) {
    int files = 0;
    int compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(FYR_FILE_CORPUS)) {
        ++files;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        fitsfile *probe = nullptr;
        int fstat = 0;
        fits_open_file(&probe, path.c_str(), READONLY, &fstat);
        int hdus = fstat == 0 ? fyr::hduCount(probe) : 0;
        fits_close_file(probe, &fstat);
        fits_clear_errmsg();
        for (int hdu = 1; hdu <= hdus; ++hdu, ++compared) {
            SCOPED_TRACE("HDU " + std::to_string(hdu));
            expectAsByReference({path, true}, hdu);
        }
    }
    EXPECT_GT(files, 0) << FYR_FILE_CORPUS " holds no file";
    EXPECT_GT(compared, files) << "HDUs compared";
}
