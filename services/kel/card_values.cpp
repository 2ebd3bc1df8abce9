// Typed values of header cards through CFITSIO's value routines; see
// card_values.h.
//
// CFITSIO's converters of value texts and of values to texts are private
// to it (support/cfitsio_private.h); they are the routines its own keyword
// readers and writers use, which is why they are taken here rather than a
// parser of our own. They leave messages on CFITSIO's stack when a text is
// no value: those are this unit's business alone and are cleared back to a
// mark.
#include "card_values.h"
#include "strings/string_views.h"
#include "support/cfitsio_private.h"
#include "texts.h"

#include <fitsio.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kel {

namespace {

// Runs a CFITSIO conversion; true when it succeeded. Its messages go.
template <class Convert> bool converted(Convert &&convert) {
    int fstat = 0;
    fits_write_errmark();
    convert(&fstat);
    fits_clear_errmark();
    return fstat == 0;
}

char valueType(const std::string &text) {
    char type = '\0';
    if (!converted([&](int *fstat) { ffdtyp(text.c_str(), &type, fstat); })) return '\0';
    return type;
}

bool readNumber(const std::string &text, double *value) {
    char type = valueType(text);
    return (type == 'I' || type == 'F') &&
           converted([&](int *fstat) { fyr::cfitsio::textToReal(text.c_str(), value, fstat); });
}

constexpr std::size_t CARD_END = CARD_LENGTH;
// "CONTINUE  '": the start of a continued part.
constexpr std::string_view CONTINUE_START = "CONTINUE  '";

std::string quotedUnit(char c) {
    return c == '\'' ? std::string("''") : std::string(1, c);
}

// `text` with each quote doubled, cut into parts of at most the room given
// for each (firstRoom for the first, room for the others) so that no
// doubled quote is split.
std::vector<std::string> quotedParts(std::string_view text, std::size_t firstRoom,
                                     std::size_t room) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        std::string unit = quotedUnit(c);
        std::size_t limit = parts.size() == 1 ? firstRoom : room;
        if (parts.back().size() + unit.size() > limit) parts.emplace_back();
        parts.back() += unit;
    }
    return parts;
}

Card cardOf(std::string_view text) {
    Card card;
    card.fill(' ');
    text.copy(card.data(), std::min(text.size(), card.size()));
    return card;
}

// " / comment" after column `used` of `card`, cut to the card's end.
void appendComment(Card *card, std::size_t used, const char *comment) {
    std::string_view given = trimmed(inputText(comment));
    if (given.empty() || used + 3 >= CARD_END) return;
    std::string tail = " / " + std::string(given);
    tail.copy(card->data() + used, std::min(tail.size(), CARD_END - used));
}

} // namespace

bool readInteger64(const std::string &text, std::int64_t *value) {
    LONGLONG read = 0;
    if (valueType(text) != 'I' ||
        !converted([&](int *fstat) { fyr::cfitsio::textToInteger(text.c_str(), &read, fstat); }))
        return false;
    *value = read;
    return true;
}

bool readReal(const std::string &text, double *value) {
    return readNumber(text, value);
}

bool readLogical(const std::string &text, int *value) {
    return valueType(text) == 'L' &&
           converted([&](int *fstat) { fyr::cfitsio::textToLogical(text.c_str(), value, fstat); });
}

bool readComplex(const std::string &text, double value[2]) {
    char type = valueType(text);
    if (type == 'I' || type == 'F') {
        value[1] = 0;
        return readNumber(text, &value[0]);
    }
    if (type != 'X' || text.size() < 2 || text.back() != ')') return false;
    std::string inner = text.substr(1, text.size() - 2);
    std::size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    double parts[2];
    if (!readNumber(std::string(trimmed(inner.substr(0, comma))), &parts[0]) ||
        !readNumber(std::string(trimmed(inner.substr(comma + 1))), &parts[1]))
        return false;
    value[0] = parts[0];
    value[1] = parts[1];
    return true;
}

std::string integerText(std::int64_t value) {
    char text[FLEN_VALUE];
    int fstat = 0;
    fyr::cfitsio::integerToText(value, text, &fstat);
    return text;
}

bool realText(double value, std::string *text) {
    if (!std::isfinite(value)) return false;
    std::string shortest = formatDouble(value);
    std::size_t exponent = shortest.find('e');
    std::string mantissa = shortest.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    std::string power;
    if (exponent != std::string::npos) power = "E" + shortest.substr(exponent + 1);
    *text = mantissa + power;
    return true;
}

std::string logicalText(bool value) {
    return value ? "T" : "F";
}

bool complexText(const double value[2], std::string *text) {
    std::string real;
    std::string imaginary;
    if (!realText(value[0], &real) || !realText(value[1], &imaginary)) return false;
    *text = "(" + real + ", " + imaginary + ")";
    return true;
}

bool valueCard(const std::string &keyword, const std::string &value, const char *comment,
               Card *card) {
    std::string field = value;
    std::string note(trimmed(inputText(comment)));
    char made[FLEN_CARD] = "";
    if (!converted([&](int *fstat) {
            ffmkky(keyword.c_str(), field.data(), note.empty() ? nullptr : note.c_str(), made,
                   fstat);
        }))
        return false;
    if (std::strlen(made) > CARD_END) return false;
    *card = cardOf(made);
    return true;
}

std::vector<Card> stringCards(const std::string &keyword, std::string_view text,
                              const char *comment) {
    // Where the first card's value begins, as CFITSIO lays the keyword out.
    Card probe;
    if (!valueCard(keyword, "''", nullptr, &probe)) return {};
    std::size_t valueStart = cardText(probe).find('\'');
    std::string whole = "'";
    for (char c : text)
        whole += quotedUnit(c);
    // Short strings are padded to 8 characters, as FITS asks of fixed-format
    // values and CFITSIO writes them.
    if (whole.size() < 9) whole.resize(9, ' ');
    whole += '\'';
    if (valueStart + whole.size() <= CARD_END) {
        Card card;
        if (!valueCard(keyword, whole, comment, &card)) return {};
        return {card};
    }
    // A part carries a quote at each end and an '&' after it.
    std::size_t firstRoom = CARD_END - valueStart - 3;
    std::size_t room = CARD_END - CONTINUE_START.size() - 2;
    if (firstRoom < 2) return {};
    std::vector<std::string> parts = quotedParts(text, firstRoom, room);
    std::vector<Card> cards;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string value = "'" + parts[i] + (last ? "'" : "&'");
        if (i == 0) {
            Card card;
            if (!valueCard(keyword, value, nullptr, &card)) return {};
            cards.push_back(card);
        } else {
            cards.push_back(cardOf(std::string(CONTINUE_START.substr(0, 10)) + value));
        }
        if (last)
            appendComment(&cards.back(), env::withoutTrailingBlanks(cardText(cards.back())).size(),
                          comment);
    }
    return cards;
}

std::string cardComment(const Card &card) {
    char text[FLEN_CARD];
    std::memcpy(text, card.data(), CARD_END);
    text[CARD_END] = '\0';
    char value[FLEN_VALUE] = "";
    char comment[FLEN_COMMENT] = "";
    if (!converted([&](int *fstat) { ffpsvc(text, value, comment, fstat); })) return {};
    return comment;
}

} // namespace kel
