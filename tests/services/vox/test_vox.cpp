// Vox provenance library: a provenance built through the header, read back
// as dataset maps, in its formatted form, as root ancestors and as copies;
// the refusals; and nothing left behind by any call, failures included.
#include "live_objects.h"
#include "object_context.h"
#include "support.h"
#include <fyrenv/vox.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class VoxTest : public fyrtest::ObjectContextTest {
  protected:
    // Trailing blanks are cut, so an entry of blanks alone gives "": find_last_not_of returns
    // npos, and npos + 1 is 0. An absent entry gives "(missing)", which keeps it apart from an
    // empty one. The local status leaves the fixture's untouched.
    static std::string text(int map, const char *key) {
        int ignored = 0;
        char buffer[301] = "";
        if (!kelMapGet0C(map, key, buffer, sizeof buffer, &ignored)) return "(missing)";
        std::string value(buffer);
        return value.substr(0, value.find_last_not_of(' ') + 1);
    }
    // Entries are numbered from 1, so the loop runs up to and including the map's size. The names
    // come in the map's own order, and the tests compare that order too.
    static Texts keys(int map) {
        int ignored = 0;
        Texts all;
        for (int i = 1; i <= kelMapSize(map, &ignored); ++i) {
            char key[201];
            kelMapKey(map, i, key, &ignored);
            std::string name(key);
            all.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return all;
    }
    // A dataset with parents 1 and 2; 1 has parent 3; 2 has parents 3 and
    // 4; 4 is known to have none; 5 belongs to no one. 3 carries MORE.
    int diamond() {
        // The new provenance starts with dataset 0, and the loop's ancestors become 1 to 5 in the
        // order they are added. The parent lists below name them by these numbers.
        int prov = voxNewProv("/data/out.sdf", "2010-FEB-28 01:02:03.456", "KAPPA", &status);
        for (int i = 1; i <= 5; ++i) {
            std::string path = "/raw/a" + std::to_string(i);
            voxAddAncestor(prov, path.c_str(), nullptr, "ACSIS", &status);
        }
        int p0[] = {1, 2}, p1[] = {3}, p2[] = {3, 4};
        voxSetParents(prov, 0, 2, p0, &status);
        voxSetParents(prov, 1, 1, p1, &status);
        voxSetParents(prov, 2, 2, p2, &status);
        // A count of zero records that 4 has no parents, which is not the same as never setting
        // them: formatted, 4 has an empty PARENTS while 3 has no such entry.
        voxSetParents(prov, 4, 0, nullptr, &status);
        int more = kelKeyMap(" ", &status);
        kelMapPut0C(more, "OBSIDSS", "acsis_1_2", " ", &status);
        kelMapPut0I(more, "SCAN", 12, " ", &status);
        int inner = kelKeyMap(" ", &status);
        kelMapPut0D(inner, "X", 0.5, " ", &status);
        kelMapPut0A(more, "INNER", inner, " ", &status);
        voxSetMore(prov, 3, more, &status);
        // Both identifiers are given up before the provenance is returned, so a test that later
        // reads MORE or INNER depends on what the provenance itself keeps.
        kelAnnul(inner, &status);
        kelAnnul(more, &status);
        EXPECT_EQ(status, 0);
        return prov;
    }
    int status = 0;
};

TEST_F(VoxTest, ADatasetMapHoldsItsEntriesAndParents) {
    int prov = diamond();
    EXPECT_EQ(voxCountProv(prov, &status), 6);
    int map = 0;
    voxGetProv(prov, 2, &map, &status);
    EXPECT_EQ(keys(map), (Texts{"PATH", "CREATOR", "PARENTS"})) << "no DATE was given";
    EXPECT_EQ(text(map, "PATH"), "/raw/a2");
    int parents[4] = {};
    int count = 0;
    // The array has room for four numbers though two are expected, so a surplus parent would show
    // in the count instead of being cut off.
    kelMapGet1I(map, "PARENTS", 4, &count, parents, &status);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(parents[0], 3);
    EXPECT_EQ(parents[1], 4);
    // The map belongs to the caller, and its identifier must be given up before the variable takes
    // the next one.
    kelAnnul(map, &status);

    voxGetProv(prov, 3, &map, &status);
    int more = 0;
    ASSERT_TRUE(kelMapGet0A(map, "MORE", &more, &status));
    EXPECT_EQ(text(more, "OBSIDSS"), "acsis_1_2") << "MORE outlives the caller's identifier";
    EXPECT_FALSE(kelMapHasKey(map, "PARENTS", &status)) << "parents never set";
    EXPECT_EQ(status, 0);
}

