// fyr_clean: the cards of world coordinate descriptions and the structural
// keywords removed from a FitsChan, every other card kept in order; the
// inherited status and the object library's failures; real headers,
// checked afterwards with astropy; the same outcome as the clean by one
// search a template (clean_reference.h) on every channel.
#include "clean_reference.h"
#include "header_test.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::cardsOf;
using hdrtest::channelOf;

namespace {

// Adds to the header fixture a check that a call released the objects it made. A test takes one
// probe() before the call and one after it, and hands both identifiers to expectReleasedBetween.
// This relies on identifiers rising as objects are made.
class CleanTest : public hdrtest::HeaderTest {
  protected:
    // An object made now: identifiers made by the call under test lie
    // between two of these.
    int probe() { return kelKeyMap(" ", &status); }
    // Both ends are left out because the probes themselves are still live. With before 7 and after
    // 10, objects 8 and 9 are checked; with after equal to before + 1 the call made nothing and
    // the loop does not run.
    void expectReleasedBetween(int before, int after) {
        // A status of its own, so that asking about an identifier that is no longer valid cannot
        // disturb the status the test is judging.
        int kstat = 0;
        for (int id = before + 1; id < after; ++id)
            EXPECT_FALSE(kelIsValid(id, &kstat)) << "object " << id << " was not released";
    }
};

// One channel given to the clean and the exact list it must leave. The comparison is of whole
// lists, so a lost card, an extra one, a changed text or a changed order all fail.
struct CleanCase {
    const char *name;
    Cards cards;
    Cards kept;
};

// The cases mix what must go with close neighbours that must stay. NAXIS12 and PTYPE12 go, but
// NAXISX and PTYPEX stay because a letter follows the stem. CHECKSUM and EXTEND appear twice, so
// removing just the first match fails. XTENSION, CHECKVER and the blank card stay. Structural
// cards also stand between and after the WCS cards and out of their usual order, so a clean that
// expects them at the head of the channel fails.
const CleanCase CLEAN_CASES[] = {
    {"two WCS descriptions among structural and ordinary cards",
     {card("SIMPLE  =                    T"),
      card("BITPIX  =                  -32"),
      card("NAXIS   =                    2"),
      card("NAXIS1  =                  100"),
      card("NAXIS2  =                  200"),
      card("EXTEND  =                    T"),
      card("OBJECT  = 'M31     '"),
      card("CTYPE1  = 'RA---TAN'"),
      card("CTYPE2  = 'DEC--TAN'"),
      card("CRPIX1  =                 50.5"),
      card("CRPIX2  =                100.5"),
      card("NAXISX  = 'a letter, no digits'"),
      card("CRVAL1  =                10.68"),
      card("CRVAL2  =                41.27"),
      card("CDELT1  =              -0.0002"),
      card("CDELT2  =               0.0002"),
      card("PC1_1   =                  1.0"),
      card("PC1_2   =                  0.0"),
      card("PC2_1   =                  0.0"),
      card("PC2_2   =                  1.0"),
      card("XTENSION= 'IMAGE   '"),
      card("RADESYS = 'ICRS    '"),
      card("EQUINOX =               2000.0"),
      card("WCSNAME = 'Sky     '"),
      card("COMMENT between the descriptions"),
      card("CTYPE1A = 'PIXEL1  '"),
      card("CTYPE2A = 'PIXEL2  '"),
      card("CRPIX1A =                  1.0"),
      card("CRPIX2A =                  1.0"),
      card("CRVAL1A =                  0.0"),
      card("CRVAL2A =                  0.0"),
      card("CDELT1A =                  1.0"),
      card("CDELT2A =                  1.0"),
      card("WCSNAMEA= 'Pixels  '"),
      card("PCOUNT  =                    0"),
      card("GCOUNT  =                    1"),
      card("EXTEND  =                    F"),
      card("NAXIS3  =                    1"),
      card("HISTORY a history card"),
      card("TELESCOP= 'INT     '")},
     {card("OBJECT  = 'M31     '"), card("NAXISX  = 'a letter, no digits'"),
      card("XTENSION= 'IMAGE   '"), card("COMMENT between the descriptions"),
      card("HISTORY a history card"), card("TELESCOP= 'INT     '")}},
    {"checksums and the random-groups structure go",
     {card("SIMPLE  =                    T"), card("GROUPS  =                    T"),
      card("PCOUNT  =                    2"), card("GCOUNT  =                   10"),
      card("PTYPE1  = 'UU      '"), card("PSCAL1  =                  1.0"),
      card("PZERO1  =                  0.0"), card("PTYPE12 = 'DATE    '"),
      card("PTYPEX  = 'a letter, no digits'"), card("CHECKSUM= 'hcHjjc9ghcEghc9g'"),
      card("DATASUM = '1017546190'"), card("OBJECT  = 'M31     '"),
      card("CHECKSUM= 'a second one'"), card("CHECKVER= 'COMPLEMENT'")},
     {card("PTYPEX  = 'a letter, no digits'"), card("OBJECT  = 'M31     '"),
      card("CHECKVER= 'COMPLEMENT'")}},
    {"no WCS: only the structural keywords go",
     {card("NAXIS1  =                    3"), card("OBJECT  = 'M31     '"),
      card("SIMPLE  =                    T"), card("NAXIS   =                    3"),
      card("NAXIS2  =                    4"), card("NAXIS3  =                    5"),
      card("NAXIS12 =                    6"), card("BITPIX  =                    8"), card(""),
      card("EXTEND  =                    T")},
     {card("OBJECT  = 'M31     '"), card("")}},
    {"nothing but structure",
     {card("SIMPLE  =                    T"), card("NAXIS   =                    0")},
     {}},
    {"nothing to remove",
     {card("OBJECT  = 'M31     '"), card("HISTORY kept as it stands")},
     {card("OBJECT  = 'M31     '"), card("HISTORY kept as it stands")}},
    {"empty", {}, {}},
};

// Checks four things for each case: the status, the cards left, the absence of reports and
// temporary objects, and the final position in the channel.
TEST_F(CleanTest, LeavesExactlyTheOrdinaryCardsInOrder) {
    for (const CleanCase &test : CLEAN_CASES) {
        SCOPED_TRACE(test.name);
        int fc = channelOf(test.cards);
        // Taken after the channel is made, so that the channel's own identifier lies outside the
        // range checked for release. Taken any earlier, the test would demand that fc be gone.
        int before = probe();

        fyr_clean_(&fc, &status);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(cardsOf(fc), test.kept);
        EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
        expectReleasedBetween(before, probe());
        // The position at the end is one past the last card. The first case keeps 6 cards and so
        // must end at card 7; a channel left empty must end at card 1, since 0 + 1 is 1.
        int kstat = 0;
        EXPECT_EQ(kelGetCard(fc, &kstat), kelNCard(fc, &kstat) + 1)
            << "the last search leaves the FitsChan at its end; nothing rewinds it";
    }
}

// With a bad status already set, the call must leave the status, the cards and the current card as
// they were. The channel holds a structural card and a WCS card, so a clean that ran regardless
// would show in the list.
TEST_F(CleanTest, NonZeroStatusOnEntryDoesNothing) {
    const Cards cards = {card("SIMPLE  =                    T"), card("CTYPE1  = 'RA---TAN'"),
                         card("OBJECT  = 'M31     '")};
    int fc = channelOf(cards);
    // Card 2 of 3 is made current because neither a rewind (card 1) nor a search run to the end
    // (card 4) would leave it there. It has to be set before status becomes 123, since this call
    // takes the same status.
    kelSetCard(fc, 2, &status);

    status = 123;
    fyr_clean_(&fc, &status);

    EXPECT_EQ(status, 123);
    EXPECT_EQ(cardsOf(fc), cards);
    // The routine must leave status at 123, so the position is asked for with a separate status
    // that starts at zero.
    int kstat = 0;
    EXPECT_EQ(kelGetCard(fc, &kstat), 2);
    EXPECT_EQ(fyrtest::pendingReports().size(), 0u);
}

// Fragments of headers as archives hold them, each between the same
// structure and ordinary cards, with the cards of the fragment that must
// be left.
struct Fragment {
    const char *name;
    Cards cards;
    // Holds only the survivors among this fragment's own cards. keptAround adds the survivors of
    // the surrounding header, so those must not be repeated here.
    Cards kept;
};

// A complete primary celestial description in eight cards, the base to which withTan adds. It must
// stay defined above FRAGMENTS: both are set up at run time in the order they stand in this file,
// and withTan copies this list while FRAGMENTS is being built.
const Cards TAN = {card("CTYPE1  = 'RA---TAN'"),           card("CTYPE2  = 'DEC--TAN'"),
                   card("CRPIX1  =               1024.5"), card("CRPIX2  =               1024.5"),
                   card("CRVAL1  =            10.684708"), card("CRVAL2  =            41.268750"),
                   card("CDELT1  =          -0.00027778"), card("CDELT2  =           0.00027778")};

// Appends to a copy of TAN, leaving the shared list unchanged, and keeps the texts in the order
// given. A fragment made this way with an empty kept list therefore asserts that the eight TAN
// cards go as well.
Cards withTan(std::initializer_list<const char *> texts) {
    Cards cards = TAN;
    for (const char *text : texts)
        cards.push_back(card(text));
    return cards;
}

// The expectations show where the line runs. A WCS keyword whose value cannot be read stays while
// its readable neighbours go: CRVAL1 = 'ten', CDELT1 with no value, RADESYS = 2000. Older forms
// such as EQUINOX = 'J2000' are read and go. Distortion terms go with their description, but
// NPOLFILE, WAT0_001 and four of the plate cards, PPO1 among them, stay. Dates, times and
// observatory positions stay even though RADESYS beside them goes. IMAGEW and IMAGEH stand before
// and after the SIP terms to show that removal does not spill over to neighbours.
const Fragment FRAGMENTS[] = {
    {"EQUINOX as the older string 'J2000'",
     withTan({"RADESYS = 'FK5     '", "EQUINOX = 'J2000   '           / equinox"}),
     {}},
    {"EPOCH as the older string 'B1950', with RADECSYS",
     withTan({"RADECSYS= 'FK4     '", "EPOCH   = 'B1950   '"}),
     {}},
    {"CRVAL1 = 'ten' stays",
     {card("CTYPE1  = 'RA---TAN'"), card("CRVAL1  = 'ten     '"), card("CRPIX1  = 1.0")},
     {card("CRVAL1  = 'ten     '")}},
    {"CDELT1 with no value stays",
     {card("CTYPE1  = 'RA---TAN'"), card("CDELT1  =                      / unknown"),
      card("CRPIX1  = 1.0")},
     {card("CDELT1  =                      / unknown")}},
    {"RADESYS = 2000 stays",
     withTan({"RADESYS =                 2000", "EQUINOX =               2000.0"}),
     {card("RADESYS =                 2000")}},
    {"WCSAXES = 0 is read", withTan({"WCSAXES =                    0"}), {}},
    {"nothing readable: no object, every card stays",
     {card("CTYPE1  =                    5"), card("CRVAL1  = 'ten     '")},
     {card("CTYPE1  =                    5"), card("CRVAL1  = 'ten     '")}},
    {"TAN-SIP",
     {card("CTYPE1  = 'RA---TAN-SIP'"),
      card("CTYPE2  = 'DEC--TAN-SIP'"),
      card("CRPIX1  =               1024.5"),
      card("CRPIX2  =               1024.5"),
      card("CRVAL1  =            10.684708"),
      card("CRVAL2  =            41.268750"),
      card("CD1_1   =       -2.7777778E-04"),
      card("CD1_2   =                  0.0"),
      card("CD2_1   =                  0.0"),
      card("CD2_2   =        2.7777778E-04"),
      card("IMAGEW  =                 2048 / image width"),
      card("A_ORDER =                    2"),
      card("A_0_2   =        1.2345678E-06"),
      card("A_1_1   =       -2.3456789E-06"),
      card("A_2_0   =        3.4567890E-06"),
      card("B_ORDER =                    2"),
      card("B_0_2   =        4.5678901E-06"),
      card("B_1_1   =       -5.6789012E-06"),
      card("B_2_0   =        6.7890123E-06"),
      card("AP_ORDER=                    2"),
      card("AP_0_1  =       -1.2345678E-08"),
      card("AP_0_2  =       -1.2345678E-06"),
      card("AP_1_0  =        2.3456789E-08"),
      card("AP_1_1  =        2.3456789E-06"),
      card("AP_2_0  =       -3.4567890E-06"),
      card("BP_ORDER=                    2"),
      card("BP_0_1  =        4.5678901E-08"),
      card("BP_0_2  =       -4.5678901E-06"),
      card("BP_1_0  =       -5.6789012E-08"),
      card("BP_1_1  =        5.6789012E-06"),
      card("BP_2_0  =       -6.7890123E-06"),
      card("IMAGEH  =                 2048 / image height")},
     {card("IMAGEW  =                 2048 / image width"),
      card("IMAGEH  =                 2048 / image height")}},
    {"TPV",
     {card("CTYPE1  = 'RA---TPV'"),           card("CTYPE2  = 'DEC--TPV'"),
      card("CRPIX1  =               1024.5"), card("CRPIX2  =               1024.5"),
      card("CRVAL1  =            10.684708"), card("CRVAL2  =            41.268750"),
      card("CD1_1   =       -7.3055556E-05"), card("CD1_2   =                  0.0"),
      card("CD2_1   =                  0.0"), card("CD2_2   =        7.3055556E-05"),
      card("PV1_0   =                  0.0"), card("PV1_1   =                  1.0"),
      card("PV1_2   =                  0.0"), card("PV1_4   =        1.2345678E-03"),
      card("PV1_10  =       -2.3456789E-03"), card("PV2_0   =                  0.0"),
      card("PV2_1   =                  1.0"), card("PV2_2   =                  0.0"),
      card("PV2_4   =        3.4567890E-03"), card("PV2_10  =       -4.5678901E-03")},
     {}},
    {"the distortion conventions' cards",
     withTan({"CPDIS1  = 'Lookup  '           / prior distortion, axis 1",
              "DP1     = 'EXTVER: 1'",
              "DP1     = 'NAXES: 2'",
              "DP1     = 'AXIS.1: 1'",
              "DP1     = 'AXIS.2: 2'",
              "CPERR1  =                 0.05",
              "CPDIS2  = 'Lookup  '",
              "DP2     = 'EXTVER: 2'",
              "DP2     = 'NAXES: 2'",
              "CPERR2  =                 0.05",
              "CQDIS1  = 'Polynomial'",
              "DQ1     = 'NAXES: 2'",
              "DQ1     = 'AXIS.1: 1'",
              "CQERR1  =                 0.02",
              "NPOLFILE= 'jref$x_npl.fits'    / reference file, not a distortion",
              "D2IMDIS1= 'Lookup  '",
              "D2IM1   = 'EXTVER: 1'",
              "D2IM1   = 'NAXES: 1'",
              "D2IM1   = 'AXIS.1: 1'",
              "D2IMERR1=                 0.02",
              "DVERR   =                  0.1"}),
     {card("NPOLFILE= 'jref$x_npl.fits'    / reference file, not a distortion")}},
    {"a Digitized Sky Survey plate solution",
     {card("PLTLABEL= 'SJ01234 '"),           card("PLATEID = 'XJ123   '"),
      card("PLTRAH  =                    0"), card("PLTRAM  =                   42"),
      card("PLTRAS  =                 44.3"), card("PLTDECSN= '+       '"),
      card("PLTDECD =                   41"), card("PLTDECM =                   16"),
      card("PLTDECS =                  9.0"), card("PLTSCALE=                 67.2"),
      card("XPIXELSZ=                25.28"), card("YPIXELSZ=                25.28"),
      card("PPO1    =                  0.0"), card("PPO3    =              29250.0"),
      card("PPO6    =              29250.0"), card("AMDX1   =                 67.1"),
      card("AMDX2   =               0.0085"), card("AMDX3   =              -1.2E-3"),
      card("AMDY1   =                 67.1"), card("AMDY2   =              -0.0085"),
      card("AMDY3   =               1.1E-3"), card("CNPIX1  =                  100"),
      card("CNPIX2  =                  200")},
     {card("PLTLABEL= 'SJ01234 '"), card("PLATEID = 'XJ123   '"),
      card("PLTSCALE=                 67.2"), card("PPO1    =                  0.0")}},
    {"IRAF's TNX polynomials",
     {card("CTYPE1  = 'RA---TNX'"), card("CTYPE2  = 'DEC--TNX'"),
      card("CRPIX1  =               1024.5"), card("CRPIX2  =               1024.5"),
      card("CRVAL1  =            10.684708"), card("CRVAL2  =            41.268750"),
      card("CD1_1   =       -7.3055556E-05"), card("CD2_2   =        7.3055556E-05"),
      card("WAT0_001= 'system=image'"),
      card("WAT1_001= 'wtype=tnx axtype=ra lngcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.\"'"),
      card("WAT2_001= 'wtype=tnx axtype=dec latcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.\"'")},
     {card("WAT0_001= 'system=image'")}},
    {"alternates A and B beside the primary",
     withTan({"COMMENT the detector's own coordinates follow",
              "WCSNAMEA= 'DETECTOR'",
              "CTYPE1A = 'LINEAR  '",
              "CTYPE2A = 'LINEAR  '",
              "CRPIX1A =                  1.0",
              "CRPIX2A =                  1.0",
              "CRVAL1A =                  0.0",
              "CRVAL2A =                  0.0",
              "CDELT1A =                0.015",
              "CDELT2A =                0.015",
              "CUNIT1A = 'mm      '",
              "CUNIT2A = 'mm      '",
              "WCSNAMEB= 'GALACTIC'",
              "CTYPE1B = 'GLON-TAN'",
              "CTYPE2B = 'GLAT-TAN'",
              "CRPIX1B =               1024.5",
              "CRPIX2B =               1024.5",
              "CRVAL1B =           121.174322",
              "CRVAL2B =           -21.573311",
              "CDELT1B =          -0.00027778",
              "CDELT2B =           0.00027778",
              "EQUINOXB= 'J2000.0 '"}),
     {card("COMMENT the detector's own coordinates follow")}},
    {"a description with observation metadata",
     withTan({"DATE-OBS= '2020-01-01T00:00:00'", "DATE-AVG= '2020-01-01T00:05:00'",
              "DATE-BEG= '2020-01-01T00:00:00'", "DATE-END= '2020-01-01T00:10:00'",
              "MJD-OBS =              58849.0", "MJD-AVG =         58849.003472",
              "MJD-BEG =              58849.0", "MJD-END =         58849.006944",
              "TIMESYS = 'UTC     '", "MJDREF  =                  0.0",
              "TSTART  =                  0.0", "TSTOP   =                600.0",
              "OBSGEO-X=           -1601185.4", "OBSGEO-Y=           -5041977.5",
              "OBSGEO-Z=            3554875.9", "EXPTIME =                600.0",
              "RADESYS = 'ICRS    '"}),
     {card("DATE-OBS= '2020-01-01T00:00:00'"), card("DATE-AVG= '2020-01-01T00:05:00'"),
      card("DATE-BEG= '2020-01-01T00:00:00'"), card("DATE-END= '2020-01-01T00:10:00'"),
      card("MJD-OBS =              58849.0"), card("MJD-AVG =         58849.003472"),
      card("MJD-BEG =              58849.0"), card("MJD-END =         58849.006944"),
      card("TIMESYS = 'UTC     '"), card("MJDREF  =                  0.0"),
      card("TSTART  =                  0.0"), card("TSTOP   =                600.0"),
      card("OBSGEO-X=           -1601185.4"), card("OBSGEO-Y=           -5041977.5"),
      card("OBSGEO-Z=            3554875.9"), card("EXPTIME =                600.0")}},
};

// OBJECT is the one card here that survives the clean, and keptAround takes it with BEFORE.back().
// It must stay last, and another ordinary card added to this list needs a change in keptAround
// too.
const Cards BEFORE = {
    card("SIMPLE  =                    T"), card("BITPIX  =                  -32"),
    card("NAXIS   =                    2"), card("NAXIS1  =                 2048"),
    card("NAXIS2  =                 2048"), card("OBJECT  = 'M31     '")};
// Both cards survive, so around and keptAround append this list whole. They also show that the
// clean neither stops nor cuts the channel short after the fragment.
const Cards AFTER = {card("HISTORY reduced"), card("TELESCOP= 'INT     '")};

// Builds the full header given to the clean: six leading cards, the fragment, then two trailing
// ones.
Cards around(const Cards &middle) {
    Cards all = BEFORE;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), AFTER.begin(), AFTER.end());
    return all;
}

