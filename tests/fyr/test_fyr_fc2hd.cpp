// fyr_fc2hd: the cards of a FitsChan written at the end of the current
// header -- a round trip through fyr_hd2fc that CFITSIO, fitsverify and
// astropy agree on; appending and clearing; END cards; cards CFITSIO
// refuses; the inherited status and the failures of the object library,
// the card count and the unit.
#include "fc2hd_reference.h"
#include "header_test.h"

#include <fyrenv/units.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;
using hdrtest::headerCards;
using hdrtest::UnitFile;

namespace {

class Fc2hdTest : public hdrtest::HeaderTest {
  protected:
    void fc2hd(int fc, int clear, const UnitFile &file) {
        fyr_fc2hd_(&fc, &clear, file.unitPtr(), &status);
    }
};

// A value long enough for three cards, with quotes and an ampersand in it.
const char LONG_TEXT[] = "This value runs over several cards, O'Neill's quote and an ampersand & "
                         "included, so that CFITSIO must carry it on CONTINUE cards to its end.";

// A primary image whose header holds what a reader could get wrong: a
// quote in a string, a long string on CONTINUE cards, a HIERARCH keyword,
// commentary and blank cards, and a keyword written twice.
void writeRichImage(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    long naxes[2] = {4, 3};
    fits_create_img(file, SHORT_IMG, 2, naxes, &fstat);
    short pixels[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    fits_write_img(file, TSHORT, 1, 12, pixels, &fstat);
    fits_write_key_str(file, "OBJECT", "M31", "target", &fstat);
    fits_write_key_str(file, "OBSERVER", "O'Brien", "a quote inside the string", &fstat);
    fits_write_key_longwarn(file, &fstat);
    fits_write_key_longstr(file, "LONGSTR", LONG_TEXT, "carried on CONTINUE cards", &fstat);
    fits_write_key_str(file, "HIERARCH ESO DET CHIP NAME", "CCD-42 left", "a HIERARCH keyword",
                       &fstat);
    fits_write_key_dbl(file, "EXPTIME", 1234.5, 6, "seconds", &fstat);
    fits_write_key_log(file, "FLAG", 1, "a logical", &fstat);
    fits_write_key_lng(file, "REPEAT", 1, "first of two", &fstat);
    fits_write_comment(file, "a comment card", &fstat);
    fits_write_record(file, "        ", &fstat);
    fits_write_history(file, "a history card", &fstat);
    fits_write_key_lng(file, "REPEAT", 2, "second of two", &fstat);
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot write " + path);
}

// astropy's reading of HDU `hdu` (from 0): "KEYWORD<tab>value" lines.
std::vector<std::string> astropyCards(const std::string &path, int hdu) {
    int rc = 0;
    std::string output =
        fyrtest::run(std::string("/usr/bin/python3 ") + FYR_HEADER_FIDELITY_SCRIPT + " '" + path +
                         "' " + std::to_string(hdu),
                     &rc);
    EXPECT_EQ(rc, 0) << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines of astropy's reading whose keyword is not structural.
std::vector<std::string> withoutStructure(const std::vector<std::string> &lines) {
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        std::string keyword = line.substr(0, line.find('\t'));
        bool structural = keyword == "SIMPLE" || keyword == "XTENSION" || keyword == "BITPIX" ||
                          keyword == "EXTEND" || keyword == "PCOUNT" || keyword == "GCOUNT" ||
                          keyword.starts_with("NAXIS");
        if (!structural) kept.push_back(line);
    }
    return kept;
}

const std::vector<std::string> STRUCTURAL = {"SIMPLE", "XTENSION", "BITPIX", "NAXIS",
                                             "EXTEND", "PCOUNT",   "GCOUNT"};

// The rich header read into a FitsChan, cleaned of its structure and
// written after the structure of a new image extension: every other card
// must arrive byte for byte, in order, and the file must stay valid.
TEST_F(Fc2hdTest, RoundTripThroughAFitsChanKeepsEveryCard) {
    const std::string source = dir.file("rich.fits");
    const std::string target = dir.file("copy.fits");
    writeRichImage(source);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    Cards read;
    {
        UnitFile in = UnitFile::open(source);
        read = headerCards(in.fits());
        fyr_hd2fc_(in.unitPtr(), &fc, &status);
    }
    fyr_clean_(&fc, &status);
    ASSERT_EQ(status, 0);

    Cards written;
    {
        UnitFile out = UnitFile::create(target);
        long naxes[2] = {4, 3};
        short pixels[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        int fstat = 0;
        fits_create_img(out.fits(), SHORT_IMG, 2, naxes, &fstat);
        fits_write_img(out.fits(), TSHORT, 1, 12, pixels, &fstat);
        ASSERT_EQ(fstat, 0);
        fc2hd(fc, 0, out);
        ASSERT_EQ(status, 0);
        written = headerCards(out.fits());
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);

    Cards expected = hdrtest::withoutKeywords(read, STRUCTURAL);
    ASSERT_EQ(expected.size(), 20u) << "the fixture is not what the test expects";
    EXPECT_EQ(hdrtest::withoutKeywords(written, STRUCTURAL), expected);
    ASSERT_EQ(written.size(), 7u + expected.size()) << "only the extension's structure is added";
    EXPECT_TRUE(written[0].starts_with("XTENSION= 'IMAGE   '")) << written[0];

    if (!fyrtest::haveFitsverify()) {
        GTEST_SKIP() << "fitsverify is missing: the written file is not verified";
    }
    EXPECT_EQ(fyrtest::fitsverifyErrors(target), "");
    if (!fyrtest::haveAstropy()) {
        GTEST_SKIP() << "astropy is missing under /usr/bin/python3: the written header was not "
                        "read by a second reader";
    }
    std::vector<std::string> original = withoutStructure(astropyCards(source, 0));
    std::vector<std::string> copy = withoutStructure(astropyCards(target, 1));
    EXPECT_EQ(copy, original);
    for (const std::string &line :
         {std::string("OBSERVER\tO'Brien"), std::string("LONGSTR\t") + LONG_TEXT,
          std::string("ESO DET CHIP NAME\tCCD-42 left"), std::string("EXPTIME\t1234.5"),
          std::string("FLAG\tT"), std::string("\t"), std::string("HISTORY\ta history card")})
        EXPECT_EQ(std::count(copy.begin(), copy.end(), line), 1) << "astropy did not find " << line;
    auto repeats = std::vector<std::string>{};
    for (const std::string &line : copy)
        if (line.starts_with("REPEAT\t")) repeats.push_back(line);
    EXPECT_EQ(repeats, (std::vector<std::string>{"REPEAT\t1", "REPEAT\t2"}));
}

// Without clear the FitsChan's cards follow the header's own, all of them
// in order: duplicates too, and a card that only begins with END; the END
// card itself is left out.
TEST_F(Fc2hdTest, AppendsAfterTheExistingCardsLeavingOutOnlyTheEndCard) {
    const std::string path = dir.file("append.fits");
    UnitFile file = UnitFile::create(path);
    Cards before = headerCards(file.fits());
    const Cards cards = {card("FIRST   = 'one'"),
                         card("REPEAT  =                    1"),
                         card("REPEAT  =                    2"),
                         card("END"),
                         card("ENDTIME = '12:00:00'         / begins with END"),
                         card("LAST    = 'two'")};
    int fc = channelOf(cards);

    fc2hd(fc, 0, file);

    EXPECT_EQ(status, 0);
    Cards expected = before;
    for (const std::string &text : cards)
        if (text != card("END")) expected.push_back(text);
    EXPECT_EQ(headerCards(file.fits()), expected);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
    EXPECT_TRUE(file.close());
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
    }
}

// With clear (any non-zero flag) every card of a ten-card header goes
// before the FitsChan's cards are written, so the header is exactly the
// FitsChan's.
TEST_F(Fc2hdTest, ClearDeletesEveryCardFirst) {
    const Cards cards = {card("SIMPLE  =                    T"),
                         card("BITPIX  =                    8"),
                         card("NAXIS   =                    0"),
                         card("EXTEND  =                    T"),
                         card("NEW1    = 'fresh'"),
                         card("NEW2    =                   42")};
    for (int clear : {1, -1}) {
        SCOPED_TRACE("clear " + std::to_string(clear));
        const std::string path = dir.file("clear.fits");
        fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1"), card("OLD2    = 2"),
                                              card("OLD3    = 3"), card("NEW1    = 'stale'")});
        UnitFile file = UnitFile::open(path, "UPDATE");
        ASSERT_EQ(headerCards(file.fits()).size(), 10u);
        int fc = channelOf(cards);

        fc2hd(fc, clear, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(headerCards(file.fits()), cards);
        EXPECT_TRUE(file.close());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
        }
    }
}

