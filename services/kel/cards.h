// Internal to the Kel object library: the anatomy of an 80-column header
// card, and the keyword templates cards are found by.
//
// The name of a card is its keyword, columns 1-8 without trailing blanks
// (blank for a blank card). A HIERARCH card ("HIERARCH" in columns 1-8, a
// blank in column 9 and an '=' later) is named by the words between
// column 10 and the '=', without surrounding blanks ("ESO DET CHIP").
//
// A template is compared with a card's name without regard to case:
//   %f       alone, matches every card (blank, COMMENT and END cards too);
//   %d       matches one or more decimal digits ("NAXIS%d": NAXIS1 and
//            NAXIS12, not NAXIS nor NAXISX);
//   any other character matches itself.
// A template may also start with "HIERARCH " to match HIERARCH cards
// only; without it a template matches ordinary and HIERARCH names alike.
// Other uses of '%' make no template.
//
// A card has a value when its keyword is followed by '=' in column 9 (a
// HIERARCH card: after its name), except COMMENT, HISTORY and blank
// keywords, which are always commentary.
#ifndef FYR_SERVICES_KEL_CARDS_H
#define FYR_SERVICES_KEL_CARDS_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

constexpr int CARD_LENGTH = 80;
using Card = std::array<char, CARD_LENGTH>;

inline std::string_view cardText(const Card &card) {
    return {card.data(), card.size()};
}

// Columns 1-8 without trailing blanks.
std::string_view cardKeyword(const Card &card);

struct CardName {
    std::string_view name;
    bool hierarchical;
};
CardName cardName(const Card &card);

class KeywordTemplate {
  public:
    // False, leaving no template, when `text` uses '%' other than as above.
    // The template refers to `text`, which must outlive it.
    bool parse(std::string_view text);
    bool matches(const Card &card) const;
    // The two halves of matches(): whether a card whose column 1 is
    // `first` (upper case) may match when it is no HIERARCH card, and
    // whether `name` matches.
    bool mayStartWith(char first) const;
    bool matchesName(const CardName &name) const;

  private:
    bool anyCard_ = false;
    bool hierarchicalOnly_ = false;
    // The upper case of the pattern's first character when that is a plain
    // one, else NUL: a quick refusal of most cards.
    char leading_ = '\0';
    std::string_view pattern_;
};

// Several templates as one, which a card matches when any of them does.
// Columns 1 and 2 of a card are looked at once for them all, and its name
// found once, so a pass with many templates costs little more than a pass
// with one.
class KeywordTemplates {
  public:
    // `pattern` refers to its text, which must outlive this.
    void add(const KeywordTemplate &pattern);
    bool matches(const Card &card) const;

  private:
    std::vector<KeywordTemplate> patterns_;
    // By the upper case of column 1: whether any template may match.
    std::array<bool, 256> mayStartWith_{};
};

enum class ValueKind {
    None,     // commentary, or an undefined value
    Text,     // a quoted string
    Other,    // a number, logical or complex value, as written
    Malformed // a string without its closing quote
};

struct CardValue {
    ValueKind kind;
    // Text: the string with '' undone and trailing blanks removed (leading
    // blanks are kept, as FITS counts them). Other: the value as written.
    std::string text;
};
CardValue cardValue(const Card &card);

// The string a CONTINUE card carries on (CONTINUE in columns 1-8, columns 9
// and 10 blank, a string after them), as cardValue gives one; ValueKind::None
// for any other card.
CardValue continuedValue(const Card &card);

} // namespace kel

#endif