// The counterpart of around for what must be left. A fragment that keeps nothing gives 3 cards,
// OBJECT, HISTORY and TELESCOP; TAN-SIP, which keeps IMAGEW and IMAGEH, gives 5.
Cards keptAround(const Cards &middle) {
    Cards all = {BEFORE.back()};
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), AFTER.begin(), AFTER.end());
    return all;
}

// What wcs_remnant.py says of each file, by file: its lines after "== ".
std::map<std::string, std::vector<std::string>>
astropyRemnants(const std::vector<std::string> &paths) {
    // The script path is joined by string literal concatenation, so the macro must expand to a
    // quoted literal. All paths go to one run of the interpreter instead of one run for each file.
    std::string command = "/usr/bin/python3 " FYR_WCS_REMNANT_SCRIPT;
    for (const std::string &path : paths)
        command += " '" + path + "'";
    int rc = 0;
    std::string output = fyrtest::run(command, &rc);
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
    // After a failed run the map may lack files, which the caller's check on the number of lines
    // then catches.
    EXPECT_EQ(rc, 0) << output;
    std::map<std::string, std::vector<std::string>> found;
    // Points at the lines of the file being read. Growing a std::map does not move its elements,
    // so the pointer stays good while other files are added. Until the first "== " line it is
    // null, and output before that line is dropped.
    std::vector<std::string> *current = nullptr;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("== ")) {
            // Cutting three characters leaves the path alone, so "== a.fits" gives the key
            // "a.fits". The caller looks files up by the very string it passed, so the script has
            // to print paths back unchanged. A file with no lines of its own still gets an empty
            // entry.
            current = &found[line.substr(3)];
        } else if (current != nullptr) {
            current->push_back(line);
        }
    }
    return found;
}

