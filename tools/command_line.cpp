// Command-line values; see command_line.h.
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tools {

bool readWholeNumber(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
    // otherwise refuse a good number.
    errno = 0;
    long number = std::strtol(text, &end, 10);
    // `end == text` catches a text without digits and `*end` anything after them, as in "12x";
    // *value stays untouched on refusal.
    if (errno != 0 || end == text || *end != '\0' || number < low || number > high) return false;
    *value = number;
    return true;
}

bool readFormatOption(const char *tool, const char *text, Format *format) {
    std::string name(text);
    if (name == "text") {
        *format = Format::Text;
    } else if (name == "csv") {
        *format = Format::Csv;
    } else if (name == "json") {
        *format = Format::Json;
    } else {
        std::fprintf(stderr, "%s: --format takes text, csv or json, not \"%s\".\n", tool, text);
        return false;
    }
    return true;
}

} // namespace tools