TEST_F(VoxTest, TheFormattedFormHasOneEntryPerDatasetAndOneMore) {
    int prov = diamond();
    int formatted = 0;
    voxFormatProv(prov, 0, &formatted, &status);
    EXPECT_EQ(keys(formatted), (Texts{"0", "1", "2", "3", "4", "5", "ROOTS"}));
    // From 0 the way leads by 1 to 3, and by 2 to 3 and 4. Neither of these has parents, so both
    // are roots, each named once.
    EXPECT_EQ(text(formatted, "ROOTS"), "3,4");
    // In the expected values "(missing)" stands for an entry that is not there, and "" for one
    // that is there but empty, as text() returns them.
    struct Row {
        const char *key;
        Texts values; // ID, PATH, PARENTS, DATE, CREATOR, MORE
    };
    const Row rows[] = {
        {"0", {"0", "/data/out.sdf", "1,2", "2010-FEB-28 01:02:03.456", "KAPPA", "(missing)"}},
        {"2", {"2", "/raw/a2", "3,4", "(missing)", "ACSIS", "(missing)"}},
        {"3",
         {"3", "/raw/a3", "(missing)", "(missing)", "ACSIS",
          "OBSIDSS=acsis_1_2, SCAN=12, INNER=<KeyMap>"}},
        {"4", {"4", "/raw/a4", "", "(missing)", "ACSIS", "(missing)"}},
    };
    for (const Row &row : rows) {
        int entry = 0;
        ASSERT_TRUE(kelMapGet0A(formatted, row.key, &entry, &status));
        Texts values;
        for (const char *name : {"ID", "PATH", "PARENTS", "DATE", "CREATOR", "MORE"})
            values.push_back(text(entry, name));
        EXPECT_EQ(values, row.values) << "dataset " << row.key;
    }

    // The second argument decides how a map inside MORE is written: with 0 it is the placeholder
    // <KeyMap>, with 1 its contents in braces.
    int nested = 0;
    voxFormatProv(prov, 1, &nested, &status);
    int entry = 0;
    kelMapGet0A(nested, "3", &entry, &status);
    EXPECT_EQ(text(entry, "MORE"), "OBSIDSS=acsis_1_2, SCAN=12, INNER={X=0.5}");
    EXPECT_EQ(status, 0);
}

TEST_F(VoxTest, RootAncestorsComeInIncreasingOrderOfIndex) {
    int prov = diamond();
    int roots = 0;
    voxRootProv(prov, &roots, &status);
    EXPECT_EQ(keys(roots), (Texts{"3", "4"})) << "5 is no ancestor; 3 is reached twice";
    // Each root is keyed by its index written as text and holds the same index as an integer.
    int value = 0;
    kelMapGet0I(roots, "4", &value, &status);
    EXPECT_EQ(value, 4);

    int alone = voxNewProv("/a", nullptr, nullptr, &status);
    voxRootProv(alone, &roots, &status);
    EXPECT_EQ(kelMapSize(roots, &status), 0) << "a dataset without ancestors has no roots";
    EXPECT_EQ(status, 0);
}

// With 1 the copy takes the whole provenance, compared here entry by entry in formatted form, so
// absent entries must match as well. With 0 it takes dataset 0 without its PARENTS, which would
// name datasets the copy does not hold.
TEST_F(VoxTest, ACopyAnswersLikeTheOriginalOrHoldsDatasetZeroAlone) {
    int prov = diamond();
    int copy = 0;
    voxCopyProv(prov, 1, &copy, &status);
    EXPECT_NE(copy, prov);
    int a = 0, b = 0;
    voxFormatProv(prov, 1, &a, &status);
    voxFormatProv(copy, 1, &b, &status);
    for (const char *key : {"0", "1", "2", "3", "4", "5"}) {
        int ea = 0, eb = 0;
        kelMapGet0A(a, key, &ea, &status);
        kelMapGet0A(b, key, &eb, &status);
        for (const char *name : {"ID", "PATH", "PARENTS", "DATE", "CREATOR", "MORE"})
            EXPECT_EQ(text(ea, name), text(eb, name)) << key << " " << name;
    }
    // Freeing also resets the variable to VOX__NULL, so it can take the next copy.
    voxFreeProv(&copy, &status);
    EXPECT_EQ(copy, VOX__NULL);

    voxCopyProv(prov, 0, &copy, &status);
    EXPECT_EQ(voxCountProv(copy, &status), 1);
    int map = 0;
    voxGetProv(copy, 0, &map, &status);
    EXPECT_FALSE(kelMapHasKey(map, "PARENTS", &status));
    EXPECT_EQ(text(map, "PATH"), "/data/out.sdf");
    EXPECT_EQ(status, 0);
}

