// Texts and numbers of the Kel object library's C interface; see texts.h.
#include "texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kel {

std::string_view inputText(const char *text) {
    if (text == nullptr) return {};
    std::size_t end = std::strlen(text);
    // Eight blanks at a time first: header cards often end in many.
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::uint64_t word;
    while (end >= sizeof word &&
           (std::memcpy(&word, text + end - sizeof word, sizeof word), word == BLANKS))
        end -= sizeof word;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return {text, end};
}

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void putText(std::string_view text, char *buffer, int length) {
    if (buffer == nullptr || length <= 0) return;
    std::size_t room = static_cast<std::size_t>(length) - 1;
    std::size_t count = std::min(text.size(), room);
    std::copy_n(text.begin(), count, buffer);
    std::fill(buffer + count, buffer + room, ' ');
    buffer[room] = '\0';
}

bool parseInteger(std::string_view text, int *value) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    int result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    *value = result;
    return true;
}

bool parseReal(std::string_view text, double *value, bool fitsForm) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Room for the longest value field of a card; longer texts are no
    // number this library writes or reads.
    std::array<char, 96> digits{};
    if (text.empty() || text.size() > digits.size() || text.front() == '+') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (fitsForm) {
            if (c == 'D' || c == 'd') c = 'E';
            if (!std::isdigit(static_cast<unsigned char>(c)) &&
                std::string_view("+-.Ee").find(c) == std::string_view::npos)
                return false;
        }
        digits[i] = c;
    }
    double result = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + text.size(), result);
    if (error != std::errc() || end != digits.data() + text.size()) return false;
    *value = result;
    return true;
}

std::string formatDouble(double value) {
    std::array<char, 32> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

std::string printable(std::string_view text) {
    std::string shown(text);
    for (char &c : shown)
        if (c < 0x20 || c > 0x7E) c = '?';
    return shown;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace kel
