// KeyMap: insertion order, keys, types and lengths, conversions between
// types, vectors, and the objects an entry holds.
#include "kel_test.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using keltest::takeReports;
using Texts = std::vector<std::string>;

namespace {

// Each test gets an empty map of its own, and the helpers work on that map. Text and keys come
// back padded with blanks, so both helpers strip the end to let tests compare plain strings.
class KelKeyMapTest : public keltest::KelTest {
  protected:
    // The initializer may use status because the base class is constructed before the members of
    // this one.
    int map = kelKeyMap(" ", &status);

    // `length` counts the terminator, so the default leaves room for 40 characters and a length of
    // 4 for three. A missing key fails the expectation and gives an empty string, since the buffer
    // starts out as zeros.
    std::string textOf(const char *key, int length = 41) {
        std::vector<char> buffer(static_cast<std::size_t>(length));
        EXPECT_TRUE(kelMapGet0C(map, key, buffer.data(), length, &status)) << key;
        std::string text(buffer.data());
        // For text that is blank throughout, find_last_not_of gives npos, and adding 1 wraps it to
        // 0, so the result is empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    Texts keys() {
        Texts all;
        char key[201];
        // Entries are numbered from 1, and the last index is the size itself.
        for (int i = 1; i <= kelMapSize(map, &status); ++i) {
            kelMapKey(map, i, key, &status);
            std::string text(key);
            all.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        return all;
    }
};

TEST_F(KelKeyMapTest, EntriesKeepTheOrderTheirKeysWereFirstPut) {
    // This entry is put again further down with another type and with blanks after its key. It
    // must be replaced where it stands and not added at the end.
    kelMapPut0I(map, "zeta", 1, " ", &status);
    kelMapPut0D(map, "alpha", 2.5, "a comment", &status);
    kelMapPut0C(map, "Mid", "text", nullptr, &status);
    kelMapPut0C(map, "mid", "other", nullptr, &status);
    kelMapPut0C(map, "zeta  ", "replaced", nullptr, &status);
    EXPECT_EQ(keys(), (Texts{"zeta", "alpha", "Mid", "mid"}))
        << "keys are case-sensitive, and a replaced entry keeps its place";
    // The type follows the new value: the entry began as an integer and is now a string.
    EXPECT_EQ(kelMapType(map, "zeta", &status), KEL__STRINGTYPE);
    EXPECT_EQ(textOf("zeta"), "replaced");
    EXPECT_EQ(textOf("Mid"), "text");
    EXPECT_TRUE(kelMapHasKey(map, "alpha   ", &status));
    EXPECT_FALSE(kelMapHasKey(map, "ALPHA", &status));
    EXPECT_EQ(status, 0);

    char key[201];
    kelMapKey(map, 2, key, &status);
    // A key fills its buffer: 5 letters and 195 blanks make the 200 characters a key may have,
    // with the terminator in the last place.
    EXPECT_EQ(std::string(key), "alpha" + std::string(195, ' '));
    // Four entries are in the map, so 5 is the first index past the end.
    kelMapKey(map, 5, key, &status);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports(),
              (Texts{"kelMapKey: the index 5 is outside 1 to 4, the entries of the KeyMap."}));
}

TEST_F(KelKeyMapTest, TypesAndLengthsOfEntries) {
    const int ints[] = {1, 2, 3};
    const double doubles[] = {0.5};
    const char *const texts[] = {"a", "b"};
    kelMapPut0I(map, "i", 7, " ", &status);
    kelMapPut1I(map, "iv", 3, ints, " ", &status);
    kelMapPut1D(map, "dv", 1, doubles, " ", &status);
    kelMapPut1C(map, "cv", 2, texts, " ", &status);
    // A vector of no values may come with a null pointer. It still makes an entry with the type
    // integer, which is how it differs from a key that is absent.
    kelMapPut1I(map, "empty", 0, nullptr, " ", &status);
    int other = kelKeyMap(" ", &status);
    kelMapPut0A(map, "object", other, " ", &status);
    struct Case {
        const char *key;
        int type;
        int length;
    };
    // An absent key has the length 0 as well, so the length alone cannot tell it from the empty
    // vector; KEL__BADTYPE or kelMapHasKey can. Asking about it is no error, as the status checked
    // at the end shows.
    for (Case given : {Case{"i", KEL__INTTYPE, 1},
                       {"iv", KEL__INTTYPE, 3},
                       {"dv", KEL__DOUBLETYPE, 1},
                       {"cv", KEL__STRINGTYPE, 2},
                       {"empty", KEL__INTTYPE, 0},
                       {"object", KEL__OBJECTTYPE, 1},
                       {"absent", KEL__BADTYPE, 0}}) {
        EXPECT_EQ(kelMapType(map, given.key, &status), given.type) << given.key;
        EXPECT_EQ(kelMapLength(map, given.key, &status), given.length) << given.key;
    }
    EXPECT_TRUE(kelMapHasKey(map, "empty", &status));
    EXPECT_EQ(status, 0);
}

// A value is stored in the type it was put with and converted when read, so the same entry can be
// read in several types. The last check on status covers all the conversions, which must succeed
// without a report.
TEST_F(KelKeyMapTest, ValuesConvertBetweenTypes) {
    kelMapPut0I(map, "int", -42, " ", &status);
    kelMapPut0D(map, "real", 2.5, " ", &status);
    kelMapPut0D(map, "third", 1.0 / 3.0, " ", &status);
    kelMapPut0C(map, "digits", "  17 ", " ", &status);
    kelMapPut0C(map, "number", "1.5e3", " ", &status);

    int i = 0;
    double d = 0;
    EXPECT_TRUE(kelMapGet0I(map, "int", &i, &status));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(kelMapGet0D(map, "int", &d, &status));
    EXPECT_EQ(d, -42.0);
    EXPECT_EQ(textOf("int"), "-42");
    // 2.5 lies halfway between two integers and gives 3; rounding to the even neighbour would give
    // 2.
    EXPECT_TRUE(kelMapGet0I(map, "real", &i, &status));
    EXPECT_EQ(i, 3) << "a double reads as the nearest integer";
    EXPECT_EQ(textOf("real"), "2.5");
    // One third has no finite decimal form, so the text must carry enough digits to lead back to
    // the same double. The 40 characters of room suffice for that.
    EXPECT_EQ(std::strtod(textOf("third").c_str(), nullptr), 1.0 / 3.0)
        << "a double's text reads back exactly";
    // Blanks on either side of a number are skipped in the conversion, though the entry itself
    // keeps them, as the text read below shows.
    EXPECT_TRUE(kelMapGet0I(map, "digits", &i, &status));
    EXPECT_EQ(i, 17);
    EXPECT_TRUE(kelMapGet0D(map, "number", &d, &status));
    EXPECT_EQ(d, 1500.0);
    EXPECT_EQ(textOf("digits"), "  17") << "leading blanks stay, trailing ones go";
    // The room of 4 includes the terminator, so three characters of "1.5e3" are left. Cutting is
    // no failure, even though the shortened text is another number.
    EXPECT_EQ(textOf("number", 4), "1.5") << "a short buffer gets the text cut";
    EXPECT_EQ(status, 0);
}

TEST_F(KelKeyMapTest, DoublesReadBackExactlyThroughText) {
    // The values try the places where a text form tends to lose something: very small and very
    // large exponents, the sign of zero, the largest double, which must not round up to infinity,
    // and NaN.
    for (double value : {0.1, -1e-300, 6.02214076e23, 1e22, 123456789.0, -0.0,
                         std::numeric_limits<double>::max(), std::nan("")}) {
        // Both keys are used again in each pass, so each put replaces the entry of the pass
        // before.
        kelMapPut0D(map, "v", value, " ", &status);
        kelMapPut0C(map, "t", textOf("v").c_str(), " ", &status);
        double back = 0;
        ASSERT_TRUE(kelMapGet0D(map, "t", &back, &status)) << textOf("v");
        // NaN is unequal to itself, so the comparison used for the other values would fail even
        // after a perfect round trip.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, value) << textOf("v");
            // -0.0 compares equal to 0.0, so a lost sign would go unnoticed without this check.
            EXPECT_EQ(std::signbit(back), std::signbit(value));
        }
    }
    EXPECT_EQ(status, 0);
}

