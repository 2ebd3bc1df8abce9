// CSV fields and JSON strings; see text_formats.h.
#include "text_formats.h"

#include "support/visible_text.h"

#include <cstdio>

namespace tools {

std::string oneLine(std::string_view text) {
    return env::visibleText(text, [](char c) { return !env::isControlByte(c); });
}

std::string doubleQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text)
        quoted.append(c == '"' ? "\"\"" : std::string(1, c));
    return quoted + "\"";
}

std::string csvField(std::string_view text) {
    std::string shown = oneLine(text);
    bool quoted = shown.find_first_of(",\"") != std::string::npos ||
                  (!shown.empty() && (shown.front() == ' ' || shown.back() == ' '));
    return quoted ? doubleQuoted(shown) : shown;
}

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (char c : text) {
        auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (code < 0x20 || code >= 0x7F) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

} // namespace tools
