// Card names, keyword templates and value fields; see cards.h.
//
// Everything here runs once per card of a search, so it works on views of
// the card and allocates nothing until a value is asked for.
#include "cards.h"
#include "strings/string_views.h"
#include "texts.h"

#include <algorithm>
#include <cctype>

namespace kel {

namespace {

// Splits a header card into its name and value, and decides whether a name fits a template. A
// template is parsed once and then tried on many cards: columns 1 and 2 refuse a card cheaply
// before its name is found and compared character by character. Reading a value starts from the
// name or keyword, which decides where the value field begins. Names and patterns are views, so
// the card and the template's text must outlive them.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// `pattern` is a checked template without its HIERARCH prefix.
bool matchesFrom(std::string_view pattern, std::string_view name) {
    while (!pattern.empty()) {
        if (pattern[0] == '%') {
            // The check in parse put a 'd' or 'D' after each '%', so both characters can go
            // unread.
            pattern.remove_prefix(2);
            // The longest run is tried first: for "%d5" and the name 125, taking 3 digits leaves
            // nothing for the 5, then taking 2 matches.
            std::size_t digits = 0;
            while (digits < name.size() && isDigit(name[digits]))
                ++digits;
            // Names are short, so trying each length of the run costs little
            // and lets "%d%d" or "%d5" mean what they say.
            for (std::size_t taken = digits; taken >= 1; --taken)
                if (matchesFrom(pattern, name.substr(taken))) return true;
            return false;
        }
        if (name.empty() || env::upperCaseOf(pattern[0]) != env::upperCaseOf(name[0])) return false;
        pattern.remove_prefix(1);
        name.remove_prefix(1);
    }
    // Characters left over refuse the name, so "NAXIS" does not match NAXIS1.
    return name.empty();
}

// The blank counts, so the size, 9, is also the index of column 10, where the words of the name
// begin.
constexpr std::string_view HIERARCH_PREFIX = "HIERARCH ";

bool startsWithHierarch(std::string_view text) {
    return text.size() >= HIERARCH_PREFIX.size() &&
           env::equalIgnoringCase(text.substr(0, HIERARCH_PREFIX.size()), HIERARCH_PREFIX);
}

CardValue parseField(std::string_view field) {
    std::size_t start = field.find_first_not_of(' ');
    // A field that is blank or holds just a comment is an undefined value, not an error.
    if (start == std::string_view::npos || field[start] == '/') return {ValueKind::None, {}};
    if (field[start] != '\'') {
        std::size_t end = field.find('/', start);
        std::string_view value = field.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        return {ValueKind::Other, std::string(trimmed(value))};
    }
    std::string text;
    // A doubled quote stands for one, so 'O''HARA' gives O'HARA; the first single quote ends the
    // string and the rest of the field is ignored.
    for (std::size_t i = start + 1; i < field.size(); ++i) {
        if (field[i] != '\'') {
            text += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '\'') {
            text += '\'';
            ++i;
        } else {
            text.resize(env::withoutTrailingBlanks(text).size());
            return {ValueKind::Text, std::move(text)};
        }
    }
    return {ValueKind::Malformed, {}};
}

// An ordinary card's name begins in column 1, and only a HIERARCH card's
// begins elsewhere, so columns 1 and 2 refuse most cards of a search at
// once (HISTORY among them).
bool mayBeHierarch(const Card &card) {
    return env::upperCaseOf(card[0]) == 'H' && env::upperCaseOf(card[1]) == 'I';
}

} // namespace

std::string_view cardKeyword(const Card &card) {
    std::string_view keyword = cardText(card).substr(0, 8);
    return env::withoutTrailingBlanks(keyword);
}

CardName cardName(const Card &card) {
    std::string_view text = cardText(card);
    if (startsWithHierarch(text)) {
        std::size_t equals = text.find('=', HIERARCH_PREFIX.size());
        if (equals != std::string_view::npos) {
            std::string_view name =
                trimmed(text.substr(HIERARCH_PREFIX.size(), equals - HIERARCH_PREFIX.size()));
            if (!name.empty()) return {name, true};
        }
    }
    // Without an '=', or with only blanks before it, a HIERARCH card falls back to the plain
    // keyword in columns 1-8.
    return {cardKeyword(card), false};
}

bool KeywordTemplate::parse(std::string_view text) {
    *this = KeywordTemplate();
    if (env::equalIgnoringCase(text, "%f")) {
        anyCard_ = true;
        return true;
    }
    if (startsWithHierarch(text)) {
        hierarchicalOnly_ = true;
        text = trimmed(text.substr(HIERARCH_PREFIX.size()));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 == text.size() || (text[i + 1] != 'd' && text[i + 1] != 'D')) return false;
        // Steps over the 'd', so that "%d%d" is read as two pairs.
        ++i;
    }
    pattern_ = text;
    // A pattern that is empty or starts with "%d" leaves NUL here, which turns the quick refusal
    // off.
    if (!text.empty() && text[0] != '%') leading_ = env::upperCaseOf(text[0]);
    return true;
}

bool KeywordTemplate::mayStartWith(char first) const {
    return anyCard_ || (!hierarchicalOnly_ && (leading_ == '\0' || first == leading_));
}

bool KeywordTemplate::matchesName(const CardName &name) const {
    if (anyCard_) return true;
    if (hierarchicalOnly_ && !name.hierarchical) return false;
    return matchesFrom(pattern_, name.name);
}

bool KeywordTemplate::matches(const Card &card) const {
    if (anyCard_) return true;
    if (!mayBeHierarch(card) && !mayStartWith(env::upperCaseOf(card[0]))) return false;
    return matchesName(cardName(card));
}

void KeywordTemplates::add(const KeywordTemplate &pattern) {
    patterns_.push_back(pattern);
    // Adding "NAXIS%d" sets the entry of 'N' alone, while "%f" or a leading "%d" sets all 256.
    for (int c = 0; c < 256; ++c)
        mayStartWith_[static_cast<std::size_t>(c)] |= pattern.mayStartWith(static_cast<char>(c));
}

bool KeywordTemplates::matches(const Card &card) const {
    char first = env::upperCaseOf(card[0]);
    if (!mayStartWith_[static_cast<unsigned char>(first)] && !mayBeHierarch(card)) return false;
    // Only a HIERARCH card's name begins elsewhere than in column 1.
    CardName name = cardName(card);
    return std::ranges::any_of(patterns_, [&](const KeywordTemplate &pattern) {
        // The table tells only that some template may start so; each one's own first character is
        // tested again here.
        return (name.hierarchical || pattern.mayStartWith(first)) && pattern.matchesName(name);
    });
}

CardValue cardValue(const Card &card) {
    CardName name = cardName(card);
    std::string_view text = cardText(card);
    // The search from index 9 finds the same '=' that cardName found, so it cannot fail here.
    if (name.hierarchical) return parseField(text.substr(text.find('=', 9) + 1));
    if (name.name.empty() || name.name == "COMMENT" || name.name == "HISTORY" || text[8] != '=')
        return {ValueKind::None, {}};
    return parseField(text.substr(9));
}

CardValue continuedValue(const Card &card) {
    std::string_view text = cardText(card);
    if (cardKeyword(card) != "CONTINUE" || text[8] != ' ' || text[9] != ' ')
        return {ValueKind::None, {}};
    CardValue part = parseField(text.substr(10));
    // A part without its closing quote also becomes None, which ends the joining in joinContinued.
    return part.kind == ValueKind::Text ? part : CardValue{ValueKind::None, {}};
}

} // namespace kel