// Works in two passes. The first cleans each fragment, compares the cards left and writes the
// header before and after as two FITS files. The second has astropy read those files in one run
// and checks that no WCS is found and that the surviving cards kept their values.
TEST_F(CleanTest, RealHeadersLeaveExactlyTheirOtherCards) {
    // Entry n of originals, of cleaned and of FRAGMENTS belong together; the second pass relies on
    // this. Both paths must be pushed for each fragment, with no early continue between them.
    std::vector<std::string> originals;
    std::vector<std::string> cleaned;
    for (const Fragment &fragment : FRAGMENTS) {
        SCOPED_TRACE(fragment.name);
        int fc = channelOf(around(fragment.cards));

        fyr_clean_(&fc, &status);

        EXPECT_EQ(status, 0);
        EXPECT_TRUE(fyrtest::pendingTexts().empty());
        Cards left = cardsOf(fc);
        EXPECT_EQ(left, keptAround(fragment.kept));
        // Taken before the path is pushed, so the number is the fragment's own index: the first
        // pair is original0.fits and cleaned0.fits.
        std::string name = std::to_string(originals.size());
        originals.push_back(dir.file("original" + name + ".fits"));
        cleaned.push_back(dir.file("cleaned" + name + ".fits"));
        // SIMPLE, BITPIX and NAXIS are mandatory in a primary header, so a newly made one has its
        // own and the fragment's must not be written a second time. The cleaned cards need no such
        // filter, because the comparison above already demands that these keywords are gone.
        fyrtest::writePrimaryWithCards(
            originals.back(),
            hdrtest::withoutKeywords(around(fragment.cards), {"SIMPLE", "BITPIX", "NAXIS"}));
        fyrtest::writePrimaryWithCards(cleaned.back(), left);
        // Without this reset, one failing fragment would leave a bad status, and the clean would
        // do nothing for those that follow.
        status = 0;
    }

    // Placed after the first pass, so the exact comparison of cards runs even where astropy is
    // missing. The skip ends the test here and gives up just the second opinion.
    if (!fyrtest::haveAstropy()) {
        GTEST_SKIP() << "astropy is missing under /usr/bin/python3: no second reader checked "
                        "what the clean left";
    }
    std::vector<std::string> paths = originals;
    paths.insert(paths.end(), cleaned.begin(), cleaned.end());
    auto remnants = astropyRemnants(paths);
    for (std::size_t n = 0; n < cleaned.size(); ++n) {
        SCOPED_TRACE(FRAGMENTS[n].name);
        std::vector<std::string> after = remnants[cleaned[n]];
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(after[0], "descriptions 0") << "astropy still finds a WCS";
        EXPECT_EQ(after[1], "sip no") << "astropy still finds SIP polynomials";
        // The cards astropy reads from the cleaned header are those it reads
        // from the original with the same keywords, value for value.
        std::vector<std::string> before = remnants[originals[n]];
        // The keyword is the part of a line before its tab; a line with no tab counts whole. A set
        // is enough here, because order and duplicates are judged by the comparison of full lines
        // below.
        std::set<std::string> keywords;
        for (const std::string &line : std::vector(after.begin() + 2, after.end()))
            keywords.insert(line.substr(0, line.find('\t')));
        // Lines of the original are taken in their own order, duplicates included. If two cards
        // share a keyword and just one survives, expected holds two lines and the comparison
        // fails.
        std::vector<std::string> expected;
        for (const std::string &line : std::vector(before.begin() + 2, before.end()))
            if (keywords.count(line.substr(0, line.find('\t'))) != 0) expected.push_back(line);
        // This catches changed values, order and partly lost duplicates. A keyword lost altogether
        // drops out of both sides and passes here, so the count that follows is needed as well.
        // For the CRVAL1 = 'ten' fragment that count is 4 kept cards plus 2 comments, 6 in all.
        EXPECT_EQ(std::vector(after.begin() + 2, after.end()), expected);
        // Every card left, and the two COMMENT cards on the FITS definition
        // that CFITSIO writes into a new primary header.
        EXPECT_EQ(after.size() - 2, keptAround(FRAGMENTS[n].kept).size() + 2);
    }
}

