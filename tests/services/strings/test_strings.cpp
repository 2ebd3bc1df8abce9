// The string helpers for fixed-width, blank-padded texts: a table of cases
// for each helper.
#include <fyrenv/string_helpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// A blank-padded buffer of `length` characters holding `text`.
std::string padded(const std::string &text, std::size_t length) {
    std::string buffer(length, ' ');
    // Both counts come to min(text.size(), length), so the replacement never changes the buffer's
    // size: "m31" in 10 gives three letters and seven blanks, and a text longer than the buffer is
    // cut to fit.
    buffer.replace(0, std::min(text.size(), length), text, 0, length);
    return buffer;
}

// The helpers take their lengths as int, so the cast is made once here; trailing blanks in a
// case's text are counted too.
int lengthOf(const std::string &text) {
    return static_cast<int>(text.size());
}

TEST(UsedLength, CountsWithoutTrailingBlanks) {
    struct Case {
        std::string text;
        int length;
        int expected;
    };
    // A negative length counts as nothing, and a length shorter than the text hides the rest of
    // it. Only blanks are dropped at the end: a tab or a NUL counts as a character, which is why
    // the last text is built with an explicit size, as a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"", 0, 0},      {"   ", 3, 0},
        {"abc", 3, 3},   {"abc   ", 6, 3},
        {"  abc", 5, 5}, {"a b  ", 5, 3},
        {"abc", -4, 0},  {"abcdef", 2, 2},
        {"\tx\t", 3, 3}, {std::string("a\0 ", 3), 3, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(usedLength(c.text.data(), c.length), c.expected)
            << "text '" << c.text << "' length " << c.length;
}

TEST(AppendString, CopiesWithoutTrailingBlanksAndAdvances) {
    struct Case {
        std::string start; // the buffer's contents, blank padded to its size
        int bufferLength;
        // The characters already in use, which is also the zero-based offset of the next one
        // written.
        int position;
        std::string text;
        std::string expected;
        int expectedPosition;
    };
    // The new position is the old one plus what was really copied: with 7 of 9 characters used,
    // "[2]" has room for "[2" only and the position ends at 9, not 10.
    const std::vector<Case> cases = {
        {"", 10, 0, "m31", "m31", 3},
        {"m31", 10, 3, ".fit   ", "m31.fit", 7},
        {"m31.fit", 10, 7, "[2]", "m31.fit[2]", 10},
        {"m31.fit", 9, 7, "[2]", "m31.fit[2", 9}, // stops at the buffer's end
        {"full", 4, 4, "more", "full", 4},        // no room at all
        {"ab", 10, 2, "     ", "ab", 2},          // an all-blank text adds nothing
        {"ab", 10, 2, "  cd  ", "ab  cd", 6},     // leading blanks are kept
        {"", 5, -3, "xy", "xy", 2},               // a negative position counts as 0
    };
    for (const Case &c : cases) {
        std::string buffer = padded(c.start, c.bufferLength);
        int position = c.position;
        appendString(c.text.data(), lengthOf(c.text), buffer.data(), c.bufferLength, &position);
        // The whole padded buffer is compared, so a stray write beyond the appended text fails the
        // case as well.
        EXPECT_EQ(buffer, padded(c.expected, c.bufferLength)) << "appending '" << c.text << "'";
        EXPECT_EQ(position, c.expectedPosition) << "appending '" << c.text << "'";
    }
}

TEST(AppendString, WritesNothingPastTheBuffer) {
    // The buffer handed over is the first 4 characters of a longer string:
    // the guard characters behind it must survive.
    std::string storage = "    GUARD";
    int position = 2;
    // Starting at 2 in a buffer of 4 leaves room for "ab" alone, so the position must stop at 4
    // rather than reach 8.
    appendString("abcdef", 6, storage.data(), 4, &position);
    EXPECT_EQ(storage, "  abGUARD");
    EXPECT_EQ(position, 4);
}

TEST(PutInteger, AppendsDecimalText) {
    struct Case {
        int value;
        int bufferLength;
        int position;
        std::string expected;
        int expectedPosition;
    };
    // Digits that do not fit are dropped without any status, unlike intToString below. INT_MIN
    // takes 11 characters with its sign, INT_MAX 10, so from position 1 it also ends at 11.
    const std::vector<Case> cases = {
        {0, 10, 0, "0", 1},
        {42, 10, 3, "   42", 5},
        {-7, 10, 0, "-7", 2},
        {INT_MIN, 20, 0, "-2147483648", 11},
        {INT_MAX, 20, 1, " 2147483647", 11},
        {123456, 4, 0, "1234", 4}, // cut at the buffer's end
    };
    for (const Case &c : cases) {
        std::string buffer(c.bufferLength, ' ');
        int position = c.position;
        putInteger(c.value, buffer.data(), c.bufferLength, &position);
        EXPECT_EQ(buffer, padded(c.expected, c.bufferLength)) << c.value;
        EXPECT_EQ(position, c.expectedPosition) << c.value;
    }
}

TEST(IntToString, WritesPaddedTextOrFailsWhenItDoesNotFit) {
    struct Case {
        int value;
        int length;
        std::string expected; // empty: does not fit
        int used;
    };
    // The sign needs room too: -120 just fills 4 characters, while -1 does not fit in 1. In the
    // rows that fail, the last field is not read.
    const std::vector<Case> cases = {
        {7, 5, "7    ", 1}, {-120, 4, "-120", 4}, {INT_MIN, 11, "-2147483648", 11},
        {12345, 4, "", 0},  {-1, 1, "", 0},
    };
    for (const Case &c : cases) {
        // Filling with '#' shows whether the helper pads: 7 in a length of 5 must overwrite the
        // other four characters with blanks.
        std::string text(c.length, '#');
        // No successful conversion can give -1, so finding it afterwards proves that a failure
        // left the count alone.
        int used = -1;
        int status = 0;
        intToString(c.value, text.data(), c.length, &used, &status);
        if (c.expected.empty()) {
            EXPECT_EQ(status, ERR__GENERAL) << c.value;
            EXPECT_EQ(used, -1) << c.value;
        } else {
            EXPECT_EQ(status, 0) << c.value;
            EXPECT_EQ(text, c.expected) << c.value;
            EXPECT_EQ(used, c.used) << c.value;
        }
    }
    // A failure shows in the status alone; the check after the loop covers all the cases together.
    EXPECT_EQ(pendingErrorCount(), 0) << "a failed conversion reports nothing";
}

TEST(IntToString, DoesNothingWhileStatusIsSet) {
    // The digit would fit in these four characters, so only the status already set can keep the
    // text and the count as they are.
    std::string text = "keep";
    int used = 9;
    int status = 5;
    intToString(1, text.data(), 4, &used, &status);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(used, 9);
    EXPECT_EQ(status, 5);
}

TEST(StringToInt, ReadsDecimalIntegers) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    // Blanks around the number are accepted but not inside it, and at least one digit must follow
    // an optional single sign. The int limits themselves convert, while one step beyond either of
    // them fails instead of wrapping.
    const std::vector<Case> cases = {
        {"42", true, 42},
        {"  42  ", true, 42},
        {"+7", true, 7},
        {"-13", true, -13},
        {"-2147483648", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"0007", true, 7},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"3.5", false, 0},
        {"", false, 0},
        {"    ", false, 0},
        {"+", false, 0},
        {"+-1", false, 0},
    };
    for (const Case &c : cases) {
        // No case expects -99, so it tells an untouched value from a converted one, even from
        // zero.
        int value = -99;
        int status = 0;
        stringToInt(c.text.data(), lengthOf(c.text), &value, &status);
        if (c.ok) {
            EXPECT_EQ(status, 0) << "'" << c.text << "'";
            EXPECT_EQ(value, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(status, ERR__GENERAL) << "'" << c.text << "'";
            EXPECT_EQ(value, -99) << "'" << c.text << "' leaves the value alone";
        }
    }
    EXPECT_EQ(pendingErrorCount(), 0) << "a failed conversion reports nothing";
}

