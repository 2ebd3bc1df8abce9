// The machine-readable forms the tools write: fields of CSV (RFC 4180)
// and strings of JSON.
#ifndef FYR_TOOLS_TEXT_FORMATS_H
#define FYR_TOOLS_TEXT_FORMATS_H

#include <string>
#include <string_view>

namespace tools {

// The forms of the tools' listings.
enum class Format { Text, Csv, Json };

// `text` with each control character shown as \xNN, as reports and
// messages show them, so that it stays on one line.
std::string oneLine(std::string_view text);

// `text` in double quotes, its own quotes doubled.
std::string doubleQuoted(std::string_view text);

// One CSV field: control characters shown as \xNN (so that a record stays
// one line), quoted with its quotes doubled when it holds a comma, a quote
// or leading or trailing blanks.
std::string csvField(std::string_view text);

// `text` as a JSON string, quotes included. Bytes above 127 are read as
// Latin-1 (FITS texts are ASCII; this keeps any other byte exactly and the
// output valid UTF-8).
std::string jsonString(std::string_view text);

} // namespace tools

#endif
