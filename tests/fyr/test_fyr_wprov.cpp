// fyr_wprov: the provenance cards of the formatted provenance, card by
// card; ordinal comments cut at 47 characters; "<unknown>" and MORE; long
// values of every entry that astropy reads back whole, with the
// long-string warning only past 68 characters, in files that fitsverify
// accepts; the refusal of a provenance too large for the keywords and of
// values a header cannot hold; failures; nothing left behind.
#include "header_test.h"
#include "live_objects.h"
#include <fyrenv/vox.h>

#include <map>
#include <sstream>

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::headerCards;
using hdrtest::UnitFile;
using Texts = std::vector<std::string>;

namespace {

// Builds provenance objects, has them written as header cards and reads the result back as raw
// cards, through CFITSIO and through astropy. A test makes the provenance, then the file with
// create(), then calls wprov(); written() relies on the cards create() saved. After this one
// heading card, each dataset gives a group of path, parents, date and creator, a MORE card if it
// has one, and a blank card. The failure tests check how far that sequence got, and several
// compare resource snapshots from before and after the call.
const std::string HEADING = std::string(31, ' ') + "/ Provenance:";

class WprovTest : public hdrtest::HeaderTest {
  protected:
    UnitFile create(const std::string &path = "p.fit") {
        UnitFile file = UnitFile::create(path);
        // Saved before anything is written, and replaced by each further create(), as happens in
        // the tests that loop over cases.
        newFile = headerCards(file.fits());
        return file;
    }
    Cards written(const UnitFile &file) const {
        Cards cards = headerCards(file.fits());
        // Removes the new file's cards by count; min() avoids erasing past the end should the
        // header hold fewer cards than were saved.
        cards.erase(cards.begin(), cards.begin() + std::min(cards.size(), newFile.size()));
        return cards;
    }
    // The provenance number is taken by value so that callers can pass an expression, while the
    // routine gets the address it needs.
    void wprov(int prov, const UnitFile &file) { fyr_wprov_(&prov, file.unitPtr(), &status); }
    // The comment of `keyword` in the current header.
    static std::string commentOf(const UnitFile &file, const char *keyword) {
        char value[FLEN_VALUE] = "";
        char comment[FLEN_COMMENT] = "";
        int fstat = 0;
        fits_read_keyword(file.fits(), keyword, value, comment, &fstat);
        // A failed read gives a text that no real comment matches, so a test can expect a missing
        // keyword in the same way as a comment.
        return fstat == 0 ? comment : "(missing)";
    }
    // astropy's values of the primary header's keywords.
    static std::map<std::string, std::string> astropyValues(const std::string &path) {
        int rc = 0;
        // The path is quoted for the shell. The script prints one keyword and value per line with
        // a tab between them.
        std::string output = fyrtest::run(std::string("/usr/bin/python3 ") +
                                              FYR_HEADER_FIDELITY_SCRIPT + " '" + path + "' 0",
                                          &rc);
        EXPECT_EQ(rc, 0) << output;
        std::map<std::string, std::string> values;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            // Lines without a tab are passed over. The split is at the first tab, so later tabs
            // stay in the value.
            std::size_t tab = line.find('\t');
            if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return values;
    }
    Cards newFile;
};

// Dataset 0 with parent 1; 1 has no PARENTS entry and no DATE.
int twoDatasets(int *status) {
    int prov = voxNewProv("/data/red/m31.sdf", "2010-FEB-28 01:02:03.456", "KAPPA", status);
    // The null date and the missing parents of this dataset are what the tests see as "<unknown>".
    voxAddAncestor(prov, "/raw/r1.sdf", nullptr, "ACSIS", status);
    int parents[] = {1};
    voxSetParents(prov, 0, 1, parents, status);
    return prov;
}

TEST_F(WprovTest, TwoDatasetsWithoutMoreGiveTheirCardsInOrder) {
    int prov = twoDatasets(&status);
    UnitFile file = create();
    // Taken after the provenance and the file exist, so just the call under test can make the
    // snapshots differ.
    fyrtest::Resources before;
    wprov(prov, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fyrtest::Resources(), before);
    // One heading and two groups of five cards. Strings shorter than eight characters are padded
    // inside the quotes, as 'KAPPA   ', while a long one such as the date pushes its comment to
    // the right.
    EXPECT_EQ(written(file),
              (Cards{
                  card(HEADING),
                  card("PRVP0   = '/data/red/m31.sdf'  / Path of the 0th parent"),
                  card("PRVI0   = '1       '           / Identifiers of direct parents for 0th "
                       "ancestor"),
                  card("PRVD0   = '2010-FEB-28 01:02:03.456' / Creation date of 0th parent"),
                  card("PRVC0   = 'KAPPA   '           / Creator software of 0th parent"),
                  card(""),
                  card("PRVP1   = '/raw/r1.sdf'        / Path of the 1st parent"),
                  card("PRVI1   = '<unknown>'          / Identifiers of direct parents for 1st "
                       "ancestor"),
                  card("PRVD1   = '<unknown>'          / Creation date of 1st parent"),
                  card("PRVC1   = 'ACSIS   '           / Creator software of 1st parent"),
                  card(""),
              }));
}

TEST_F(WprovTest, MoreGivesAFifthCardAndOrdinalsAreRightAndCutAt47) {
    // Dataset 0 plus 123 ancestors, enough to reach ordinals in 11, 12, 21 and 123, where the last
    // digit alone does not settle the ending.
    int prov = voxNewProv("/d/self", nullptr, nullptr, &status);
    for (int i = 1; i <= 123; ++i)
        voxAddAncestor(prov, ("/d/a" + std::to_string(i)).c_str(), nullptr, nullptr, &status);
    int more = kelKeyMap(" ", &status);
    kelMapPut0C(more, "OBSIDSS", "acsis_7", " ", &status);
    // One dataset alone gets a MORE, so its neighbour can show that the card is left out when
    // there is none.
    voxSetMore(prov, 2, more, &status);
    UnitFile file = create();
    wprov(prov, file);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(commentOf(file, "PRVP2"), "Path of the 2nd parent");
    EXPECT_EQ(commentOf(file, "PRVM2"), "Contents of MORE of 2nd parent");
    EXPECT_EQ(commentOf(file, "PRVD3"), "Creation date of 3rd parent");
    EXPECT_EQ(commentOf(file, "PRVC11"), "Creator software of 11th parent");
    EXPECT_EQ(commentOf(file, "PRVP12"), "Path of the 12th parent");
    EXPECT_EQ(commentOf(file, "PRVP21"), "Path of the 21st parent");
    // The full comment has 48 characters, so the final "r" is lost. 47 is what an 80-column card
    // leaves after the 33 columns of keyword, value field and separator.
    EXPECT_EQ(commentOf(file, "PRVI123"), "Identifiers of direct parents for 123rd ancesto");
    EXPECT_EQ(commentOf(file, "PRVM3"), "(missing)") << "no MORE, no card";

    Cards cards = written(file);
    auto prvp2 = std::find(cards.begin(), cards.end(),
                           card("PRVP2   = '/d/a2   '           / Path of the 2nd parent"));
    // Has to hold before the iterator is moved below.
    ASSERT_NE(prvp2, cards.end());
    // Path, parents, date and creator take offsets 0 to 3, so MORE is at 4 and the blank card that
    // closes the group at 5.
    EXPECT_EQ(
        Cards(prvp2 + 4, prvp2 + 6),
        (Cards{card("PRVM2   = 'OBSIDSS=acsis_7'    / Contents of MORE of 2nd parent"), card("")}));
    // The heading, 124 groups of five and the single MORE card: 622, which also shows that no
    // value needed a second card.
    EXPECT_EQ(cards.size(), 1U + 124U * 5U + 1U);
}

// Values around the one-card limit and far past it, the 512 characters a
// value was once cut at among them: every value reads back whole, DATE and
// CREATOR too, and any value past 68 characters brings the warning.
TEST_F(WprovTest, LongValuesReadBackWholeAndPast68CharactersWarn) {
    struct Case {
        std::size_t pathLength;
        // Used for the creator as well as the date.
        std::size_t dateLength;
        bool warned;
    };
    // 68 and 69 lie on either side of the limit. The fourth case has a path that fits but a long
    // date and creator, so the warning cannot depend on the path alone.
    for (Case one : {Case{68, 24, false}, Case{69, 24, true}, Case{400, 100, true},
                     Case{68, 100, true}, Case{700, 24, true}}) {
        SCOPED_TRACE(std::to_string(one.pathLength) + " " + std::to_string(one.dateLength));
        std::string path = "/";
        // Each piece carries the length reached so far, so a lost or repeated stretch changes the
        // text. For 68 the path grows from 1 to 6, 11, 17 and on to 71, and is then cut to 68.
        while (path.size() < one.pathLength)
            path += "dir" + std::to_string(path.size()) + "/";
        path.resize(one.pathLength, 'p');
        // A distinct last character shows that the very end of the value arrived.
        path.back() = 'z';
        const std::string date(one.dateLength, 'd');
        const std::string creator(one.dateLength, 'c');
        int prov = voxNewProv(path.c_str(), date.c_str(), creator.c_str(), &status);
        // Both lengths go into the name, so each case has a file of its own.
        std::string name =
            "long" + std::to_string(one.pathLength) + "_" + std::to_string(one.dateLength) + ".fit";
        {
            UnitFile file = create(name);
            wprov(prov, file);
            ASSERT_EQ(status, 0);
            int fstat = 0;
            char value[FLEN_VALUE];
            // LONGSTRN is the keyword of CFITSIO's long-string warning. The read fails if it is
            // absent, so the status alone tells whether the warning was written.
            fits_read_key_str(file.fits(), "LONGSTRN", value, nullptr, &fstat);
            EXPECT_EQ(fstat == 0, one.warned);
            // The comment is kept: CFITSIO puts it on the last card of a
            // value.
            Cards cards = written(file);
            for (const char *comment :
                 {"/ Creator software of 0th parent", "/ Creation date of 0th parent"})
                EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [&](const std::string &c) {
                    return c.find(comment) != std::string::npos;
                })) << comment;
            // Closed so that the two outside programs find the whole file on disk.
            ASSERT_TRUE(file.close());
        }
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(name), "");
        }
        if (!fyrtest::haveAstropy()) {
            std::cout << "astropy (/usr/bin/python3) is missing: values not read back\n";
            // Goes on to the next case instead of skipping the test, so the checks above still run
            // for the remaining lengths.
            continue;
        }
        std::map<std::string, std::string> values = astropyValues(name);
        EXPECT_EQ(values["PRVP0"], path);
        // This provenance was given no parents. A keyword that astropy did not return would come
        // out of the map as an empty string and fail the comparison.
        EXPECT_EQ(values["PRVI0"], "<unknown>");
        EXPECT_EQ(values["PRVD0"], date);
        EXPECT_EQ(values["PRVC0"], creator);
    }
}