TEST_F(KelKeyMapTest, FailedConversionsAreReported) {
    kelMapPut0C(map, "word", "abc", " ", &status);
    // This is the text 2.5, not the double. A double would be rounded to an integer, but text must
    // itself be an integer to be read as one.
    kelMapPut0C(map, "real", "2.5", " ", &status);
    kelMapPut0C(map, "signs", "+-1", " ", &status);
    // 1e12 is a whole number far above 2147483647, so what fails here is the range and not the
    // form.
    kelMapPut0D(map, "huge", 1e12, " ", &status);
    kelMapPut0I(map, "int", 1, " ", &status);
    const int three[] = {1, 2, 3};
    kelMapPut1I(map, "vector", 3, three, " ", &status);

    int i = 0;
    double d = 0;
    int object = 0;
    struct Case {
        int found;
        std::string report;
    };
    // Each call runs with a status of its own, which keeps one failure from reaching the next and
    // leaves the fixture's status alone. The reports are taken straight after the call, so the
    // first one belongs to it; if there were none, at(0) would throw and fail the test.
    auto attempt = [&](auto call) {
        int local = 0;
        int found = call(&local);
        EXPECT_EQ(local, KEL__ERROR);
        return Case{found, takeReports().at(0)};
    };
    // The elements of a braced list are evaluated from left to right, so the cases stand in the
    // same order as the texts expected below.
    std::vector<Case> cases = {
        attempt([&](int *s) { return kelMapGet0I(map, "word", &i, s); }),
        attempt([&](int *s) { return kelMapGet0I(map, "real", &i, s); }),
        attempt([&](int *s) { return kelMapGet0I(map, "signs", &i, s); }),
        attempt([&](int *s) { return kelMapGet0D(map, "word", &d, s); }),
        attempt([&](int *s) { return kelMapGet0I(map, "huge", &i, s); }),
        attempt([&](int *s) { return kelMapGet0A(map, "int", &object, s); }),
        attempt([&](int *s) { return kelMapGet0I(map, "vector", &i, s); }),
    };
    Texts reports;
    for (const Case &c : cases) {
        EXPECT_FALSE(c.found);
        reports.push_back(c.report);
    }
    EXPECT_EQ(reports,
              (Texts{"kelMapGet0I: the KeyMap entry word holds the text \"abc\", which is not "
                     "an integer.",
                     "kelMapGet0I: the KeyMap entry real holds the text \"2.5\", which is not "
                     "an integer.",
                     "kelMapGet0I: the KeyMap entry signs holds the text \"+-1\", which is not "
                     "an integer.",
                     "kelMapGet0D: the KeyMap entry word holds the text \"abc\", which is not "
                     "a number.",
                     "kelMapGet0I: the KeyMap entry huge holds 1e+12, which is beyond the "
                     "range of an integer.",
                     "kelMapGet0A: the KeyMap entry int holds an integer, which cannot be read "
                     "as an object.",
                     "kelMapGet0I: the KeyMap entry vector holds 3 values, not one."}));
}