// Source files with checksums: an image, and random groups of two
// parameters and a 3-element array each.
void writeImage(fitsfile *file, int *fstat) {
    // The product of the axes, 4 × 3, must equal the 12 pixels written below.
    long naxes[2] = {4, 3};
    float pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // CFITSIO routines return at once when the status passed in is already positive, so the calls
    // can follow one another and the caller checks fstat a single time at the end.
    fits_create_img(file, FLOAT_IMG, 2, naxes, fstat);
    fits_write_key_str(file, "OBJECT", "M31", "target", fstat);
    fits_write_img_flt(file, 1, 1, 12, pixels, fstat);
}

void writeRandomGroups(fitsfile *file, int *fstat) {
    // A first axis of zero is how FITS marks random groups; the real array has the one remaining
    // axis of 3.
    long naxes[2] = {0, 3};
    // The 2 and 4 after naxes are the parameters in each group and the number of groups. They must
    // agree with the two loops below, which write PTYPE1 and PTYPE2 and then fill groups 1 to 4.
    fits_write_grphdr(file, 1, FLOAT_IMG, 2, naxes, 2, 4, 1, fstat);
    for (int p = 1; p <= 2; ++p) {
        std::string n = std::to_string(p);
        fits_write_key_str(file, ("PTYPE" + n).c_str(), p == 1 ? "UU" : "VV", "", fstat);
        // A scale of 1 and, below, a zero of 0 make the stored parameter its physical value. The
        // negative number of decimals asks CFITSIO for general format with up to 15 significant
        // digits.
        fits_write_key_dbl(file, ("PSCAL" + n).c_str(), 1.0, -15, "", fstat);
        fits_write_key_dbl(file, ("PZERO" + n).c_str(), 0.0, -15, "", fstat);
    }
    fits_write_key_str(file, "OBJECT", "3C273", "target", fstat);
    // Has CFITSIO work out the layout of the data from the keywords written so far. It comes after
    // the last keyword and before the first group, so that the data are placed according to the
    // finished header.
    fits_set_hdustruc(file, fstat);
    // Groups and elements count from 1. Each group holds 2 parameters and 3 array values; group 3,
    // for instance, gets the parameters 3 and -3 followed by 0.5, 1.5 and 2.5.
    for (long group = 1; group <= 4; ++group) {
        float parameters[2] = {float(group), -float(group)};
        float array[3] = {0.5f, 1.5f, 2.5f};
        fits_write_grppar_flt(file, group, 1, 2, parameters, fstat);
        fits_write_img_flt(file, group, 1, 3, array, fstat);
    }
}