// A value that a header cannot hold as it stands, in dataset 1: refused
// with a report naming the keyword, the entry and the dataset, before any
// card of that dataset; dataset 0's cards stay.
TEST_F(WprovTest, AValueAHeaderCannotHoldIsRefusedWithAReport) {
    struct Case {
        const char *name;
        const char *path;
        const char *creator;
        // Empty means that the dataset gets no MORE at all.
        std::string more;
        std::string report;
    };
    // One bad value in each of three entries. The report shows the offending bytes as \xNN, and
    // for MORE it quotes the flattened text with its key, NOTE=, not the bare value.
    const Case cases[] = {
        {"a byte above 127 in a path", "/d/caf\xC3\xA9.sdf", "KAPPA", "",
         "FYR_WPROV: PRVP1, the PATH of dataset 1, would hold characters that a FITS header "
         "cannot hold: '/d/caf\\xC3\\xA9.sdf'."},
        {"a tab in the creator", "/d/raw.sdf", "KAPPA\tv2", "",
         "FYR_WPROV: PRVC1, the CREATOR of dataset 1, would hold characters that a FITS "
         "header cannot hold: 'KAPPA\\x09v2'."},
        {"a BEL in a MORE", "/d/raw.sdf", "KAPPA", "ring\a",
         "FYR_WPROV: PRVM1, the MORE of dataset 1, would hold characters that a FITS header "
         "cannot hold: 'NOTE=ring\\x07'."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The previous round ended in an error, so its report and status are cleared; otherwise
        // the building calls below would start with a set status.
        fyrtest::discardReports();
        status = 0;
        int prov = voxNewProv("/d/self.sdf", nullptr, "KAPPA", &status);
        voxAddAncestor(prov, test.path, nullptr, test.creator, &status);
        if (!test.more.empty()) {
            int more = kelKeyMap(" ", &status);
            kelMapPut0C(more, "NOTE", test.more.c_str(), " ", &status);
            voxSetMore(prov, 1, more, &status);
        }
        UnitFile file = create();
        wprov(prov, file);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(), (Texts{test.report}));
        Cards cards = written(file);
        // The heading, dataset 0's four cards and its blank card. The second and third cases have
        // a good path in dataset 1, yet no PRVP1 card, so the values of a dataset are checked
        // before the first of them is written.
        ASSERT_EQ(cards.size(), 6U) << ::testing::PrintToString(cards);
        EXPECT_EQ(cards[1], card("PRVP0   = '/d/self.sdf'        / Path of the 0th parent"));
        EXPECT_EQ(cards[5], card(""));
    }
}

