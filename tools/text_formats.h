// The machine-readable forms the tools write: fields of CSV (RFC 4180)
// and values of JSON, the same value in each.
#ifndef FYR_TOOLS_TEXT_FORMATS_H
#define FYR_TOOLS_TEXT_FORMATS_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

// The forms of the tools' listings.
enum class Format { Text, Csv, Json };

// `text` with each control character shown as \xNN, as reports and
// messages show them, so that it stays on one line.
std::string oneLine(std::string_view text);

// `text` in double quotes, its own quotes doubled.
std::string doubleQuoted(std::string_view text);

// One CSV field holding `text` exactly: quoted, its quotes doubled, only
// when it holds a comma, a quote, a carriage return or a line feed (a
// quoted field may span lines). Bytes above 127 are read as Latin-1 and
// written as UTF-8, as jsonString reads them.
std::string csvField(std::string_view text);

// `text` as a JSON string, quotes included. Bytes above 127 are read as
// Latin-1 (FITS texts are ASCII; this keeps any other byte exactly and the
// output valid UTF-8).
std::string jsonString(std::string_view text);

// One value of a header card or a table cell, typed, as both forms write
// it. A number's text is already in JSON's syntax; a number JSON cannot
// hold exactly (an integer beyond 64 bits, an infinity) is a String.
struct Value {
    enum class Kind {
        Undefined, // JSON null; an empty CSV field
        Number,    // text: a JSON number
        String,    // text: the characters
        Logical,   // text: "true" or "false"
        Pair,      // text and second: the real and imaginary parts, JSON numbers
        Array      // elements: the elements of a cell of several
    };
    Value() = default;
    explicit Value(Kind kind, std::string text = {}, std::string second = {})
        : kind(kind), text(std::move(text)), second(std::move(second)) {}

    Kind kind = Kind::Undefined;
    std::string text;
    std::string second;
    std::vector<Value> elements;
};

// `value` in JSON: null, a number, a string, true or false; a pair or an
// array in brackets.
std::string jsonValue(const Value &value);

// `value` as one CSV field: empty when undefined (as an empty string is:
// CSV cannot tell them apart), a number, string or logical as its text,
// a pair or an array as its JSON text.
std::string csvValue(const Value &value);

// The JSON number of a decimal number in a FITS card ("+5", ".5", "1.0D+05",
// "007"): sign "+" and leading zeros dropped, a digit put on each side of a
// decimal point, D exponents written E; every other digit kept. False for
// a text that is no number.
bool jsonNumber(std::string_view card, std::string *json);

} // namespace tools

#endif
