// The string helpers for the services' own C++ code: views of texts, with
// the one trailing-blank rule, the one case fold and the one integer reader
// of string_helpers.cpp. Internal to the services; callers outside use
// <fyrenv/string_helpers.h>.
#ifndef FYR_SERVICES_STRINGS_STRING_VIEWS_H
#define FYR_SERVICES_STRINGS_STRING_VIEWS_H

#include <fyrenv/string_helpers.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace env {

// The case fold of every helper: ASCII letters only, whatever the locale,
// as FITS keywords and the services' names are ASCII.
constexpr char upperCaseOf(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
constexpr char lowerCaseOf(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperCaseOf(x) == upperCaseOf(y);
           });
}

inline int lengthOf(std::string_view text) {
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

// `text` without its trailing blanks (usedLength).
inline std::string_view withoutTrailingBlanks(std::string_view text) {
    return text.substr(0, static_cast<std::size_t>(usedLength(text.data(), lengthOf(text))));
}

// stringToInt as a test: true, with *value set, when `text` is a decimal
// integer (surrounding blanks allowed).
inline bool readInteger(std::string_view text, int *value) {
    int status = 0;
    stringToInt(text.data(), lengthOf(text), value, &status);
    return status == 0;
}

} // namespace env

#endif
