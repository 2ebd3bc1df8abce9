// The one rule that makes a text safe to show on one line of a terminal or
// a log: each control character (codes 0-31 and 127, from a damaged file,
// a CFITSIO message or a table's strings) is shown as \xNN. Used by the
// message service for every line it writes and by the tools for the cells
// they align. Internal to fyr; no installed header includes it.
#ifndef FYR_SERVICES_STRINGS_VISIBLE_TEXT_H
#define FYR_SERVICES_STRINGS_VISIBLE_TEXT_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace env {

inline bool isControlCharacter(char c) {
    auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

inline bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

// Appends `line` to `out` with each control character shown as \xNN.
inline void appendVisible(std::string &out, std::string_view line) {
    if (!holdsControlCharacter(line)) {
        out += line;
        return;
    }
    for (char c : line) {
        if (!isControlCharacter(c)) {
            out += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        out += escaped;
    }
}

// `line` with each control character shown as \xNN.
inline std::string visibleLine(std::string_view line) {
    std::string shown;
    appendVisible(shown, line);
    return shown;
}

} // namespace env

#endif