// A header copied into a new file through fyr_hd2fc, fyr_clean and
// fyr_fc2hd: fitsverify finds nothing wrong and astropy's checksum check
// passes, the ordinary cards having come along.
TEST_F(CleanTest, AHeaderCopiedIntoANewFileMakesItLieInNothing) {
    // Pairs a name, used for the trace and for both file names, with the function that fills the
    // source file. The names must differ, or the second source would meet the files of the first.
    struct Source {
        const char *name;
        void (*write)(fitsfile *, int *);
    };
    for (const Source &source :
         {Source{"image", writeImage}, Source{"groups", writeRandomGroups}}) {
        SCOPED_TRACE(source.name);
        std::string from = dir.file(std::string(source.name) + ".fits");
        std::string to = dir.file(std::string(source.name) + "_copy.fits");
        fitsfile *made = nullptr;
        int fstat = 0;
        fits_create_file(&made, from.c_str(), &fstat);
        source.write(made, &fstat);
        // Written after the header and data are complete, because the checksums cover both. These
        // cards are true of the source alone: carried into the copy they would describe data that
        // is not there, and the checks at the end look for exactly that.
        fits_write_chksum(made, &fstat);
        fits_close_file(made, &fstat);
        ASSERT_EQ(fstat, 0);

        int fc = kelFitsChan(nullptr, nullptr, " ", &status);
        {
            hdrtest::UnitFile in = hdrtest::UnitFile::open(from);
            fyr_hd2fc_(in.unitPtr(), &fc, &status);
        }
        // This must stand between reading and writing. It takes out the size, the group structure
        // and the checksums of the source, which would otherwise be written into a file that has
        // none of that data.
        fyr_clean_(&fc, &status);
        {
            hdrtest::UnitFile out = hdrtest::UnitFile::create(to);
            int clear = 0;
            fyr_fc2hd_(&fc, &clear, out.unitPtr(), &status);
            // The copy has to be complete on disk before fitsverify and astropy open it by name,
            // so the close is explicit and its result ends the test if it fails.
            ASSERT_TRUE(out.close());
        }
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(fyrtest::pendingTexts().empty());
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(to), "");
        }
        if (!fyrtest::haveAstropy()) {
            std::cout << "astropy (/usr/bin/python3) is missing: checksums not checked\n";
            // A continue and not a skip, so that the other source still goes through the copy and
            // fitsverify.
            continue;
        }
        int rc = 0;
        // astropy reports a bad checksum as a warning; -W error turns that into an exception and
        // so into a non-zero exit code. Error output is joined to the normal output so that the
        // traceback appears in the failure message.
        std::string said = fyrtest::run(
            "/usr/bin/python3 -W error -c \"import sys; from astropy.io import fits; "
            "h = fits.open(sys.argv[1], checksum=True); print(h[0].header['OBJECT'])\" '" +
                to + "' 2>&1",
            &rc);
        EXPECT_EQ(rc, 0) << said;
        // OBJECT is an ordinary card and differs between the two sources, so finding the right
        // value shows that the clean did not empty the header along with the structure.
        EXPECT_NE(said.find(source.write == writeImage ? "M31" : "3C273"), std::string::npos)
            << said;
    }
}

