// fyr_pcadc and fyrPcadc: the CADC provenance cards in order, exactly;
// parents' file names, distinct root-ancestor OBSIDSS texts and the note
// for a root ancestor without one at the normal message level only;
// FILEID; PRODUCT read in the primary HDU and written in extensions; the
// failures and their reports; nothing left behind; the C function's steps.
#include "pcadc_test.h"

#include <functional>
#include <memory>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::UnitFile;
using pcadctest::makeFile;
using pcadctest::provenanceOf;
using Texts = std::vector<std::string>;

namespace {

// The fixture adds nothing of its own and only gives the tests their suite name. The lists
// compared with written(file) hold just the cards a call adds, not those the file started with.
class Pcadc : public pcadctest::PcadcTest {};

// The 31 blanks put the slash in column 32, where the comments of the short cards below it also
// begin: a number ends in column 30 and one blank follows.
const std::string HEADING = std::string(31, ' ') + "/ Provenance:";
// When the provenance or PRODUCT step fails, this text follows the specific report as the last
// one. When CFITSIO itself fails, it is built into the first report instead.
const std::string CLOSING = "Error writing CADC provenance header cards.";

TEST_F(Pcadc, TwoParentsGiveTheirNamesAndTheRootAncestorsTheirObsidss) {
    makeFile("c.fits", "reduced");
    // Both ancestors are direct parents and have no parents themselves, so each is counted twice:
    // under PRVCNT by its path and under OBSCNT by its OBSIDSS.
    int prov = provenanceOf({"/data/night1/scan_0001", "/data/night1/scan_0002"},
                            {"acsis_00001", "acsis_00002"}, &status);
    UnitFile file = open("c.fits");
    // Taken after the provenance and the unit exist, so the comparison further down sees only what
    // pcadc itself leaves behind.
    fyrtest::Resources resources;
    fyrtest::Shown shown;
    pcadc(prov, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(
        written(file),
        (Cards{card(""), card(HEADING), card("PRVCNT  =                    2 / Number of parents"),
               card("PRV1    = 'scan_0001'          / Name of the 1st parent"),
               card("PRV2    = 'scan_0002'          / Name of the 2nd parent"),
               card("OBSCNT  =                    2 / Number of root-ancestor headers"),
               card("OBS1    = 'acsis_00001'        / Name of the 1st root ancestor"),
               card("OBS2    = 'acsis_00002'        / Name of the 2nd root ancestor"),
               card("FILEID  = 'c.fits  '           / Filename"), card("")}));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
    EXPECT_EQ(fyrtest::Resources(), resources);
    // The file is closed first so that the finished header is on disk when fitsverify reads it by
    // name.
    ASSERT_TRUE(file.close());
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors("c.fits"), "");
    }
}

TEST_F(Pcadc, AParentNameOf80CharactersIsCutTo68) {
    makeFile("c.fits", "reduced");
    // A card has 80 columns. "PRV1    = '" takes 11 and the closing quote 1, which leaves 68 for
    // the name and no room for the comment, hence a card without one. PRV1 is at index 3, after
    // the blank card, the heading and PRVCNT.
    std::string name(80, 'n');
    int prov = provenanceOf({"/a/b/" + name}, {"x"}, &status);
    UnitFile file = open("c.fits");
    pcadc(prov, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(file)[3], card("PRV1    = '" + name.substr(0, 68) + "'"));
}

TEST_F(Pcadc, WithoutParentsTheBlockStartsWithObscnt) {
    makeFile("run7/out.fits", "reduced");
    // The provenance describes only the file itself. Without parents the opening blank card, the
    // heading and PRVCNT are left out, while OBSCNT is still written, as 0, and the closing blank
    // card stays.
    int prov = voxNewProv("/data/self", nullptr, nullptr, &status);
    UnitFile file = open("run7/out.fits");
    pcadc(prov, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(file),
              (Cards{card("OBSCNT  =                    0 / Number of root-ancestor headers"),
                     card("FILEID  = 'out.fits'           / Filename"), card("")}));
}

