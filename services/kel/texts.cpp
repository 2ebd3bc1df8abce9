// Texts and numbers of the Kel object library's C interface; see texts.h.
#include "texts.h"
#include "strings/string_views.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kel {

std::string_view inputText(const char *text) {
    if (text == nullptr) return {};
    return env::withoutTrailingBlanks(text);
}

std::string_view trimmed(std::string_view text) {
    // Only the space counts as a blank here, so a leading tab stays. An empty or all-blank text
    // gives npos and must not reach substr, which would throw.
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{}
                                           : env::withoutTrailingBlanks(text.substr(first));
}

void putText(std::string_view text, char *buffer, int length) {
    if (buffer == nullptr || length <= 0) return;
    // The last byte is kept for the NUL: "AB" with length 6 becomes A, B, three blanks and NUL,
    // and length 1 leaves just the NUL.
    std::size_t room = static_cast<std::size_t>(length) - 1;
    std::size_t count = std::min(text.size(), room);
    std::copy_n(text.begin(), count, buffer);
    std::fill(buffer + count, buffer + room, ' ');
    buffer[room] = '\0';
}

void putCString(std::string_view text, char *buffer, int length) {
    if (buffer == nullptr || length <= 0) return;
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(length) - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = '\0';
}

bool parseReal(std::string_view text, double *value, bool fitsForm) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Room for the longest value field of a card; longer texts are no
    // number this library writes or reads.
    std::array<char, 96> digits{};
    // This bound keeps the copy below inside `digits`; the copy exists because a D exponent has to
    // be rewritten.
    if (text.empty() || text.size() > digits.size() || text.front() == '+') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (fitsForm) {
            // from_chars knows no D exponent: "1.5D3" is read as "1.5E3", 1500. The character
            // check after it keeps out nan and inf, which from_chars would accept.
            if (c == 'D' || c == 'd') c = 'E';
            if (!std::isdigit(static_cast<unsigned char>(c)) &&
                std::string_view("+-.Ee").find(c) == std::string_view::npos)
                return false;
        }
        digits[i] = c;
    }
    double result = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + text.size(), result);
    // from_chars stops at the first character it can't use, so "1.5x" ends early and is refused,
    // as is an out-of-range "1E999". `*value` is then left untouched.
    if (error != std::errc() || end != digits.data() + text.size()) return false;
    *value = result;
    return true;
}

std::string formatDouble(double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion can't run out
    // of room.
    std::array<char, 32> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

std::string printable(std::string_view text) {
    std::string shown(text);
    // Bytes above 127 become '?' whether char is signed (they are negative) or unsigned.
    for (char &c : shown)
        if (c < 0x20 || c > 0x7E) c = '?';
    return shown;
}

} // namespace kel