// Channels for the comparison with the clean by searches: each structural
// keyword and its near misses, in every spelling the templates meet, among
// and around the cards of descriptions.
std::vector<std::pair<const char *, Cards>> differentialChannels() {
    // Takes in the less common numbers: three digits in NAXIS999 and a leading zero in NAXIS01.
    // Neither this list nor the others state an expected result; the comparison asks just that
    // both cleans treat each card alike.
    Cards removed = {
        card("SIMPLE  =                    T"), card("BITPIX  =                    8"),
        card("EXTEND  =                    T"), card("NAXIS   =                    3"),
        card("NAXIS1  =                   10"), card("NAXIS999=                    1"),
        card("NAXIS01 =                    1"), card("CHECKSUM= 'hcHjjc9ghcEghc9g'"),
        card("DATASUM = '1017546190'"),         card("GROUPS  =                    T"),
        card("PCOUNT  =                    2"), card("GCOUNT  =                    1"),
        card("PTYPE1  = 'UU      '"),           card("PTYPE12 = 'VV      '"),
        card("PSCAL2  =                  1.0"), card("PZERO3  =                  0.0")};
    // Each card is one step away from a removed keyword: a letter or sign where a digit belongs,
    // no digits, one character more or fewer, a leading blank, or the keyword inside comment text.
    // END stands here as a card like the rest.
    Cards nearMisses = {card("NAXISA  =                    1"),
                        card("NAXIS1A =                    1"),
                        card("NAXIS-1 =                    1"),
                        card("NAXIS 1 =                    1"),
                        card(" NAXIS  =                    1"),
                        card("PTYPE   = 'no digits'"),
                        card("PTYPEX  = 'a letter'"),
                        card("PSCAL   =                  1.0"),
                        card("PZERO1X =                  0.0"),
                        card("SIMPLEX =                    T"),
                        card("BITPIX1 =                    8"),
                        card("EXTENDED=                    T"),
                        card("CHECKSU = 'cut short'"),
                        card("DATASUM1= '1'"),
                        card("GROUPS1 =                    T"),
                        card("XTENSION= 'IMAGE   '"),
                        card("TFIELDS =                    0"),
                        card("COMMENT NAXIS = 2 in a comment"),
                        card("HISTORY SIMPLE = T"),
                        card("END")};
    // Covers lower and mixed case, HIERARCH forms, cards without an equals sign, blank keywords
    // and duplicates. The CONTINUE cards follow strings ending in "&" on DATASUM and PTYPE3, so
    // the comparison also sees what becomes of a continuation when the card before it is a removed
    // keyword.
    Cards spellings = {card("naxis   =                    2"),
                       card("Naxis2  =                    4"),
                       card("simple  =                    T"),
                       card("ChecKsum= 'lower case'"),
                       card("ptype2  = 'lower'"),
                       card("SIMPLE    T without an equals sign"),
                       card("NAXIS1"),
                       card("HIERARCH NAXIS = 3"),
                       card("HIERARCH  PTYPE1  = 'hierarchical'"),
                       card("hierarch checksum = 'lower case'"),
                       card("HIERARCH ESO NAXIS1 = 1"),
                       card("HIERARCH = 5"),
                       card("HIERARCH SIMPLE without an equals sign"),
                       card(""),
                       card("        = 'a blank keyword'"),
                       card("NAXIS   =                    3"),
                       card("NAXIS   =                    3 / a duplicate"),
                       card("CHECKSUM= 'a second'"),
                       card("DATASUM = 'ends a long string &'"),
                       card("CONTINUE  'carried on after a removed card'"),
                       card("PTYPE3  = 'a long &'"),
                       card("CONTINUE  'string'"),
                       card("OBJECT  = 'M31     '")};
    // Structural cards are set between the cards of a primary and an alternate description, so
    // removals for the WCS and for the structure interleave.
    Cards wcs = {card("NAXIS1  =                 2048"),
                 card("CTYPE1  = 'RA---TAN'"),
                 card("CTYPE2  = 'DEC--TAN'"),
                 card("NAXIS2  =                 2048"),
                 card("CRPIX1  =               1024.5"),
                 card("CRPIX2  =               1024.5"),
                 card("PCOUNT  =                    0"),
                 card("CRVAL1  =            10.684708"),
                 card("CRVAL2  =            41.268750"),
                 card("CDELT1  =          -0.00027778"),
                 card("CDELT2  =           0.00027778"),
                 card("GCOUNT  =                    1"),
                 card("CTYPE1A = 'LINEAR  '"),
                 card("CRVAL1A =                  0.0"),
                 card("CHECKSUM= 'between'"),
                 card("CDELT1A =                0.015"),
                 card("DATASUM = '0'")};
    Cards all;
    for (const Cards *part : {&removed, &nearMisses, &spellings, &wcs})
        all.insert(all.end(), part->begin(), part->end());
    Cards many;
    // A stride of 7 through the 76 cards mixes the four lists: the indices run 0, 7, ... 70, then
    // 77 % 76 = 1. As 7 and 76 share no factor, each card is reached once in 76 steps, and 2,500
    // steps make 32 full rounds and 68 more. If the lists grow to a multiple of 7, some cards
    // would never be picked.
    for (int i = 0; i < 2500; ++i)
        many.push_back(all[static_cast<std::size_t>(i * 7) % all.size()]);
    return {{"every removed keyword", removed},
            {"near misses", nearMisses},
            {"case, HIERARCH, blank, duplicate and CONTINUE cards", spellings},
            {"structure among two descriptions", wcs},
            {"all of them", all},
            {"2,500 cards of them", many},
            {"only removed cards", {card("NAXIS   =                    0")}},
            {"empty", {}}};
}