TEST(StringToInt, ReadsOnlyTheGivenLengthAndNothingWhileStatusIsSet) {
    int value = 0;
    int status = 0;
    stringToInt("12345", 2, &value, &status);
    EXPECT_EQ(value, 12);
    status = ERR__GENERAL;
    // "9" is a valid number, so the value staying at 12 shows that the call was skipped because of
    // the status.
    stringToInt("9", 1, &value, &status);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(status, ERR__GENERAL);
}

TEST(LastOccurrence, GivesOneBasedPositionOrZero) {
    struct Case {
        std::string text;
        char c;
        int expected;
    };
    // Positions count from 1, which leaves 0 free to mean not found: the second slash of the first
    // text has index 11 and gives 12. Trailing blanks are searched like other characters.
    const std::vector<Case> cases = {
        {"/data/run.1/m31", '/', 12},
        {"m31", '/', 0},
        {"/", '/', 1},
        {"a.b.c", '.', 4},
        {"", '.', 0},
        {"abc.", '.', 4},
        {"x  ", ' ', 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lastOccurrence(c.text.data(), lengthOf(c.text), c.c), c.expected)
            << "'" << c.c << "' in '" << c.text << "'";
    // Searching all five characters would give 4.
    EXPECT_EQ(lastOccurrence("a/b/c", 3, '/'), 2) << "only the given length is searched";
}

TEST(OrdinalSuffix, FollowsEnglishUsage) {
    struct Case {
        int value;
        const char *expected;
    };
    // The last two digits decide first: 11, 12 and 13 take "th", also in 111 to 113. Otherwise the
    // last digit decides, so 1002 takes "nd". Negative values go by their magnitude, and that of
    // INT_MIN does not fit in an int.
    const std::vector<Case> cases = {
        {0, "th"},  {1, "st"},   {2, "nd"},       {3, "rd"},   {4, "th"},   {10, "th"},
        {11, "th"}, {12, "th"},  {13, "th"},      {14, "th"},  {21, "st"},  {22, "nd"},
        {23, "rd"}, {101, "st"}, {111, "th"},     {112, "th"}, {113, "th"}, {1002, "nd"},
        {-1, "st"}, {-11, "th"}, {INT_MIN, "th"},
    };
    for (const Case &c : cases) {
        // The suffix is exactly two characters with no terminating NUL, so the string compared
        // below is built with an explicit length.
        char suffix[2] = {'?', '?'};
        ordinalSuffix(c.value, suffix);
        EXPECT_EQ(std::string(suffix, 2), c.expected) << c.value;
    }
}

TEST(CaseConversion, ChangesLettersOnlyOverTheGivenLength) {
    struct Case {
        std::string text;
        int length;
        std::string upper;
        std::string lower;
    };
    // With a length of 3, "abcDEF" becomes "ABCDEF" in upper case but stays as it is in lower
    // case, because "DEF" lies beyond the given length.
    const std::vector<Case> cases = {
        {"Read Only", 9, "READ ONLY", "read only"},
        {"m31.fit[2]", 10, "M31.FIT[2]", "m31.fit[2]"},
        {"abcDEF", 3, "ABCDEF", "abcDEF"},
        {"", 0, "", ""},
        {"x-1_Y", 5, "X-1_Y", "x-1_y"},
    };
    for (const Case &c : cases) {
        std::string up = c.text;
        toUpper(up.data(), c.length);
        EXPECT_EQ(up, c.upper) << c.text;
        std::string down = c.text;
        toLower(down.data(), c.length);
        EXPECT_EQ(down, c.lower) << c.text;
    }
}

TEST(RemoveBlanks, ClosesUpAndPadsTheEnd) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The length never changes: the characters kept move left in order and blanks fill the space
    // freed, so the seven characters of "a  b  c" become "abc" and four blanks.
    const std::vector<Case> cases = {
        {"U P D A T E         ", "UPDATE              "},
        {"  READ", "READ  "},
        {"READONLY", "READONLY"},
        {"     ", "     "},
        {"a  b  c", "abc    "},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        removeBlanks(text.data(), lengthOf(text));
        EXPECT_EQ(text, c.expected) << "'" << c.text << "'";
    }
    // The blank after the bar lies outside the first three characters, so it must survive while "a
    // b" closes up to "ab ".
    std::string partial = "a b|c d";
    removeBlanks(partial.data(), 3);
    EXPECT_EQ(partial, "ab |c d") << "only the given length is touched";
}

} // namespace