TEST_F(KelKeyMapTest, VectorsReadIntoTheRoomGiven) {
    const double values[] = {1.5, 2.5, 3.5};
    kelMapPut1D(map, "d", 3, values, " ", &status);
    kelMapPut0I(map, "scalar", 9, " ", &status);
    const char *const texts[] = {"4", " 5  "};
    kelMapPut1C(map, "texts", 2, texts, " ", &status);

    double d[4] = {};
    int count = 0;
    // The room may be larger than the vector; `count` tells how many values were stored.
    EXPECT_TRUE(kelMapGet1D(map, "d", 4, &count, d, &status));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(d[2], 3.5);
    int n[3] = {};
    EXPECT_TRUE(kelMapGet1I(map, "scalar", 3, &count, n, &status));
    EXPECT_EQ(count, 1) << "a scalar reads as a vector of one";
    EXPECT_EQ(n[0], 9);
    // The conversion is made for each element, with the blanks around " 5  " skipped as for a
    // single value.
    EXPECT_TRUE(kelMapGet1I(map, "texts", 3, &count, n, &status));
    EXPECT_EQ((std::vector<int>(n, n + count)), (std::vector<int>{4, 5}));
    int one = 0;
    kelMapPut1I(map, "single", 1, &one, " ", &status);
    EXPECT_TRUE(kelMapGet0I(map, "single", &one, &status)) << "a vector of one reads as a scalar";
    EXPECT_EQ(status, 0);

    // -1 cannot be a true count, so finding it afterwards shows that the refused read did not set
    // it. Three values do not go into room for two, and they are refused as a whole and not cut as
    // a text would be.
    count = -1;
    EXPECT_FALSE(kelMapGet1D(map, "d", 2, &count, d, &status));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(takeReports(), (Texts{"kelMapGet1D: the KeyMap entry d holds 3 values, more than "
                                    "the room for 2."}));
}