// A MORE and a PARENTS text past 68 characters both go on CONTINUE cards
// and read back whole, quotes and all.
TEST_F(WprovTest, LongMoreAndParentsReadBackExactly) {
    int prov = voxNewProv("/d/self", nullptr, nullptr, &status);
    std::vector<int> parents;
    for (int i = 1; i <= 40; ++i) {
        voxAddAncestor(prov, "/d/a", nullptr, nullptr, &status);
        parents.push_back(i);
    }
    // The numbers 1 to 40 joined by commas take 71 digits and 39 commas, 110 characters, well past
    // one card.
    voxSetParents(prov, 0, 40, parents.data(), &status);
    int more = kelKeyMap(" ", &status);
    kelMapPut0C(more, "NOTE", std::string(150, 'n').c_str(), " ", &status);
    // A quote is doubled inside a FITS string, so this checks that the doubling is undone on
    // reading.
    kelMapPut0C(more, "QUOTE", "O'Neill's", " ", &status);
    voxSetMore(prov, 0, more, &status);
    // Quotes this dense make CFITSIO's own long-string writer loop; astropy
    // reads doubled quotes joined from CONTINUE cards wrongly, whoever wrote
    // them, so CFITSIO's reader checks this one.
    const std::string quotes = std::string(70, '\'') + "/x";
    int dense = voxAddAncestor(prov, quotes.c_str(), nullptr, nullptr, &status);
    {
        UnitFile file = create();
        wprov(prov, file);
        ASSERT_EQ(status, 0);
        char *path = nullptr;
        int fstat = 0;
        // The number returned for the ancestor is also the number in its keyword.
        std::string keyword = "PRVP" + std::to_string(dense);
        // CFITSIO allocates the string, which is why it is given back through fits_free_memory.
        // The null test below matters because a std::string must not be built from a null pointer.
        fits_read_key_longstr(file.fits(), keyword.c_str(), &path, nullptr, &fstat);
        EXPECT_EQ(std::string(path != nullptr ? path : "(none)"), quotes);
        fits_free_memory(path, &fstat);
    }
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors("p.fit"), "");
    }
    if (!fyrtest::haveAstropy()) GTEST_SKIP() << "astropy (/usr/bin/python3) is missing";
    std::map<std::string, std::string> values = astropyValues("p.fit");
    std::string ids;
    for (int i = 1; i <= 40; ++i)
        ids += (i == 1 ? "" : ",") + std::to_string(i);
    EXPECT_EQ(values["PRVI0"], ids);
    EXPECT_EQ(values["PRVM0"], "NOTE=" + std::string(150, 'n') + ", QUOTE=O'Neill's");
}