TEST_F(Fc2hdTest, EmptyChannelOnlyDeletesWithClearAndChangesNothingWithout) {
    const std::string path = dir.file("empty.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int fc = channelOf({});

    fc2hd(fc, 0, file);
    EXPECT_EQ(headerCards(file.fits()), before);
    fc2hd(fc, 1, file);
    EXPECT_TRUE(headerCards(file.fits()).empty());
    EXPECT_EQ(status, 0);

    // Put the structure back so that the file closes cleanly.
    int fstat = 0;
    for (int i = 0; i < 4; ++i)
        fits_write_record(file.fits(), before[i].c_str(), &fstat);
    EXPECT_EQ(fstat, 0);
    EXPECT_TRUE(file.close());
}

struct LeftOutCase {
    const char *name;
    Cards cards;       // the FitsChan, in order
    Cards written;     // what the header gains
    const char *shown; // the warning, or null
};

const LeftOutCase LEFT_OUT_CASES[] = {
    // Cards fyr_hd2fc takes in but CFITSIO will not write.
    {"cards CFITSIO refuses",
     {card("GOOD1   = 1"), card("KEY1 = 5"), card("AB=CD"), card("BAD KEY = 1"), card("KEY@ = 1"),
      card("BAD$KEY = 2"), card("GOOD2   = 3")},
     {card("GOOD1   = 1"), card("GOOD2   = 3")},
     "! WARNING: 5 FITS header cards could not be written and were left out."},
    // A card keyed END would end the header for every CFITSIO reader; in
    // lower case too, since CFITSIO writes keywords in upper case. A whole
    // END card is left out without a word, and ENDTIME is any keyword.
    {"cards keyed END",
     {card("GOOD1   = 1"), card("END     = 'x'"), card("end     = 'x'"), card("END      junk"),
      card("END"), card("end"), card("ENDTIME = '12:00:00'"), card("GOOD2   = 3")},
     {card("GOOD1   = 1"), card("ENDTIME = '12:00:00'"), card("GOOD2   = 3")},
     "! WARNING: 3 FITS header cards could not be written and were left out."},
    {"nothing left out", {card("GOOD1   = 1"), card("END")}, {card("GOOD1   = 1")}, nullptr},
};

// Cards that cannot be written are passed over, so that the cards after
// them still are, and counted in one warning shown at once; the call
// succeeds and the caller's pending reports stay. What is written is a
// header that CFITSIO, fitsverify and astropy read alike.
TEST_F(Fc2hdTest, CardsLeftOutAreCountedInOneWarning) {
    for (const LeftOutCase &test : LEFT_OUT_CASES) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.file("refuse.fits");
        fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
        UnitFile file = UnitFile::open(path, "UPDATE");
        Cards expected = headerCards(file.fits());
        expected.insert(expected.end(), test.written.begin(), test.written.end());
        int fc = channelOf(test.cards);
        int earlier = FYR__ERROR;
        reportError("EARLIER", "a report the caller has pending", &earlier);

        fyrtest::Shown shown;
        status = 0;
        fc2hd(fc, 0, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(headerCards(file.fits()), expected);
        if (test.shown != nullptr) {
            EXPECT_EQ(shown.errors, (std::vector<std::string>{test.shown}));
        } else {
            EXPECT_TRUE(shown.errors.empty());
        }
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"a report the caller has pending"}));
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
        fyrtest::discardReports();
        ASSERT_TRUE(file.close());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
        }
        if (fyrtest::haveAstropy()) {
            std::vector<std::string> keywords;
            for (const std::string &line : astropyCards(path, 0))
                keywords.push_back(line.substr(0, line.find('\t')));
            std::vector<std::string> cfitsio;
            for (const std::string &text : expected)
                cfitsio.push_back(text.substr(0, text.find_first_of(" =")));
            EXPECT_EQ(keywords, cfitsio) << "astropy sees another header than CFITSIO";
        }
    }
}