// Each channel, from its first card, from its middle and from its end.
template <class Clean> void forEveryChannel(Clean &&compare) {
    for (const auto &[what, cards] : differentialChannels()) {
        // Positions count from 1, and one past the last card is the end. For 16 cards the starts
        // are 1, 9 and 17; for a single card 1, 1 and 2; for the empty channel 1 three times. A
        // clean that searches on from wherever the channel stands would miss cards at the later
        // starts.
        for (int start :
             {1, static_cast<int>(cards.size()) / 2 + 1, static_cast<int>(cards.size()) + 1}) {
            SCOPED_TRACE(std::string(what) + ", from card " + std::to_string(start));
            compare(cards, start);
        }
    }
}

// Compares field by field so that a failure names the part that differs. Besides the cards, both
// cleans must agree on the current card, the status, the pending reports and the objects left
// behind.
void expectSameOutcome(const cleanref::Outcome &reference, const cleanref::Outcome &routine) {
    EXPECT_EQ(routine.cards, reference.cards);
    EXPECT_EQ(routine.current, reference.current);
    EXPECT_EQ(routine.status, reference.status);
    EXPECT_EQ(routine.pending, reference.pending);
    EXPECT_EQ(routine.objectsLeft, reference.objectsLeft);
}

// Each clean has its own observe call with the same cards and the same start. The reference comes
// first, matching the parameter order of expectSameOutcome.
TEST_F(CleanTest, LeavesWhatTheCleanBySearchesLeaves) {
    forEveryChannel([](const Cards &cards, int start) {
        expectSameOutcome(cleanref::observe(cards, start, cleanref::referenceClean),
                          cleanref::observe(cards, start, cleanref::routineClean));
    });
}