TEST_F(WprovTest, NoProvenanceWritesNothing) {
    UnitFile file = create();
    wprov(VOX__NULL, file);
    EXPECT_EQ(status, 0);
    // Not even the heading is written when there is no provenance.
    EXPECT_EQ(written(file), Cards());
    status = 9;
    wprov(twoDatasets(&status), file);
    EXPECT_EQ(status, 9);
    EXPECT_EQ(written(file), Cards());
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

// More than 10000 datasets need keys and keywords of five digits: refused
// after the heading, before any dataset's card, and nothing is left.
TEST_F(WprovTest, AProvenanceTooLargeForTheKeywordsIsRefused) {
    // Datasets are numbered from 0, so 10000 ancestors make 10001. PRVP9999 fills the eight
    // characters of a FITS keyword, and PRVP10000 would need nine.
    int prov = voxNewProv("/d/self", nullptr, nullptr, &status);
    for (int i = 1; i <= 10000; ++i)
        voxAddAncestor(prov, "/d/a", nullptr, nullptr, &status);
    // Makes sure that the error below comes from the writer and not from building so large a
    // provenance.
    ASSERT_EQ(status, 0);
    UnitFile file = create();
    fyrtest::Resources before;
    wprov(prov, file);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"FYR_WPROV: The provenance describes 10001 datasets; at most 10000 fit the "
                     "keywords."}));
    EXPECT_EQ(written(file), (Cards{card(HEADING)}));
    EXPECT_EQ(fyrtest::Resources(), before);
}

