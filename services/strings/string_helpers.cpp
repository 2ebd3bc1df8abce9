// String helpers for fixed-width, blank-padded texts; see string_helpers.h.
#include "string_views.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Negative lengths count as empty, which keeps the pointer arithmetic below from running
// backwards.
int clampedLength(int length) {
    return length < 0 ? 0 : length;
}

} // namespace

extern "C" {

// Works from the end towards the start, so blanks inside the text are kept and an all-blank text
// gives 0. For "AB" padded to 20, the word loop goes 20, 12, 4 and the byte loop finishes at 2.
int usedLength(const char *text, int length) {
    int n = clampedLength(length);
    // Eight blanks at a time first: header cards and padded arguments often
    // end in many.
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::uint64_t word;
    // memcpy reads the eight bytes without needing text to be aligned.
    while (n >= static_cast<int>(sizeof word) &&
           (std::memcpy(&word, text + n - sizeof word, sizeof word), word == BLANKS))
        n -= static_cast<int>(sizeof word);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

// The position is the count of characters already in the buffer, and moves on by what was copied.
// Text that does not fit is cut without a report: at position 8 in a buffer of 10, "ABC" adds "AB"
// and leaves 10. A full buffer gives a room of zero or less, so nothing is copied.
void appendString(const char *text, int textLength, char *buffer, int bufferLength, int *position) {
    int from = std::max(*position, 0);
    int room = clampedLength(bufferLength) - from;
    int count = std::min(usedLength(text, textLength), std::max(room, 0));
    std::copy_n(text, count, buffer + from);
    *position = from + count;
}

void putInteger(int value, char *buffer, int bufferLength, int *position) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    appendString(digits, static_cast<int>(result.ptr - digits), buffer, bufferLength, position);
}

void intToString(int value, char *text, int length, int *used, int *status) {
    if (*status != 0) return;
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    int count = static_cast<int>(result.ptr - digits);
    // Digits are never cut: a number that does not fit sets the status and leaves text and used
    // untouched. As count is at least 1, a zero or negative length also ends here.
    if (count > clampedLength(length)) {
        *status = ERR__GENERAL;
        return;
    }
    std::fill_n(std::copy_n(digits, count, text), length - count, ' ');
    *used = count;
}

void stringToInt(const char *text, int length, int *value, int *status) {
    if (*status != 0) return;
    const char *begin = text;
    const char *end = text + clampedLength(length);
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    // from_chars takes a '-' but no '+'; skip a '+' only before a digit, or
    // "+-1" would be read as -1.
    if (end - begin > 1 && *begin == '+' && std::isdigit(static_cast<unsigned char>(begin[1])))
        ++begin;
    int result = 0;
    auto parsed = std::from_chars(begin, end, result);
    // The whole trimmed text must be consumed, so "12 3" and "7x" fail, as do blank texts and
    // values outside int. The caller's value is then left unchanged.
    if (begin == end || parsed.ec != std::errc() || parsed.ptr != end) {
        *status = ERR__GENERAL;
        return;
    }
    *value = result;
}

// The result is a place counted from 1, leaving 0 free to mean not found: '.' in "a.b.c" gives 4.
int lastOccurrence(const char *text, int length, char c) {
    for (int i = clampedLength(length); i > 0; --i)
        if (text[i - 1] == c) return i;
    return 0;
}

// Writes exactly two characters and no terminator. The sign is dropped first, so -21 gives "st",
// while 112 leaves 12 modulo 100 and keeps "th".
void ordinalSuffix(int value, char suffix[2]) {
    // 11th, 12th and 13th (and 111th ...) break the last-digit rule.
    long magnitude = value < 0 ? -static_cast<long>(value) : value;
    const char *text = "th";
    if (magnitude % 100 < 11 || magnitude % 100 > 13) {
        switch (magnitude % 10) {
        case 1:
            text = "st";
            break;
        case 2:
            text = "nd";
            break;
        case 3:
            text = "rd";
            break;
        default:
            break;
        }
    }
    suffix[0] = text[0];
    suffix[1] = text[1];
}

void toUpper(char *text, int length) {
    std::transform(text, text + clampedLength(length), text, env::upperCaseOf);
}

void toLower(char *text, int length) {
    std::transform(text, text + clampedLength(length), text, env::lowerCaseOf);
}

void removeBlanks(char *text, int length) {
    char *end = text + clampedLength(length);
    // std::remove moves the other characters left in order and returns their new end; the fill
    // then blanks the leftover tail, so "A B C" becomes "ABC" and two blanks.
    std::fill(std::remove(text, end, ' '), end, ' ');
}

} // extern "C"
