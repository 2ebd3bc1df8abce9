// Texts with the bytes a reader cannot be shown as they are written as
// \xNN (two upper-case hexadecimal digits), for the services and fyr alike
// (internal, not installed): the one form in which reports, messages and
// the texts written into headers show such a byte.
#ifndef FYR_SERVICES_SUPPORT_VISIBLE_TEXT_H
#define FYR_SERVICES_SUPPORT_VISIBLE_TEXT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace env {

// Control characters: codes 0-31 and 127.
constexpr bool isControlByte(char c) {
    auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

// The characters a FITS header holds: printable ASCII, codes 32-126.
constexpr bool isFitsByte(char c) {
    auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code <= 0x7E;
}

// `text` with each byte for which `shownAsIs` is false written as \xNN.
template <class Predicate> std::string visibleText(std::string_view text, Predicate shownAsIs) {
    std::string shown;
    shown.reserve(text.size() + 8);
    for (char c : text) {
        if (shownAsIs(c)) {
            shown += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        shown += escaped;
    }
    return shown;
}

} // namespace env

#endif