// Names in CFITSIO's extended syntax open an HDU of a file: FILEID is the
// file's own name, without the part that chose the HDU.
TEST_F(Pcadc, FileidIsTheRootFileNameWithoutTheExtendedSyntax) {
    struct Case {
        const char *opened;
        int hdu;
    };
    makeFile("run7/fid.fits", "reduced", {"EVENTS"});
    // The plain name has to come first: its call reads PRODUCT from the primary HDU, and the calls
    // on the extension need that remembered product to succeed. [1] and +1 count extensions from
    // the primary as 0, so both mean HDU 2 in CFITSIO's own count from 1.
    for (Case one : {Case{"run7/fid.fits", 1}, Case{"run7/fid.fits[EVENTS]", 2},
                     Case{"run7/fid.fits[1]", 2}, Case{"run7/fid.fits+1", 2}}) {
        SCOPED_TRACE(one.opened);
        UnitFile file = open(one.opened);
        int hdu = 0;
        // fits_get_hdu_num returns the HDU number itself, not a status, so its result can be
        // compared directly.
        EXPECT_EQ(fits_get_hdu_num(file.fits(), &hdu), one.hdu);
        pcadc(voxNewProv("/data/self", nullptr, nullptr, &status), file);
        EXPECT_EQ(status, 0);
        Cards cards = written(file);
        // The card is searched for, not expected at a fixed place, because the extension's call
        // also writes PRODUCT.
        EXPECT_NE(std::find(cards.begin(), cards.end(),
                            card("FILEID  = 'fid.fits'           / Filename")),
                  cards.end())
            << ::testing::PrintToString(cards);
    }
}

// Three root ancestors a, b, a: OBSCNT first holds 3 and ends at 2 in its
// place.
TEST_F(Pcadc, EachDistinctObsidssIsWrittenOnceAndObscntLowered) {
    makeFile("c.fits", "reduced");
    int prov = provenanceOf({"/r/one", "/r/two", "/r/three"}, {"a", "b", "a"}, &status);
    UnitFile file = open("c.fits");
    pcadc(prov, file);
    EXPECT_EQ(status, 0);
    Cards cards = written(file);
    // Six cards come before OBSCNT (blank, heading, PRVCNT, PRV1 to PRV3) and five from it on,
    // which makes 11. The assertion also keeps begin() + 6 inside the list.
    ASSERT_EQ(cards.size(), 11U);
    EXPECT_EQ(Cards(cards.begin() + 6, cards.end()),
              (Cards{card("OBSCNT  =                    2 / Number of root-ancestor headers"),
                     card("OBS1    = 'a       '           / Name of the 1st root ancestor"),
                     card("OBS2    = 'b       '           / Name of the 2nd root ancestor"),
                     card("FILEID  = 'c.fits  '           / Filename"), card("")}));
}

// The second of three root ancestors has no MORE, and a fourth a MORE
// without OBSIDSS: a note each at the normal level, none at the quiet one,
// and never an error.
TEST_F(Pcadc, ARootAncestorWithoutObsidssGivesANoteAtTheNormalLevelOnly) {
    // Level 2 is the normal one and 1 the quiet one. File and provenance are made anew in each
    // round, so the second starts without the cards of the first.
    for (int level : {2, 1}) {
        SCOPED_TRACE(level);
        setMessageFilter(level, &status);
        makeFile("c.fits", "reduced");
        int prov =
            provenanceOf({"/r/one", "/r/two", "/r/three", "/r/four"}, {"a", nullptr, "c"}, &status);
        int more = kelKeyMap(" ", &status);
        kelMapPut0C(more, "OTHER", "x", " ", &status);
        voxSetMore(prov, 4, more, &status);
        UnitFile file = open("c.fits");
        fyrtest::Shown shown;
        pcadc(prov, file);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(fyrtest::pendingTexts().empty());
        // The notes number the ancestors by their place in the provenance, not by the OBSn cards:
        // ancestor 3 is written as the second name, and OBSCNT ends at 2 for "a" and "c".
        const Texts notes = {"Root ancestor 2 has no OBSIDSS.", "Root ancestor 4 has no OBSIDSS."};
        EXPECT_EQ(shown.messages, level == 2 ? notes : Texts());
        Cards cards = written(file);
        EXPECT_NE(std::find(cards.begin(), cards.end(),
                            card("OBSCNT  =                    2 / Number of root-ancestor "
                                 "headers")),
                  cards.end());
    }
}