TEST_F(VoxTest, NoCallLeavesAnObjectBehindFailuresIncluded) {
    int prov = diamond();
    // The count is taken after diamond(), so what the fixture itself made belongs to the baseline.
    // Each result below is released before the counts are compared again.
    fyrtest::Resources before;
    int made = 0;
    voxFormatProv(prov, 1, &made, &status);
    kelAnnul(made, &status);
    voxCopyProv(prov, 1, &made, &status);
    voxFreeProv(&made, &status);
    voxRootProv(prov, &made, &status);
    kelAnnul(made, &status);
    voxGetProv(prov, 3, &made, &status);
    kelAnnul(made, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fyrtest::Resources(), before);

    // Index 6 is the first one past the datasets 0 to 5. The -5 shows whether the failing call
    // wrote to its output; the second count works although status is now set, because
    // liveObjects() uses a status of its own.
    made = -5;
    voxGetProv(prov, 6, &made, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(made, -5) << "nothing is returned on failure";
    EXPECT_EQ(fyrtest::Resources(), before);
}

// One call that must fail. The name becomes the test's suffix; the report is the exact text
// expected, or null where the test looks for a fragment instead.
struct Refusal {
    const char *name;
    void (*call)(int prov, int *status);
    const char *report;
};

const Refusal REFUSALS[] = {
    {"OwnParent",
     [](int p, int *s) {
         int self[] = {1};
         voxSetParents(p, 1, 1, self, s);
     },
     "voxSetParents: 1 cannot be a parent of dataset 1: it is that dataset or no dataset of "
     "the provenance."},
    {"UnknownParent",
     [](int p, int *s) {
         // 2 would be a valid parent and 9 is not. One bad number must refuse the whole list, so
         // dataset 0 keeps "1,2" instead of ending with half of the new list.
         int parents[] = {2, 9};
         voxSetParents(p, 0, 2, parents, s);
     },
     "voxSetParents: 9 cannot be a parent of dataset 0: it is that dataset or no dataset of "
     "the provenance."},
    {"NoSuchDataset",
     [](int p, int *s) {
         int map = 0;
         voxGetProv(p, -1, &map, s);
     },
     "voxGetProv: the provenance has no dataset -1; its datasets are 0 to 5."},
    {"NotAProvenance",
     [](int, int *s) {
         // A KeyMap is a valid object of the library, so this tests the check on what the object
         // holds and not the one on the identifier.
         int map = kelKeyMap(" ", s);
         int roots = 0;
         voxRootProv(map, &roots, s);
     },
     nullptr},
};

// GoogleTest finds this function by overload and prints the case's name in place of the raw bytes
// of the struct.
void PrintTo(const Refusal &refusal, std::ostream *out) {
    *out << refusal.name;
}

class VoxRefusal : public VoxTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VoxRefusal, IsReportedAndChangesNothing) {
    int prov = diamond();
    int before = 0;
    // The state before the call is kept in formatted form, because the provenance is the very
    // thing a refused call might alter.
    voxFormatProv(prov, 1, &before, &status);
    GetParam().call(prov, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    Texts reports = fyrtest::pendingTexts();
    ASSERT_EQ(reports.size(), 1U);
    if (GetParam().report != nullptr) {
        EXPECT_EQ(reports[0], GetParam().report);
    } else {
        EXPECT_NE(reports[0].find("holds no provenance"), std::string::npos) << reports[0];
    }
    // voxFormatProv does nothing while status is set, so the expected error must be cleared before
    // the second look.
    status = 0;
    int after = 0;
    voxFormatProv(prov, 1, &after, &status);
    // These are the datasets whose parents the refused calls try to set: 1 in OwnParent and 0 in
    // UnknownParent.
    for (const char *key : {"0", "1"}) {
        int a = 0, b = 0;
        kelMapGet0A(before, key, &a, &status);
        kelMapGet0A(after, key, &b, &status);
        EXPECT_EQ(text(a, "PARENTS"), text(b, "PARENTS"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoxRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoxTest, NothingIsDoneWhileTheStatusIsSetButFreeRunsAnyway) {
    int prov = diamond();
    // Any value but zero counts as a set status. The calls that make something must return 0 or
    // leave map at -1, while voxFreeProv must still free, and none may replace the 7 or add a
    // report.
    status = 7;
    int map = -1;
    EXPECT_EQ(voxNewProv("/x", nullptr, nullptr, &status), 0);
    EXPECT_EQ(voxAddAncestor(prov, "/x", nullptr, nullptr, &status), 0);
    voxFormatProv(prov, 0, &map, &status);
    voxCopyProv(prov, 1, &map, &status);
    EXPECT_EQ(map, -1);
    voxFreeProv(&prov, &status);
    EXPECT_EQ(prov, VOX__NULL);
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(fyrtest::pendingTexts().empty());
}

} // namespace
