// CSV fields and JSON values; see text_formats.h.
#include "text_formats.h"

#include "support/visible_text.h"

#include <cctype>
#include <cstdio>

namespace tools {

namespace {

// isdigit needs the value of an unsigned char; where char is signed, one of 0x80 or above would be
// negative.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The digits at the front of `text`, taken off it.
std::string_view takeDigits(std::string_view *text) {
    std::size_t end = 0;
    while (end < text->size() && isDigit((*text)[end]))
        ++end;
    // The digits are a view of the same characters, so they stay valid when the front of text
    // moves past them.
    std::string_view digits = text->substr(0, end);
    text->remove_prefix(end);
    return digits;
}

// Latin-1 codes are the first 256 of Unicode, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
void appendLatin1AsUtf8(std::string *out, char c) {
    auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
        *out += c;
        return;
    }
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
}

void appendJsonList(std::string *json, const std::string &first, const std::string &second) {
    json->append("[").append(first).append(", ").append(second).append("]");
}

} // namespace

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
    // A quote in the text forces quotes around the field, so the doubling below happens only
    // inside a quoted one: a"b becomes "a""b".
    bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    std::string field;
    field.reserve(text.size() + (quoted ? 2 : 0));
    if (quoted) field += '"';
    for (char c : text) {
        if (c == '"') field += '"';
        appendLatin1AsUtf8(&field, c);
    }
    if (quoted) field += '"';
    return field;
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

std::string jsonValue(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Undefined:
        return "null";
    // The text goes out as it stands, so it must already be valid JSON.
    case Value::Kind::Number:
    case Value::Kind::Logical:
        return value.text;
    case Value::Kind::String:
        return jsonString(value.text);
    case Value::Kind::Pair: {
        std::string json;
        appendJsonList(&json, value.text, value.second);
        return json;
    }
    case Value::Kind::Array:
        break;
    }
    std::string json = "[";
    for (std::size_t i = 0; i < value.elements.size(); ++i)
        json.append(i == 0 ? "" : ", ").append(jsonValue(value.elements[i]));
    return json + "]";
}

std::string csvValue(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Undefined:
        return "";
    case Value::Kind::Number:
    case Value::Kind::Logical:
        return value.text;
    case Value::Kind::String:
        return csvField(value.text);
    case Value::Kind::Pair:
    case Value::Kind::Array:
        break;
    }
    // Pairs and arrays fill one field with their JSON text, whose commas and quotes csvField then
    // protects: an array of the one string a becomes "[""a""]".
    return csvField(jsonValue(value));
}

// Takes each part off the front of card and rebuilds it in JSON's stricter form: +007.D+2 becomes
// 7.0E+2. json is written only on success.
bool jsonNumber(std::string_view card, std::string *json) {
    std::string number;
    if (!card.empty() && (card.front() == '+' || card.front() == '-')) {
        if (card.front() == '-') number += '-';
        card.remove_prefix(1);
    }
    std::string_view whole = takeDigits(&card);
    bool point = !card.empty() && card.front() == '.';
    if (point) card.remove_prefix(1);
    std::string_view fraction = point ? takeDigits(&card) : std::string_view();
    // A sign or a point alone is no number, but digits on one side of the point are enough: .5
    // becomes 0.5.
    if (whole.empty() && fraction.empty()) return false;
    // JSON allows no leading zeros; the last digit stays, so 000 becomes 0.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    number.append(whole.empty() ? "0" : whole);
    if (point) number.append(".").append(fraction.empty() ? "0" : fraction);
    // JSON has no D exponent, so each of these letters becomes E.
    if (!card.empty() && std::string_view("EeDd").find(card.front()) != std::string_view::npos) {
        card.remove_prefix(1);
        number += 'E';
        if (!card.empty() && (card.front() == '+' || card.front() == '-')) {
            number += card.front();
            card.remove_prefix(1);
        }
        std::string_view exponent = takeDigits(&card);
        if (exponent.empty()) return false;
        number.append(exponent);
    }
    // Whatever is left over, a trailing blank included, makes the text no number.
    if (!card.empty()) return false;
    *json = number;
    return true;
}

} // namespace tools