// PRODUCT 'reduced' in the primary HDU; extensions DATA and WEIGHTS in
// turn, the second without a primary call between, and a PRODUCT already
// in the extension replaced.
TEST_F(Pcadc, ExtensionsGetTheProductOfTheLastPrimaryAndTheirOwnName) {
    makeFile("c.fits", "reduced", {"DATA", "WEIGHTS"});
    UnitFile file = open("c.fits");
    // Without a provenance no provenance cards are written and only the PRODUCT step remains. In
    // the primary HDU that step reads and remembers 'reduced'.
    pcadc(VOX__NULL, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(file), Cards()) << "the primary HDU is only read";

    moveTo(file, 2);
    // Makes the extension's present header the one that written() compares with; the header noted
    // before belongs to the primary HDU.
    noteHeader(file);
    pcadc(VOX__NULL, file);
    EXPECT_EQ(status, 0);
    // The value is the remembered product, an underscore and the extension's name in lower case:
    // 'reduced' and DATA give 'reduced_data'.
    EXPECT_EQ(written(file), (Cards{card("PRODUCT = 'reduced_data'       / Product type")}));

    moveTo(file, 3);
    int fstat = 0;
    fits_write_key_str(file.fits(), "PRODUCT", "old", "to be replaced", &fstat);
    pcadc(VOX__NULL, file);
    EXPECT_EQ(status, 0);
    std::string comment;
    // The base is still the primary's 'reduced', not the 'reduced_data' just written to HDU 2, and
    // neither the old value nor its comment survives.
    EXPECT_EQ(productOf(file, &comment), "reduced_weights");
    EXPECT_EQ(comment, "Product type");
}

TEST_F(Pcadc, APrimaryHduWithoutProductFailsAfterTheProvenanceCards) {
    makeFile("c.fits", "reduced", {"DATA"});
    {
        // Leaves 'reduced' remembered before the file without PRODUCT is opened. Only then does
        // the failure at the end of this test show that a primary HDU without PRODUCT also clears
        // the earlier product.
        UnitFile first = open("c.fits");
        pcadc(VOX__NULL, first);
        ASSERT_EQ(status, 0);
    }
    makeFile("bare.fits", nullptr, {"DATA"});
    int prov = provenanceOf({"/r/one"}, {"a"}, &status);
    UnitFile file = open("bare.fits");
    fyrtest::Resources resources;
    pcadc(prov, file);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"FYR_PCADC: No 'PRODUCT' keyword found in supplied FITS header.", CLOSING}));
    EXPECT_TRUE(hdrtest::queuedFitsioMessages().empty()) << "CFITSIO's messages are discarded";
    // The eight cards are the blank one, the heading, PRVCNT, PRV1, OBSCNT, OBS1, FILEID and the
    // closing blank.
    EXPECT_EQ(written(file).size(), 8U) << "the provenance cards stay written";
    EXPECT_EQ(fyrtest::Resources(), resources);

    // The primary without PRODUCT is the last: its extension gets none.
    fyrtest::discardReports();
    // With the status still set the next call would return at once and prove nothing about the
    // extension.
    status = 0;
    moveTo(file, 2);
    noteHeader(file);
    pcadc(VOX__NULL, file);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(written(file), Cards());
}

TEST_F(Pcadc, AParentWithoutPathStopsBeforeProduct) {
    makeFile("c.fits", "reduced");
    int prov = provenanceOf({"/r/one"}, {"a"}, &status);
    // The new ancestor has null in place of its path and becomes number 2. Setting the parents of
    // entry 0, the file itself, to 1 and 2 makes it a direct parent.
    int nopath = voxAddAncestor(prov, nullptr, nullptr, nullptr, &status);
    int parents[] = {1, nopath};
    voxSetParents(prov, 0, 2, parents, &status);
    UnitFile file = open("c.fits");
    fyrtest::Resources resources;
    pcadc(prov, file);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"No path found for ancestor 2 in provenance extension (programming error).",
                     CLOSING}));
    // PRVCNT is written before the names are looked up, so it says 2 although only PRV1 follows.
    // The failure at the second name also leaves out OBSCNT, FILEID and the closing blank card.
    EXPECT_EQ(
        written(file),
        (Cards{card(""), card(HEADING), card("PRVCNT  =                    2 / Number of parents"),
               card("PRV1    = 'one     '           / Name of the 1st parent")}));
    EXPECT_EQ(fyrtest::Resources(), resources) << "copy, maps and parent block all released";
}