TEST_F(Fc2hdTest, NonZeroStatusOnEntryDoesNothing) {
    const std::string path = dir.file("plain.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int fc = channelOf({card("NEW1    = 1")});

    status = 123;
    fc2hd(fc, 1, file);

    EXPECT_EQ(status, 123);
    EXPECT_EQ(headerCards(file.fits()), before);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
}

// An identifier that names no FitsChan: the object library's failure ends
// the walk and is returned as it stands; nothing is written.
TEST_F(Fc2hdTest, ObjectLibraryFailureEndsTheWalkWithItsReport) {
    const std::string path = dir.file("plain.fits");
    fyrtest::writePrimaryWithCards(path, {card("OLD1    = 1")});
    UnitFile file = UnitFile::open(path, "UPDATE");
    Cards before = headerCards(file.fits());
    int map = kelKeyMap(" ", &status);

    fc2hd(map, 0, file);

    EXPECT_EQ(status, KEL__ERROR);
    std::vector<std::string> texts = fyrtest::pendingTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("kelClear: ")) << texts[0];
    EXPECT_EQ(headerCards(file.fits()), before);
}

// The HDU under the unit is deleted through a second handle, so CFITSIO
// cannot count its cards; its failed move leaves the handle on the primary
// HDU. Nothing may be deleted there, the writing goes on as without clear
// (so the card lands after the primary's own), and the call reports
// nothing and leaves CFITSIO's stack empty.
TEST_F(Fc2hdTest, FailedCardCountWithClearDeletesNothing) {
    const std::string path = dir.file("two.fits");
    Cards primary;
    {
        UnitFile maker = UnitFile::create(path);
        primary = headerCards(maker.fits());
        long naxes[2] = {4, 3};
        int fstat = 0;
        fits_create_img(maker.fits(), SHORT_IMG, 2, naxes, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    {
        UnitFile file = UnitFile::open(path + "[1]", "UPDATE");
        hdrtest::deleteHduUnder(file.fits());
        int fc = channelOf({card("NEW1    = 1")});

        fc2hd(fc, 1, file);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty());
    }
    UnitFile reopened = UnitFile::open(path);
    primary.push_back(card("NEW1    = 1"));
    EXPECT_EQ(headerCards(reopened.fits()), primary);
}

TEST_F(Fc2hdTest, UnitWithoutAnOpenFileIsReported) {
    int reserved = 0;
    getUnit(&reserved, &status);
    ASSERT_EQ(status, 0);
    int fc = channelOf({card("NEW1    = 1")});
    int clear = 1;

    for (int unit : {reserved, FYR__NOLUN, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        fyrtest::discardReports();
        status = 0;
        fyr_fc2hd_(&fc, &clear, &unit, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  (std::vector<std::string>{"FYR_FC2HD: No FITS file is open under unit " +
                                            std::to_string(unit) + "."}));
    }
    releaseUnit(reserved, &status);
}

} // namespace

// The routine against the reference that writes each card with
// fits_write_record (fc2hd_reference.h), on a table of files and
// FitsChans that cross every block boundary of the header and every run of
// cards the routine takes from the FitsChan: what a caller can see after
// the call, and the file's bytes after its close, must be the same.
namespace {

using Writer = void (*)(int fc, int clear, int funit, int *status);

void routineFc2hd(int fc, int clear, int funit, int *status) {
    fyr_fc2hd_(&fc, &clear, &funit, status);
}

// Where the cards go: a new HDU (its data not placed yet, as fyr_ft2bt
// writes one), the primary HDU with data behind it, the primary with a
// table extension behind it, each holding `existing` cards before.
enum class Target { NewHdu, PrimaryWithData, PrimaryBeforeExtension };
enum class Disk { Roomy, ReadOnly, Full };

struct DiffCase {
    std::string name;
    Target target;
    int existing; // cards in the header before, 0 for a new HDU
    Cards cards;  // the FitsChan
    int clear = 0;
    Disk disk = Disk::Roomy;
};

// The structure a new image extension's header must start with for the
// file to close.
const Cards NEW_HDU_STRUCTURE = {
    card("XTENSION= 'IMAGE   '"), card("BITPIX  =                    8"),
    card("NAXIS   =                    0"), card("PCOUNT  =                    0"),
    card("GCOUNT  =                    1")};

// Cards whose form fits_write_record changes or refuses: lower-case
// keywords (upper-cased up to the '=', eight columns without one or for
// commentary cards in any case), keywords of another length, HIERARCH,
// CONTINUE, commentary and blank keywords, END cards of every kind.
const Cards SPECIAL_CARDS = {
    card("lower   = 1 / a lower-case keyword"),
    card("MiXed   = 'Case kept in the value'"),
    card("key=1"),
    card("aaaaaaa= 1"),
    card("aaaaaaaa=1"),
    card("abcdefghi = 2 / nine letters"),
    card("HIERARCH eso det chip = 'left' / lower-case HIERARCH words"),
    card("hierarch ESO TEL = 3"),
    card("LONGSTR = 'a string that goes on&'"),
    card("CONTINUE  'and on'"),
    card("continue  'in lower case'"),
    card("COMMENT   lower text stays as it is"),
    card("comment = not a value: the first eight columns are the keyword"),
    card("Comment= five"),
    card("history with an = in it"),
    card("HISTORY   a step"),
    card("          a blank keyword with text = here"),
    card(""),
    card("=starts with an equals sign"),
    card("BAD KEY = 1"),
    card("KEY@    = 1"),
    card("ab-c_9  = 'dash and underscore'"),
    card("END"),
    card("end"),
    card("END     = 1"),
    card("ENDTIME = 1"),
    card("endtime = 'lower'"),
    card("x"),
};

// `count` ordinary cards, every ninth with a lower-case keyword and every
// thirteenth one that CFITSIO refuses, so that refusals fall inside runs.
Cards manyCards(int count) {
    Cards cards;
    char text[FLEN_CARD];
    for (int i = 0; i < count; ++i) {
        if (i % 13 == 6)
            std::snprintf(text, sizeof text, "BAD %04d= %d", i % 10000, i);
        else if (i % 9 == 4)
            std::snprintf(text, sizeof text, "k%07d= %d / lower", i, i);
        else
            std::snprintf(text, sizeof text, "K%07d = %20d / an integer", i, i);
        cards.push_back(card(text));
    }
    return cards;
}

// Makes the file of a case at `path`: a primary image of 4 x 3 bytes (and
// a table extension behind it) whose header holds `existing` cards.
void makeTarget(const std::string &path, const DiffCase &test) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    long naxes[2] = {4, 3};
    fits_create_img(file, BYTE_IMG, 2, naxes, &fstat);
    unsigned char pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    fits_write_img(file, TBYTE, 1, 12, pixels, &fstat);
    int nkeys = 0;
    fits_get_hdrspace(file, &nkeys, nullptr, &fstat);
    for (int i = nkeys; i < test.existing && fstat == 0; ++i) {
        char text[FLEN_CARD];
        std::snprintf(text, sizeof text, "OLD%05d= %d", i, i);
        fits_write_record(file, text, &fstat);
    }
    if (test.target == Target::PrimaryBeforeExtension) {
        char ttype[] = "N", tform[] = "J";
        char *ttypes[] = {ttype}, *tforms[] = {tform};
        fits_create_tbl(file, BINARY_TBL, 2, 1, ttypes, tforms, nullptr, "BEHIND", &fstat);
        int values[2] = {7, 8};
        fits_write_col_int(file, 1, 1, 1, 2, values, &fstat);
    }
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

std::string bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a caller can see of a call and of the file it leaves.
struct Seen {
    int status = 0;
    std::vector<std::string> shown;
    std::vector<std::string> pending;
    std::vector<std::string> fitsio;
    int current = 0;
    int keys = 0;
    int room = 0;
    int nextKey = 0;
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    Cards header;
    int closeStatus = 0;
    std::string bytes;
    bool operator==(const Seen &) const = default;
};

// Runs `writer` on the file of `test` made at `path` (on `disk`, filled
// first, for a full disk) with the FitsChan `fc`.
Seen runCase(const DiffCase &test, const std::string &path, fyrtest::ScratchDisk *disk, int fc,
             Writer writer) {
    makeTarget(path, test);
    if (disk != nullptr) disk->fill();
    Seen seen;
    int status = 0;
    int unit = FYR__NOLUN;
    int blockf = 0;
    const char *mode = test.disk == Disk::ReadOnly ? "READ" : "UPDATE";
    fyr_open_(path.data(), mode, &unit, &blockf, &status, static_cast<int>(path.size()),
              static_cast<int>(std::strlen(mode)));
    if (status != 0) throw std::runtime_error("cannot open " + path);
    fitsfile *file = CUnit2FITS(unit);
    int fstat = 0;
    if (test.target == Target::NewHdu) fits_create_hdu(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make a new HDU in " + path);
    {
        fyrtest::Shown shown;
        int earlier = FYR__ERROR;
        reportError("EARLIER", "a report the caller has pending", &earlier);
        ffpmsg("a CFITSIO message the caller left");
        writer(fc, test.clear, unit, &status);
        seen.status = status;
        seen.shown = shown.errors;
    }
    seen.pending = fyrtest::pendingTexts();
    fyrtest::discardReports();
    seen.fitsio = hdrtest::queuedFitsioMessages();
    int local = 0;
    seen.current = kelGetCard(fc, &local);
    fits_get_hdrspace(file, &seen.keys, &seen.room, &fstat);
    fits_get_hdrpos(file, &seen.keys, &seen.nextKey, &fstat);
    fits_get_hduaddrll(file, &seen.headStart, &seen.dataStart, &seen.dataEnd, &fstat);
    seen.header = headerCards(file);
    // A card written by the caller afterwards lands where the routine left
    // the header's end.
    if (test.disk == Disk::Roomy) fits_write_record(file, "AFTER   = 'the caller'", &fstat);
    if (disk != nullptr) disk->makeRoom(1 << 20);
    fits_clear_errmsg();
    fyr_close_(&unit, &seen.closeStatus);
    fyrtest::discardReports();
    seen.bytes = bytesOf(path);
    return seen;
}

std::vector<DiffCase> diffCases() {
    std::vector<DiffCase> cases;
    const std::pair<Target, int> targets[] = {
        {Target::NewHdu, 0},
        // Primary headers with 10 cards of room, none (the END card last
        // in its block), one, and 35 (END first in its second block).
        {Target::PrimaryWithData, 26},
        {Target::PrimaryWithData, 35},
        {Target::PrimaryWithData, 34},
        {Target::PrimaryWithData, 36},
        {Target::PrimaryBeforeExtension, 35},
        {Target::PrimaryBeforeExtension, 20},
    };
    auto targetName = [](Target target, int existing) {
        std::string name = target == Target::NewHdu            ? "new HDU"
                           : target == Target::PrimaryWithData ? "primary with data"
                                                               : "primary before a table";
        return name + ", " + std::to_string(existing) + " cards";
    };
    for (auto [target, existing] : targets) {
        Cards special = target == Target::NewHdu ? NEW_HDU_STRUCTURE : Cards{};
        special.insert(special.end(), SPECIAL_CARDS.begin(), SPECIAL_CARDS.end());
        cases.push_back(
            {targetName(target, existing) + ", special cards", target, existing, special});
        for (int count : {0, 1, 35, 36, 37, 71, 72, 1023, 1024, 1025, 2100}) {
            Cards cards = target == Target::NewHdu ? NEW_HDU_STRUCTURE : Cards{};
            Cards many = manyCards(count);
            cards.insert(cards.end(), many.begin(), many.end());
            if (target == Target::NewHdu) cards.resize(std::max<std::size_t>(count, 5));
            cases.push_back({targetName(target, existing) + ", " + std::to_string(count) + " cards",
                             target, existing, cards});
        }
    }
    Cards withStructure = {
        card("SIMPLE  =                    T"), card("BITPIX  =                    8"),
        card("NAXIS   =                    2"), card("NAXIS1  =                    4"),
        card("NAXIS2  =                    3")};
    for (int count : {30, 31, 66, 1100}) {
        Cards cards = withStructure;
        Cards many = manyCards(count);
        cards.insert(cards.end(), many.begin(), many.end());
        cases.push_back({"clear, " + std::to_string(count) + " cards after the structure",
                         Target::PrimaryWithData, 40, cards, 1});
        cases.push_back({"clear before a table, " + std::to_string(count) + " cards",
                         Target::PrimaryBeforeExtension, 20, cards, 1});
    }
    cases.push_back(
        {"read-only file", Target::PrimaryWithData, 26, manyCards(40), 0, Disk::ReadOnly});
    cases.push_back({"full disk", Target::PrimaryWithData, 26, manyCards(400), 0, Disk::Full});
    cases.push_back(
        {"full disk, cards that fit", Target::PrimaryWithData, 26, manyCards(5), 0, Disk::Full});
    return cases;
}

TEST_F(Fc2hdTest, WritesWhatTheCardByCardReferenceWrites) {
    for (const DiffCase &test : diffCases()) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<fyrtest::ScratchDisk> disk;
        if (test.disk == Disk::Full) {
            disk = std::make_unique<fyrtest::ScratchDisk>(1 << 20);
            if (!disk->mounted()) continue;
        }
        std::string path = disk ? disk->file("diff.fits") : dir.file("diff.fits");
        int fc = channelOf({});
        for (const std::string &text : test.cards)
            kelPutFits(fc, text.c_str(), 1, &status);
        ASSERT_EQ(status, 0);
        kelClear(fc, "Card", &status);
        Seen reference = runCase(test, path, disk.get(), fc, fc2hdref::referenceFc2hd);
        kelClear(fc, "Card", &status);
        Seen routine = runCase(test, path, disk.get(), fc, routineFc2hd);
        EXPECT_EQ(routine.status, reference.status);
        EXPECT_EQ(routine.shown, reference.shown);
        EXPECT_EQ(routine.pending, reference.pending);
        EXPECT_EQ(routine.fitsio, reference.fitsio);
        EXPECT_EQ(routine.header, reference.header);
        EXPECT_TRUE(routine == reference)
            << "keys " << routine.keys << " / " << reference.keys << ", room " << routine.room
            << " / " << reference.room << ", next " << routine.nextKey << " / " << reference.nextKey
            << ", close " << routine.closeStatus << " / " << reference.closeStatus;
        kelAnnul(fc, &status);
    }
}

} // namespace
