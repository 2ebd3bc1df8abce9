// kelRead held to WCSLIB, the field's reference parser of the WCS
// keywords: for each keyword, a card of it beside a small description is
// taken by kelRead exactly when WCSLIB's header parser (every informal
// extension admitted, as astropy admits them) takes it, bar the
// differences each row names.
#include "kel_test.h"

#include <wcs.h>
#include <wcshdr.h>

#include <algorithm>
#include <string>

using keltest::card;
using keltest::cardsOf;
using keltest::channelOf;
using Cards = std::vector<std::string>;

namespace {

enum class Anchor { Plain, Sip };

struct KeywordCase {
    const char *card;
    char alternate; // of the description it is put beside
    Anchor anchor;  // the SIP cards need a two-axis celestial description
    bool taken;     // by kelRead
    bool asWcslib;  // and WCSLIB takes it the same way
};

// The description a case's card is put beside.
Cards anchorOf(const KeywordCase &given) {
    std::string letter = given.alternate == ' ' ? "" : std::string(1, given.alternate);
    if (given.anchor == Anchor::Sip)
        return {card("CTYPE1  = 'RA---TAN-SIP'"), card("CTYPE2  = 'DEC--TAN-SIP'")};
    return {card("CRVAL1" + letter + (letter.empty() ? "  " : " ") + "=                  1.0")};
}

// The cards of `cards` that WCSLIB's image header parser leaves, in order:
// with a negative control it removes what it used and keeps the
// observation metadata it shares between descriptions.
Cards leftByWcslib(const Cards &cards) {
    std::string header;
    for (const std::string &text : cards)
        header += text;
    int nreject = 0;
    int nwcs = 0;
    wcsprm *wcs = nullptr;
    EXPECT_EQ(wcspih(header.data(), static_cast<int>(cards.size()), WCSHDR_all, -11, &nreject,
                     &nwcs, &wcs),
              0);
    wcsvfree(&nwcs, &wcs);
    Cards left;
    std::string remaining(header.c_str());
    for (std::size_t at = 0; at + 80 <= remaining.size(); at += 80)
        left.push_back(remaining.substr(at, 80));
    return left;
}

bool wcslibTakes(const Cards &cards, const std::string &tested) {
    Cards left = leftByWcslib(cards);
    return std::find(left.begin(), left.end(), tested) == left.end();
}

bool kelTakes(const Cards &cards, const std::string &tested) {
    int status = 0;
    int fc = channelOf(cards);
    while (kelRead(fc, &status) != 0) {
    }
    EXPECT_EQ(status, 0);
    Cards left = cardsOf(fc);
    return std::find(left.begin(), left.end(), tested) == left.end();
}

constexpr Anchor P = Anchor::Plain;
constexpr Anchor S = Anchor::Sip;

const KeywordCase KEYWORD_CASES[] = {
    // The FITS WCS keywords, of the primary and of alternates.
    {"WCSAXES =                    2", ' ', P, true, true},
    {"CTYPE1  = 'RA---TAN'", ' ', P, true, true},
    {"CUNIT1  = 'deg     '", ' ', P, true, true},
    {"CRPIX1  =                 50.5", ' ', P, true, true},
    {"CDELT1  =              -0.0002", ' ', P, true, true},
    {"CROTA2  =                 30.0", ' ', P, true, true},
    {"CNAME1  = 'right ascension'", ' ', P, true, true},
    {"CRDER1  =                0.001", ' ', P, true, true},
    {"CSYER1  =                0.001", ' ', P, true, true},
    {"CZPHS1  =                  0.5", ' ', P, true, true},
    {"CPERI1  =                  2.0", ' ', P, true, true},
    {"PC1_2   =                  0.1", ' ', P, true, true},
    {"CD1_2   =                  0.1", ' ', P, true, true},
    {"PV2_1   =                 45.0", ' ', P, true, true},
    {"PS2_0   = 'a text'", ' ', P, true, true},
    {"LONPOLE =                180.0", ' ', P, true, true},
    {"LATPOLE =                 90.0", ' ', P, true, true},
    {"RADESYS = 'ICRS    '", ' ', P, true, true},
    {"EQUINOX =               2000.0", ' ', P, true, true},
    {"WCSNAME = 'sky     '", ' ', P, true, true},
    {"RESTFRQ =         1.420406E+09", ' ', P, true, true},
    {"RESTWAV =                0.211", ' ', P, true, true},
    {"SPECSYS = 'LSRK    '", ' ', P, true, true},
    {"SSYSOBS = 'TOPOCENT'", ' ', P, true, true},
    {"SSYSSRC = 'BARYCENT'", ' ', P, true, true},
    {"VELOSYS =               1000.0", ' ', P, true, true},
    {"VELANGL =                 90.0", ' ', P, true, true},
    {"ZSOURCE =                 0.01", ' ', P, true, true},
    {"CTYPE1A = 'RA---TAN'", 'A', P, true, true},
    {"PC1_2B  =                  0.1", 'B', P, true, true},
    {"PV2_1A  =                 45.0", 'A', P, true, true},
    {"EQUINOXZ=               2000.0", 'Z', P, true, true},
    {"WCSNAMEA= 'pixels  '", 'A', P, true, true},
    // Older and informal forms.
    {"EPOCH   =               1950.0", ' ', P, true, true},
    {"EPOCHA  =               1950.0", 'A', P, true, true},
    {"RADECSYS= 'FK4     '", ' ', P, true, true},
    {"RESTFREQ=         1.420406E+09", ' ', P, true, true},
    {"VELREF  =                  257", ' ', P, true, true},
    {"VELREFA =                  257", 'A', P, true, true},
    {"VSOURCE =               1000.0", ' ', P, true, true},
    {"CROTA2A =                 30.0", 'A', P, true, true},
    {"PC001002=                  0.1", ' ', P, true, true},
    {"CD001002=                  0.1", ' ', P, true, true},
    {"PROJP1  =                 45.0", ' ', P, true, true},
    {"PC01_02 =                  0.1", ' ', P, true, true},
    {"CD01_02A=                  0.1", 'A', P, true, true},
    {"PV02_01 =                 45.0", ' ', P, true, true},
    // The distortion conventions.
    {"CPDIS1  = 'Lookup  '", ' ', P, true, true},
    {"CQDIS1A = 'Polynomial'", 'A', P, true, true},
    {"DP1     = 'EXTVER: 1'", ' ', P, true, true},
    {"DQ1A    = 'NAXES: 2'", 'A', P, true, true},
    {"CPERR1  =                 0.01", ' ', P, true, true},
    {"CQERR1B =                 0.01", 'B', P, true, true},
    // WCSLIB reads DVERRa only into a distortion it has made, and leaves
    // the card; it goes with its description all the same.
    {"DVERR   =                 0.01", ' ', P, true, false},
    {"DVERRA  =                 0.01", 'A', P, true, false},
    // SIP.
    {"A_ORDER =                    2", ' ', S, true, true},
    {"B_ORDER =                    2", ' ', S, true, true},
    {"AP_ORDER=                    2", ' ', S, true, true},
    {"BP_ORDER=                    2", ' ', S, true, true},
    {"A_0_2   =           1.5463E-06", ' ', S, true, true},
    {"B_2_0   =          -3.2201E-07", ' ', S, true, true},
    {"AP_1_0  =           1.0000E-05", ' ', S, true, true},
    {"BP_0_1  =           1.0000E-05", ' ', S, true, true},
    {"A_DMAX  =                  0.3", ' ', S, true, true},
    {"B_DMAX  =                  0.3", ' ', S, true, true},
    // The detector distortion tables, which WCSLIB does not know.
    {"D2IMDIS1= 'Lookup  '", ' ', P, true, false},
    {"D2IM1   = 'EXTVER: 1'", ' ', P, true, false},
    {"D2IMERR1=                 0.01", ' ', P, true, false},
    // Observation metadata, shared by every description.
    {"DATE-OBS= '2020-01-01T00:00:00'", ' ', P, false, true},
    {"DATE-AVG= '2020-01-01T00:05:00'", ' ', P, false, true},
    {"DATE-BEG= '2020-01-01T00:00:00'", ' ', P, false, true},
    {"DATE-END= '2020-01-01T00:10:00'", ' ', P, false, true},
    {"MJD-OBS =              58849.0", ' ', P, false, true},
    {"MJD-AVG =         58849.003472", ' ', P, false, true},
    {"OBSGEO-X=           -1601185.4", ' ', P, false, true},
    {"OBSGEO-Y=           -5041977.5", ' ', P, false, true},
    {"OBSGEO-Z=            3554875.9", ' ', P, false, true},
    {"OBSGEO-L=              -107.62", ' ', P, false, true},
    {"TSTART  =                  0.0", ' ', P, false, true},
    {"XPOSURE =                600.0", ' ', P, false, true},
    // The time reference: WCSLIB takes it, but every description shares
    // it and an event list's TSTART and TSTOP mean nothing without it.
    {"TIMESYS = 'UTC     '", ' ', P, false, false},
    {"MJDREF  =                  0.0", ' ', P, false, false},
    {"MJDREFI =                51544", ' ', P, false, false},
    {"DATEREF = '2000-01-01'", ' ', P, false, false},
    {"TIMEUNIT= 's       '", ' ', P, false, false},
    {"TREFPOS = 'TOPOCENTER'", ' ', P, false, false},
    {"PLEPHEM = 'DE405   '", ' ', P, false, false},
    // Values that cannot be read stay with both (a card without a value is
    // not given to WCSLIB: its scanner then takes in the next card too).
    {"CRVAL2  = 'ten     '", ' ', P, false, true},
    {"RADESYS =                 2000", ' ', P, false, true},
    {"CTYPE2  =                    5", ' ', P, false, true},
    {"WCSAXES =                  2.5", ' ', P, false, true},
    {"WCSAXES =                   -1", ' ', P, false, true},
    {"DP1     = 'EXTVER 1'", ' ', P, false, true},
    // The older EQUINOX string, which WCSLIB does not read.
    {"EQUINOX = 'J2000   '", ' ', P, true, false},
    // No WCS keyword.
    {"CTYPE01 = 'RA---TAN'", ' ', P, false, true},
    {"ctype1  = 'RA---TAN'", ' ', P, false, true},
    {"CRPIX0  =                  1.0", ' ', P, false, true},
    {"PC1_0   =                  1.0", ' ', P, false, true},
    {"OBJECT  = 'M31     '", ' ', P, false, true},
};

class KelWcslibTest : public keltest::KelTest {};

TEST_F(KelWcslibTest, KelReadTakesTheKeywordsWcslibTakes) {
    for (const KeywordCase &given : KEYWORD_CASES) {
        Cards cards = anchorOf(given);
        std::string tested = card(given.card);
        cards.push_back(tested);
        bool byKel = kelTakes(cards, tested);
        bool byWcslib = wcslibTakes(cards, tested);
        EXPECT_EQ(byKel, given.taken) << given.card;
        EXPECT_EQ(byKel == byWcslib, given.asWcslib)
            << given.card << ": WCSLIB " << (byWcslib ? "takes" : "leaves") << " it";
    }
}

// Descriptions that WCSLIB 7.12 reads only whole (it corrupts its heap, or
// gives up, when some of their cards are missing) are compared whole: what
// kelRead leaves of them, read after read, is what WCSLIB leaves, bar the
// cards named.
struct WholeCase {
    const char *name;
    std::vector<const char *> cards;
    std::vector<const char *> keptByKelAlone;
};

const WholeCase WHOLE_CASES[] = {
    {"a Digitized Sky Survey plate solution",
     {"OBJECT  = 'M31     '",           "PLTLABEL= 'SJ01234 '",
      "PLATEID = 'XJ123   '",           "PLTRAH  =                    0",
      "PLTRAM  =                   42", "PLTRAS  =                 44.3",
      "PLTDECSN= '+       '",           "PLTDECD =                   41",
      "PLTDECM =                   16", "PLTDECS =                  9.0",
      "PLTSCALE=                 67.2", "XPIXELSZ=                25.28",
      "YPIXELSZ=                25.28", "PPO1    =                  0.0",
      "PPO3    =              29250.0", "PPO6    =              29250.0",
      "AMDX1   =                 67.1", "AMDX2   =               0.0085",
      "AMDX13  =                1E-06", "AMDY1   =                 67.1",
      "AMDY2   =              -0.0085", "AMDY20  =                1E-09",
      "CNPIX1  =                  100", "CNPIX2  =                  200",
      "EXPOSURE=                 60.0"},
     // WCSLIB takes the plate's name too; it names the plate, not the sky.
     {"PLATEID = 'XJ123   '"}},
    {"IRAF's TNX polynomials",
     {"OBJECT  = 'M31     '", "CTYPE1  = 'RA---TNX'", "CTYPE2  = 'DEC--TNX'",
      "CRPIX1  =                  1.0", "CRPIX2  =                  1.0",
      "CD1_1   =               1.0E-4", "CD2_2   =               1.0E-4",
      "WAT0_001= 'system=image'",
      "WAT1_001= 'wtype=tnx axtype=ra lngcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.\"'",
      "WAT2_001= 'wtype=tnx axtype=dec latcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.\"'"},
     {}},
};

TEST_F(KelWcslibTest, KelReadLeavesOfWholeDescriptionsWhatWcslibLeaves) {
    for (const WholeCase &given : WHOLE_CASES) {
        SCOPED_TRACE(given.name);
        Cards cards;
        for (const char *text : given.cards)
            cards.push_back(card(text));
        Cards byWcslib = leftByWcslib(cards);
        Cards expected;
        for (const std::string &text : cards) {
            bool keptByKel = std::any_of(given.keptByKelAlone.begin(), given.keptByKelAlone.end(),
                                         [&](const char *kept) { return card(kept) == text; });
            if (keptByKel || std::find(byWcslib.begin(), byWcslib.end(), text) != byWcslib.end())
                expected.push_back(text);
        }
        int fc = channelOf(cards);
        while (kelRead(fc, &status) != 0) {
        }
        EXPECT_EQ(cardsOf(fc), expected);
        EXPECT_LT(expected.size(), cards.size() / 2) << "WCSLIB read the description";
        EXPECT_EQ(status, 0);
    }
}

} // namespace
