// fyr_scadc and fyrScadc: the CADC cards written into the file a parameter
// names, its primary HDU or the extension its extended syntax chooses; the
// open and close failures with their exact messages; a failing fyr_pcadc
// still closing the file and giving the unit back; parameters without a
// file; the C function.
#include "pcadc_test.h"
#include "routine_test.h"

#include <fyrenv/params.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::UnitFile;
using pcadctest::makeFile;
using pcadctest::provenanceOf;
using Texts = std::vector<std::string>;

namespace {

class Scadc : public pcadctest::PcadcTest {
  protected:
    void SetUp() override {
        PcadcTest::SetUp();
        clearParameters();
        usedBefore = fyrtest::unitsInUse();
    }
    void TearDown() override {
        clearParameters();
        PcadcTest::TearDown();
    }
    // fyr_scadc_ on a parameter whose value the application set.
    void scadc(int prov, const std::string &value, const std::string &param = "OUT") {
        int setting = 0;
        if (!value.empty()) setParameter(param.c_str(), value.c_str(), &setting);
        std::string name = fyrtest::padded(param, 10);
        fyr_scadc_(&prov, name.data(), &status, fyr::lengthOf(name));
    }
    // The cards of HDU `hdu` of the file at `path` after those of `before`.
    static Cards cardsOf(const std::string &path, int hdu) {
        UnitFile file = UnitFile::open(path);
        moveTo(file, hdu);
        return hdrtest::headerCards(file.fits());
    }
    static std::string productIn(const std::string &path, int hdu) {
        UnitFile file = UnitFile::open(path);
        moveTo(file, hdu);
        return productOf(file);
    }
    // The report chain's first text, and that each further one is CFITSIO's.
    void expectChain(const std::string &first) {
        std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
        ASSERT_GE(reports.size(), 2u) << ::testing::PrintToString(fyrtest::pendingTexts());
        EXPECT_EQ(reports[0].name, "FYR_SCADC_ERR");
        EXPECT_EQ(reports[0].text, first);
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_EQ(reports[i].name, "FITSIO_ERR") << reports[i].text;
    }
    int usedBefore = 0;
};

const std::string HEADING = std::string(31, ' ') + "/ Provenance:";

TEST_F(Scadc, WritesIntoThePrimaryHduOfTheNamedFileAndClosesIt) {
    makeFile("out.fits", "reduced", {"DATA"});
    Cards before = cardsOf("out.fits", 1);
    int prov = provenanceOf({"/data/night1/scan_0001"}, {"acsis_00001"}, &status);
    fyrtest::Resources resources;
    scadc(prov, "out.fits");
    EXPECT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
    EXPECT_EQ(fyrtest::unitsInUse(), usedBefore) << "the unit was not given back";
    EXPECT_EQ(fyrtest::Resources(), resources);
    Cards after = cardsOf("out.fits", 1);
    // CFITSIO reads the closing blank card back as the header's fill.
    ASSERT_EQ(after.size(), before.size() + 7) << ::testing::PrintToString(after);
    EXPECT_EQ(
        Cards(after.begin() + static_cast<long>(before.size()), after.end()),
        (Cards{card(""), card(HEADING), card("PRVCNT  =                    1 / Number of parents"),
               card("PRV1    = 'scan_0001'          / Name of the 1st parent"),
               card("OBSCNT  =                    1 / Number of root-ancestor headers"),
               card("OBS1    = 'acsis_00001'        / Name of the 1st root ancestor"),
               card("FILEID  = 'out.fits'           / Filename")}));
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors("out.fits"), "");
    }
}

TEST_F(Scadc, ExtendedSyntaxChoosesTheExtensionThatGetsTheProduct) {
    makeFile("out.fits", "reduced", {"DATA", "WEIGHTS"});
    scadc(VOX__NULL, "out.fits");
    ASSERT_EQ(status, 0);
    // The primary HDU's call remembered the product; the extension's
    // PRODUCT is built from it and its EXTNAME.
    scadc(VOX__NULL, "out.fits[2]");
    EXPECT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
    EXPECT_EQ(productIn("out.fits", 3), "reduced_weights");
    EXPECT_EQ(productIn("out.fits", 2), "(missing)");
    EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
}

TEST_F(Scadc, FileidLeavesOutTheExtendedSyntaxOfTheName) {
    makeFile("sc_out.fits", "reduced", {"DATA"});
    scadc(VOX__NULL, "sc_out.fits");
    int prov = provenanceOf({"/data/night1/scan_0001"}, {"acsis_00001"}, &status);
    scadc(prov, "sc_out.fits[1]");
    EXPECT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
    Cards cards = cardsOf("sc_out.fits", 2);
    EXPECT_NE(
        std::find(cards.begin(), cards.end(), card("FILEID  = 'sc_out.fits'        / Filename")),
        cards.end())
        << ::testing::PrintToString(cards);
}

TEST_F(Scadc, OpenFailureReportsTheBuiltMessageCutTo80) {
    struct Case {
        const char *label;
        std::string name;
    };
    const Case cases[] = {
        {"short name", "missing.fits"},
        // 30 + 60 + 1 = 91 characters, of which the report shows 80.
        {"60-character name", std::string(55, 'm') + ".fits"},
        // No ".fit" is added, even to a name without an extension.
        {"no extension", "out"},
    };
    makeFile("out.fit", "reduced");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fyrtest::discardReports();
        status = 0;
        scadc(VOX__NULL, c.name);
        EXPECT_EQ(status, FYR__ERROR);
        std::string message = ("Error opening input FITS file " + c.name + ".").substr(0, 80);
        expectChain("FTOPEN: " + message + "   Error was:");
        EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
        EXPECT_TRUE(fyrtest::cfitsioMessages().empty());
    }
}