TEST_F(CleanTest, LeavesWhatTheCleanBySearchesLeavesOnTheFuzzCorpus) {
    // Counts the files compared, because an empty corpus directory would otherwise let the test
    // pass without checking anything.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(FYR_CLEAN_CORPUS)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        Cards cards;
        // The bytes are cut into cards of 80 with no regard to line ends. A shorter remainder is
        // left out: 200 bytes give 2 cards and drop the last 40, and a file under 80 bytes gives
        // an empty channel.
        for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80)
            cards.push_back(bytes.substr(at, 80));
        expectSameOutcome(cleanref::observe(cards, 1, cleanref::referenceClean),
                          cleanref::observe(cards, 1, cleanref::routineClean));
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The comparison sees a clean that leaves out any one template, or that
// leaves another card current: each such difference shows in some channel.
TEST_F(CleanTest, TheComparisonCatchesAPlantedDifference) {
    // Tells whether a planted clean can be told from the real routine by at least one channel and
    // start. After the first difference the || no longer runs either clean, though the loop goes
    // on through the remaining channels.
    auto differs = [](auto &&planted) {
        bool found = false;
        forEveryChannel([&](const Cards &cards, int start) {
            found = found || !(cleanref::observe(cards, start, planted) ==
                               cleanref::observe(cards, start, cleanref::routineClean));
        });
        return found;
    };
    const std::vector<const char *> all(std::begin(cleanref::STRUCTURAL_TEMPLATES),
                                        std::end(cleanref::STRUCTURAL_TEMPLATES));
    // Drops one template at a time from a fresh copy of the list. A template added to
    // STRUCTURAL_TEMPLATES therefore needs a card in differentialChannels that no other template
    // removes; without one, this loop fails for it.
    for (std::size_t left = 0; left < all.size(); ++left) {
        std::vector<const char *> fewer = all;
        fewer.erase(fewer.begin() + static_cast<long>(left));
        EXPECT_TRUE(differs([&](int fc, int *status) {
            cleanref::cleanBySearches(fc, status, fewer);
        })) << "without "
            << all[left];
    }
    // The cards left are the same as the reference's here; the difference is the position, since
    // clearing Card makes the first card current instead of the end. It shows only where cards
    // remain: in a channel left empty, the first card and the end are both position 1.
    EXPECT_TRUE(differs([](int fc, int *status) {
        cleanref::referenceClean(fc, status);
        kelClear(fc, "Card", status);
    })) << "the first card current";
}

// A KeyMap is a valid object of the wrong class, so the failure has to come from the object
// library. The one report must start with kelClear, which pins that call as the first to meet the
// object and requires that no later call adds a report of its own.
TEST_F(CleanTest, IdentifierOfNoFitsChanIsTheObjectLibrarysFailure) {
    int map = kelKeyMap(" ", &status);

    fyr_clean_(&map, &status);

    EXPECT_EQ(status, KEL__ERROR);
    std::vector<std::string> texts = fyrtest::pendingTexts();
    // Must stop the test when the count is wrong, because the next line reads texts[0].
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("kelClear: ")) << texts[0];
}

} // namespace