TEST_F(WprovTest, AFailureOfTheProvenanceLibraryLeavesOnlyTheHeading) {
    // A real key map, but without provenance in it. The failure therefore arises when the library
    // is asked about its contents, by which time the heading is in the header.
    int notProvenance = kelKeyMap(" ", &status);
    UnitFile file = create();
    fyrtest::Resources before;
    wprov(notProvenance, file);
    EXPECT_EQ(status, FYR__ERROR);
    Texts reports = fyrtest::pendingTexts();
    ASSERT_EQ(reports.size(), 1U) << "the provenance library's own report alone";
    EXPECT_NE(reports[0].find("holds no provenance"), std::string::npos) << reports[0];
    EXPECT_EQ(written(file), (Cards{card(HEADING)}));
    EXPECT_EQ(fyrtest::Resources(), before);
}

TEST_F(WprovTest, ACfitsioFailureIsReportedAtTheEnd) {
    int prov = twoDatasets(&status);
    UnitFile file = create();
    int fstat = 0;
    long naxes[1] = {0};
    // Makes a second HDU current, so that the deletion takes away the one the cards would go to.
    fits_create_img(file.fits(), BYTE_IMG, 0, naxes, &fstat);
    ASSERT_EQ(fstat, 0);
    hdrtest::deleteHduUnder(file.fits());
    fyrtest::Resources before;
    wprov(prov, file);
    EXPECT_EQ(status, FYR__ERROR);
    std::vector<fyrtest::Report> reports = fyrtest::pendingReports();
    // The routine's own report comes first, and at least one more must follow it with the cause.
    ASSERT_GE(reports.size(), 2U);
    EXPECT_EQ(reports[0].name, "FYR_WPROV_ERR");
    EXPECT_EQ(reports[0].text, "FTPKYS: Error writing provenance header card.   Error was:");
    // The failed call too must give back what it acquired.
    EXPECT_EQ(fyrtest::Resources(), before);
}

} // namespace