// A close that fails: the file may grow by only a little (RLIMIT_FSIZE),
// so CFITSIO's writes of the grown header fail when the close pushes them.
TEST_F(Scadc, CloseFailureReportsTheClosingMessageAfterTheCards) {
    // One block of 33 cards with END: the 13 cards to come need a second.
    Cards cards{"SIMPLE  =                    T", "BITPIX  =                    8",
                "NAXIS   =                    0"};
    for (int i = 0; i < 28; ++i) {
        std::string key = "KEY" + std::to_string(i);
        key.resize(8, ' ');
        cards.push_back(key + "= 'filler'");
    }
    cards.push_back("PRODUCT = 'reduced'");
    hdrtest::writeRawPrimary("full.fits", cards);
    int prov = provenanceOf({"/a/p1", "/a/p2", "/a/p3"}, {"o1", "o2", "o3"}, &status);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 2880;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    scadc(prov, "full.fits");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status, FYR__ERROR);
    // fyr_pcadc succeeded: the close's chain is all there is.
    expectChain("FTCLOS: Error closing the FITS file full.fits.   Error was:");
    EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
}

TEST_F(Scadc, FailingPcadcStillClosesTheFileAndGivesTheUnitBack) {
    makeFile("plain.fits", nullptr);
    scadc(VOX__NULL, "plain.fits");
    EXPECT_EQ(status, FYR__ERROR);
    Texts texts = fyrtest::pendingTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "FYR_PCADC: No 'PRODUCT' keyword found in supplied FITS header.");
    for (const fyrtest::Report &report : fyrtest::pendingReports())
        EXPECT_NE(report.name, "FYR_SCADC_ERR") << "the close did not succeed";
    EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
    // Closed: CFITSIO opens it again for update without complaint.
    UnitFile again = UnitFile::open("plain.fits", "UPDATE");
    EXPECT_TRUE(again.close());
}

TEST_F(Scadc, ParameterWithoutAFileOpensNothing) {
    struct Case {
        const char *label;
        std::function<void()> prepare;
        int status;
        const char *report;
    };
    const Case cases[] = {
        {"never named", [] {}, PARAM__UNKNOWN, "There is no parameter OUT."},
        {"cancelled",
         [] {
             int s = 0;
             setParameter("OUT", "out.fits", &s);
             cancelParameter("OUT", &s);
         },
         PARAM__NOVALUE, "Parameter OUT does not refer to a file: it has no value."},
    };
    makeFile("out.fits", "reduced");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clearParameters();
        fyrtest::discardReports();
        c.prepare();
        fyrtest::StandardInput input("out.fits\n");
        status = 0;
        scadc(VOX__NULL, "");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fyrtest::pendingTexts(), Texts{c.report});
        EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
        EXPECT_EQ(input.unread(), "out.fits\n") << "the user was asked";
    }
    // A set status: nothing at all.
    fyrtest::discardReports();
    status = fyrtest::ABORT_STATUS;
    scadc(VOX__NULL, "out.fits");
    EXPECT_EQ(status, fyrtest::ABORT_STATUS);
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

// A filter or a column selection makes CFITSIO open a copy of the file in
// memory, whose writes never reach the disk: refused, the file unchanged.
TEST_F(Scadc, ANameThatOpensACopyInMemoryIsRefused) {
    makeFile("out.fits", "reduced");
    fyrtest::appendEventsTable("out.fits");
    const auto size = std::filesystem::file_size("out.fits");
    const Cards before = cardsOf("out.fits", 1);
    for (const std::string name : {"out.fits[EVENTS][col A]", "out.fits[EVENTS][A > 0]"}) {
        SCOPED_TRACE(name);
        status = 0;
        scadc(VOX__NULL, name);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  Texts{"FYR_SCADC: The FITS file name " + name +
                        " selects a copy of the file in memory, so nothing written would reach "
                        "the disk."});
        fyrtest::discardReports();
        EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
    }
    EXPECT_EQ(std::filesystem::file_size("out.fits"), size);
    EXPECT_EQ(cardsOf("out.fits", 1), before);
}

TEST_F(Scadc, CFunctionPassesTheProvenanceAndTheName) {
    makeFile("c.fits", "reduced");
    int prov = provenanceOf({"/data/p/scan_9"}, {"obs_9"}, &status);
    const char *words[] = {"program", "out=c.fits"};
    setParameterArguments(2, words, &status);
    fyrScadc(static_cast<VoxProvenance *>(kelI2P(prov, &status)), "OUT", &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(fyrtest::pendingTexts());
    Cards after = cardsOf("c.fits", 1);
    EXPECT_NE(std::find(after.begin(), after.end(),
                        card("PRV1    = 'scan_9  '           / Name of the 1st parent")),
              after.end());

    // A null parameter name is one blank: no such parameter.
    fyrScadc(nullptr, nullptr, &status);
    EXPECT_EQ(status, PARAM__UNKNOWN);
    EXPECT_EQ(fyrtest::unitsInUse(), usedBefore);
}

} // namespace