// Absence is an answer and not a failure: the result is false, with no status and no report. A
// caller can therefore set a default first and read over it.
TEST_F(KelKeyMapTest, AbsentKeysGiveFalseAndLeaveTheValueAlone) {
    int i = 5;
    double d = 5;
    char text[8] = "keep";
    int object = 5;
    int count = 5;
    EXPECT_FALSE(kelMapGet0I(map, "none", &i, &status));
    EXPECT_FALSE(kelMapGet0D(map, "none", &d, &status));
    EXPECT_FALSE(kelMapGet0C(map, "none", text, sizeof text, &status));
    EXPECT_FALSE(kelMapGet0A(map, "none", &object, &status));
    // `i` serves as a vector of one here, so it must keep its 5 through this call as well as
    // through the scalar read.
    EXPECT_FALSE(kelMapGet1I(map, "none", 1, &count, &i, &status));
    EXPECT_EQ((std::vector<int>{i, object, count}), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(std::string(text), "keep");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(KelKeyMapTest, KeysMustBeOneTo200Characters) {
    std::string longest(200, 'k');
    kelMapPut0I(map, longest.c_str(), 1, " ", &status);
    // Blanks at the end do not count towards the length, so a key at the limit of 200 is still
    // found when three blanks follow it.
    EXPECT_TRUE(kelMapHasKey(map, (longest + "   ").c_str(), &status));
    EXPECT_EQ(status, 0);

    std::string tooLong(201, 'k');
    kelMapPut0I(map, tooLong.c_str(), 1, " ", &status);
    EXPECT_EQ(status, KEL__ERROR);
    // Without this the error of the next put could not be told from the one just checked.
    status = 0;
    kelMapPut0I(map, "   ", 1, " ", &status);
    EXPECT_EQ(status, KEL__ERROR);
    // The report shortens the long key and gives its full length as a number. A key of blanks
    // alone is empty once they are dropped, and has a report of its own.
    EXPECT_EQ(takeReports(),
              (Texts{"kelMapPut0I: the KeyMap key \"kkkkkkkkkkkkkkkkkkkk...\" has 201 characters, "
                     "more than the 200 a key may have.",
                     "kelMapPut0I: a KeyMap key may not be blank."}));
    status = 0;
    // The one entry is the key of 200 characters; the two refused puts added nothing.
    EXPECT_EQ(kelMapSize(map, &status), 1);
}

TEST_F(KelKeyMapTest, AnEntryKeepsItsObjectAliveAndHandsOutNewIdentifiers) {
    int fc = keltest::channelOf({"A       = 1"});
    // The map takes a reference of its own, so the annul that follows ends the test's identifier
    // but not the channel.
    kelMapPut0A(map, "chan", fc, " ", &status);
    kelAnnul(fc, &status);

    int first = 0;
    ASSERT_TRUE(kelMapGet0A(map, "chan", &first, &status));
    EXPECT_NE(first, fc) << "each read makes a new identifier";
    EXPECT_EQ(kelNCard(first, &status), 1) << "the map kept the channel alive";
    char name[9];
    kelClassName(first, name, sizeof name, &status);
    EXPECT_EQ(std::string(name), "FitsChan");

    // Now the map's reference goes too, and `first` alone keeps the channel. The card count read
    // next shows that it is still whole.
    kelAnnul(map, &status);
    EXPECT_EQ(kelNCard(first, &status), 1) << "the identifier read holds its own reference";
    kelAnnul(first, &status);

    // The member is given a new map, since the old identifier was annulled above.
    map = kelKeyMap(" ", &status);
    // `fc` was annulled near the start, so it names no object any more, although the channel
    // itself lived on under another identifier. The put must fail without leaving an entry.
    kelMapPut0A(map, "gone", fc, " ", &status);
    EXPECT_EQ(status, KEL__ERROR);
    takeReports();
    status = 0;
    EXPECT_FALSE(kelMapHasKey(map, "gone", &status));
}

} // namespace

namespace {

// 64-bit integers and logicals: their own entries, and conversions to and
// from the other types with the reports of those that cannot be made.
TEST_F(KelKeyMapTest, SixtyFourBitIntegersAndLogicalsConvertLikeIntegers) {
    // This is 2^53 + 1, the first positive integer a double cannot hold. Any path through a double
    // would turn it into 9007199254740992, so reading it back exactly shows that integers and text
    // avoid that detour.
    const int64_t big = 9007199254740993;
    kelMapPut0K(map, "big", big, " ", &status);
    kelMapPut0K(map, "small", -7, " ", &status);
    // 42 is put as a logical, so the entry holds 1. Its type is reported as integer, as logicals
    // have no type of their own in the map.
    kelMapPut0L(map, "flag", 42, " ", &status);
    kelMapPut0I(map, "int", 5, " ", &status);
    kelMapPut0D(map, "double", -2.5e9, " ", &status);
    // The smallest 64-bit integer has a magnitude one larger than INT64_MAX, so reading the digits
    // first and then changing the sign would overflow.
    kelMapPut0C(map, "text", " -9223372036854775808 ", " ", &status);
    const int64_t values[] = {1, -1, INT64_MAX};
    kelMapPut1K(map, "vector", 3, values, " ", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(kelMapType(map, "big", &status), KEL__KINTTYPE);
    EXPECT_EQ(kelMapType(map, "flag", &status), KEL__INTTYPE);

    int64_t wide = 0;
    EXPECT_TRUE(kelMapGet0K(map, "big", &wide, &status));
    EXPECT_EQ(wide, big);
    EXPECT_EQ(textOf("big"), "9007199254740993");
    double real = 0;
    EXPECT_TRUE(kelMapGet0D(map, "big", &real, &status));
    EXPECT_EQ(real, 9007199254740992.0) << "the nearest double";
    int narrow = 0;
    // A 64-bit entry can be read as an int as long as its value fits; the type alone does not rule
    // it out.
    EXPECT_TRUE(kelMapGet0I(map, "small", &narrow, &status));
    EXPECT_EQ(narrow, -7);
    EXPECT_TRUE(kelMapGet0K(map, "int", &wide, &status));
    EXPECT_EQ(wide, 5);
    EXPECT_TRUE(kelMapGet0K(map, "double", &wide, &status));
    // The value lies beyond 32 bits but within 64, so a conversion that passed through an int
    // would fail here.
    EXPECT_EQ(wide, -2500000000);
    EXPECT_TRUE(kelMapGet0K(map, "text", &wide, &status));
    EXPECT_EQ(wide, INT64_MIN);
    int flag = -1;
    EXPECT_TRUE(kelMapGet0L(map, "flag", &flag, &status));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(kelMapGet0I(map, "flag", &narrow, &status));
    EXPECT_EQ(narrow, 1) << "a logical is held as 1 or 0";
    // Any integer but 0 reads as true, and the result is 1 whatever the value was.
    EXPECT_TRUE(kelMapGet0L(map, "big", &flag, &status));
    EXPECT_EQ(flag, 1);
    int64_t back[3] = {};
    int count = 0;
    EXPECT_TRUE(kelMapGet1K(map, "vector", 3, &count, back, &status));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(back[2], INT64_MAX);
    EXPECT_EQ(status, 0);

    // 1e19 is above the largest 64-bit integer, about 9.22e18.
    kelMapPut0D(map, "huge", 1e19, " ", &status);
    kelMapPut0C(map, "word", "many", " ", &status);
    struct Failing {
        // A plain function pointer takes lambdas that capture nothing, so the map is handed to
        // each as an argument and keeps out of the table of cases.
        int (*get)(int map, int *status);
        const char *report;
    };
    // The first case is a value too large for an int, though its kind would allow it. The double
    // read as a logical is refused for its kind, whereas the integer `big` was accepted as one
    // above.
    const Failing cases[] = {
        {[](int m, int *s) {
             int v;
             return kelMapGet0I(m, "big", &v, s);
         },
         "kelMapGet0I: the KeyMap entry big holds 9007199254740993, which is beyond the range "
         "of an integer."},
        {[](int m, int *s) {
             int64_t v;
             return kelMapGet0K(m, "huge", &v, s);
         },
         "kelMapGet0K: the KeyMap entry huge holds 1e+19, which is beyond the range of a 64-bit "
         "integer."},
        {[](int m, int *s) {
             int64_t v;
             return kelMapGet0K(m, "word", &v, s);
         },
         "kelMapGet0K: the KeyMap entry word holds the text \"many\", which is not a 64-bit "
         "integer."},
        {[](int m, int *s) {
             int v;
             return kelMapGet0L(m, "double", &v, s);
         },
         "kelMapGet0L: the KeyMap entry double holds a double, which cannot be read as a "
         "logical."},
        {[](int m, int *s) {
             int v;
             return kelMapGet0A(m, "big", &v, s);
         },
         "kelMapGet0A: the KeyMap entry big holds a 64-bit integer, which cannot be read as an "
         "object."},
    };
    for (const Failing &given : cases) {
        // A fresh status for each case shows that the error comes from that very call.
        int local = 0;
        EXPECT_FALSE(given.get(map, &local)) << given.report;
        EXPECT_EQ(local, KEL__ERROR);
        EXPECT_EQ(takeReports(), Texts{given.report});
    }
}

} // namespace