TEST_F(Pcadc, ACfitsioFailureIsReportedOnce) {
    makeFile("c.fits", "reduced", {"DATA"});
    int prov = provenanceOf({"/r/one"}, {"a"}, &status);
    UnitFile file = open("c.fits");
    moveTo(file, 2);
    // The HDU goes away while the unit still points at it, so the card writes that follow fail
    // inside CFITSIO.
    hdrtest::deleteHduUnder(file.fits());
    fyrtest::Resources resources;
    pcadc(prov, file);
    EXPECT_EQ(status, FYR__ERROR);
    std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
    // The number of further reports depends on CFITSIO's own messages, so only a minimum is
    // required, which also protects the access to reports[0].
    ASSERT_GE(reports.size(), 2U);
    EXPECT_EQ(reports[0].name, "FYR_PCADC_ERR");
    EXPECT_EQ(reports[0].text, "FTPKYJ: " + CLOSING + "   Error was:");
    EXPECT_EQ(fyrtest::Resources(), resources);
}

TEST_F(Pcadc, NothingIsDoneWhileTheStatusIsSet) {
    makeFile("c.fits", "reduced");
    int prov = provenanceOf({"/r/one"}, {"a"}, &status);
    UnitFile file = open("c.fits");
    status = 4;
    pcadc(prov, file);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(written(file), Cards());
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

TEST_F(Pcadc, TheCFunctionCarriesItsArgumentsAndStopsOnTheObjectLibrarysStatus) {
    makeFile("c.fits", "reduced");
    int prov = provenanceOf({"/r/one"}, {"a"}, &status);
    int kstat = 0;
    // The C function takes a pointer where the Fortran-style one takes an integer identifier. The
    // same pointer serves all the calls below that reach a file.
    auto *pointer = static_cast<VoxProvenance *>(kelI2P(prov, &kstat));
    UnitFile file = open("c.fits");

    *kelGetStatusPtr() = KEL__ERROR;
    fyrPcadc(pointer, file.fits(), &status);
    EXPECT_EQ(status, 0) << "not written";
    EXPECT_EQ(written(file), Cards());
    *kelGetStatusPtr() = 0;

    status = 6;
    fyrPcadc(pointer, file.fits(), &status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(written(file), Cards());

    status = 0;
    fyrPcadc(pointer, file.fits(), &status);
    EXPECT_EQ(status, 0);
    // The two calls before wrote nothing, so all eight cards come from this one.
    EXPECT_EQ(written(file).size(), 8U);

    // A null file pointer is not refused by the C function: it travels on as unit -999 and
    // fyr_pcadc reports it. The closing text is absent, so this check comes before any card is
    // tried.
    fyrPcadc(pointer, nullptr, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"FYR_PCADC: No FITS file is open under unit -999."}));
}

TEST_F(Pcadc, TheCFunctionReportsAnUnexportablePointer) {
    makeFile("c.fits", "reduced");
    fitsfile *plain = nullptr;
    int fstat = 0;
    // Takes up the unit numbers, so the file opened next directly through CFITSIO cannot be given
    // one. It is held by pointer so that the table can be released before the file is closed.
    auto full = std::make_unique<fyrtest::FullUnitTable>();
    fits_open_file(&plain, "c.fits", READWRITE, &fstat);
    ASSERT_EQ(fstat, 0);
    const Cards header = hdrtest::headerCards(plain);
    fyrPcadc(nullptr, plain, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
    EXPECT_EQ(hdrtest::headerCards(plain), header);

    // The pointer is converted before the object library's status is
    // looked at, so its failure is reported even then.
    fyrtest::discardReports();
    *kelGetStatusPtr() = KEL__ERROR;
    status = 0;
    fyrPcadc(nullptr, plain, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
    *kelGetStatusPtr() = 0;
    full.reset();
    fits_close_file(plain, &fstat);
}

} // namespace
