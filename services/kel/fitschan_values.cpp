// FitsChan values: the typed getters and setters of kelGetFitsI ...
// kelSetFitsS, over the channel's interface (fitschan.h).
//
// Given and returned as kel.h states. Notes:
// 1. Getters take a keyword template (cards.h) and the first card of the
//    whole channel that matches it; the current card does not move. A value
//    is read as CFITSIO reads it (card_values.h), kelGetFitsI and
//    kelGetFitsS excepted, which keep their own reading: a decimal integer,
//    and a string with '' undone, its trailing blanks dropped and a long
//    string carried on by CONTINUE cards joined (while the part so far ends
//    in '&' and the next card is a CONTINUE card with a string, the '&'
//    gives way to it; blanks before the '&' count).
// 2. kelGetFitsS writes the string and a NUL straight after it: 'M31' comes
//    back as the C string "M31", however large the buffer.
// 3. Setters take a keyword (no template), upper-cased unless it makes a
//    HIERARCH card: the first card of that keyword,
//    with the CONTINUE cards of its long string, gives way to the new card
//    or cards in its place; without one the cards go at the end. The
//    current card stays on the card it was on (on the first new card when
//    it was one of those replaced). A null comment keeps the replaced
//    card's comment.
// 4. A setter checks everything before it changes the channel, and takes
//    the room for the new cards first: a failed set leaves it as it was.
#include "card_values.h"
#include "fitschan.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kel::Card;
using kel::CardValue;
using kel::FitsChan;
using kel::ValueKind;

void reportWrongValue(const char *routine, const Card &card, const CardValue &found,
                      const char *meant, int *status) {
    setToken("ROUTINE", routine);
    setToken("KEY", std::string(kel::cardName(card).name).c_str());
    setToken("MEANT", meant);
    setToken("VALUE", found.text.c_str());
    switch (found.kind) {
    case ValueKind::None:
        kel::report("^ROUTINE: the keyword ^KEY has no value, so not ^MEANT.", status);
        break;
    case ValueKind::Malformed:
        kel::report("^ROUTINE: the string value of the keyword ^KEY lacks its closing quote.",
                    status);
        break;
    case ValueKind::Text:
        kel::report("^ROUTINE: the keyword ^KEY has the text value '^VALUE', not ^MEANT.", status);
        break;
    case ValueKind::Other:
        kel::report("^ROUTINE: the keyword ^KEY has the value ^VALUE, which is not ^MEANT.",
                    status);
        break;
    }
}

// The index (from 0) of the first card matching `name`, or the channel's
// card count when none does; null for the channel after a report.
FitsChan *firstMatch(int fc, const char *name, const char *routine, std::size_t *index,
                     int *status) {
    FitsChan *chan = kel::findAs<FitsChan>(fc, routine, status);
    kel::KeywordTemplate pattern;
    if (chan == nullptr || !kel::parseKeywordTemplate(name, &pattern, routine, status))
        return nullptr;
    *index = chan->firstMatchIndex(pattern);
    return chan;
}

// A getter of a value that is not a string: `read` takes the value as
// written and gives the value, or false for one of another kind.
template <class T, class Read>
int getValue(int fc, const char *name, T *value, const char *routine, const char *meant, Read read,
             int *status) {
    if (*status != 0) return 0;
    return kel::guarded(routine, status, [&] {
        std::size_t index = 0;
        FitsChan *chan = firstMatch(fc, name, routine, &index, status);
        if (chan == nullptr || index == static_cast<std::size_t>(chan->cardCount())) return 0;
        const Card &card = chan->card(index);
        CardValue found = kel::cardValue(card);
        if (found.kind == ValueKind::Other && read(found.text, value)) return 1;
        reportWrongValue(routine, card, found, meant, status);
        return 0;
    });
}

bool isPrintable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// The keyword that a setter is given, or false after a report.
bool usableKeyword(const char *name, const char *routine, std::string *keyword, int *status) {
    std::string_view used = kel::trimmed(kel::inputText(name));
    if (!used.empty() && used.size() < kel::CARD_LENGTH && std::ranges::all_of(used, isPrintable) &&
        used.find_first_of("%='") == std::string_view::npos) {
        *keyword = used;
        // FITS keywords are upper case; a HIERARCH name is kept as given.
        if (used.size() <= 8 && used.find(' ') == std::string_view::npos)
            std::ranges::transform(*keyword, keyword->begin(), env::upperCaseOf);
        return true;
    }
    setToken("ROUTINE", routine);
    setToken("KEY", kel::printable(used).c_str());
    kel::report("^ROUTINE: \"^KEY\" is no keyword that a header card can have.", status);
    return false;
}

// Whether `text` (a value or a comment) is printable ASCII, after a report
// when it is not.
bool printableText(std::string_view text, const std::string &keyword, const char *routine,
                   int *status) {
    auto outside = std::ranges::find_if_not(text, isPrintable);
    if (outside == text.end()) return true;
    setToken("ROUTINE", routine);
    setToken("KEY", keyword.c_str());
    setTokenInt("CODE", static_cast<unsigned char>(*outside));
    kel::report("^ROUTINE: the text given for ^KEY has a character outside printable ASCII "
                "(code ^CODE).",
                status);
    return false;
}

// Puts `made` in place of the `removed` cards from `index` on (none at the
// end of the channel), keeping the current card on its card.
void replaceCards(FitsChan &chan, std::size_t index, std::size_t removed,
                  const std::vector<Card> &made) {
    std::size_t count = static_cast<std::size_t>(chan.cardCount());
    std::size_t current = static_cast<std::size_t>(chan.currentIndex()) - 1;
    chan.reserve(count + made.size());
    chan.setCurrent(static_cast<int>(index) + 1);
    for (std::size_t k = 0; k < removed; ++k)
        chan.deleteCurrent();
    for (const Card &card : made)
        chan.put(card, false);
    if (current >= index + removed || current == count)
        current = current - removed + made.size();
    else if (current >= index)
        current = index;
    chan.setCurrent(static_cast<int>(current) + 1);
}

// A setter: `make` makes the cards of the value for the keyword and the
// comment, or none after its report.
template <class Make>
void setValue(int fc, const char *name, const char *comment, const char *routine, int *status,
              Make make) {
    if (*status != 0) return;
    kel::guarded(routine, status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, routine, status);
        std::string keyword;
        if (chan == nullptr || !usableKeyword(name, routine, &keyword, status)) return;
        if (comment != nullptr && !printableText(comment, keyword, routine, status)) return;
        kel::KeywordTemplate pattern;
        pattern.parse(keyword);
        std::size_t index = chan->firstMatchIndex(pattern);
        std::size_t removed = 0;
        std::string kept;
        if (index < static_cast<std::size_t>(chan->cardCount())) {
            CardValue replaced = kel::cardValue(chan->card(index));
            removed = 1;
            if (replaced.kind == ValueKind::Text)
                removed += chan->joinContinued(index, &replaced.text);
            if (comment == nullptr) {
                kept = kel::cardComment(chan->card(index));
                comment = kept.c_str();
            }
        }
        std::vector<Card> made = make(keyword, comment);
        if (!made.empty()) replaceCards(*chan, index, removed, made);
    });
}

void reportNoCard(const std::string &keyword, const char *routine, int *status) {
    setToken("ROUTINE", routine);
    setToken("KEY", keyword.c_str());
    kel::report("^ROUTINE: no card can be made for the keyword ^KEY.", status);
}

// The one card of a value text, `made` false when the value could not be
// written, after a report.
std::vector<Card> oneCard(const std::string &keyword, bool made, const std::string &text,
                          const char *comment, const char *routine, int *status) {
    if (!made) {
        setToken("ROUTINE", routine);
        setToken("KEY", keyword.c_str());
        kel::report("^ROUTINE: the value given for ^KEY is not finite, which FITS cannot write.",
                    status);
        return {};
    }
    Card card;
    if (kel::valueCard(keyword, text, comment, &card)) return {card};
    reportNoCard(keyword, routine, status);
    return {};
}

void setInteger(int fc, const char *name, std::int64_t value, const char *comment,
                const char *routine, int *status) {
    setValue(fc, name, comment, routine, status, [&](const std::string &keyword, const char *note) {
        return oneCard(keyword, true, kel::integerText(value), note, routine, status);
    });
}

} // namespace

extern "C" {

int kelGetFitsI(int fc, const char *name, int *value, int *status) {
    return getValue(
        fc, name, value, "kelGetFitsI", "an integer",
        [](const std::string &text, int *read) { return env::readInteger(text, read); }, status);
}

int kelGetFitsK(int fc, const char *name, int64_t *value, int *status) {
    return getValue(fc, name, value, "kelGetFitsK", "a 64-bit integer", kel::readInteger64, status);
}

int kelGetFitsD(int fc, const char *name, double *value, int *status) {
    return getValue(fc, name, value, "kelGetFitsD", "a number", kel::readReal, status);
}

int kelGetFitsL(int fc, const char *name, int *value, int *status) {
    return getValue(fc, name, value, "kelGetFitsL", "a logical", kel::readLogical, status);
}

int kelGetFitsCD(int fc, const char *name, double value[2], int *status) {
    double read[2];
    int found = getValue(
        fc, name, &read, "kelGetFitsCD", "a complex number",
        [](const std::string &text, double(*parts)[2]) { return kel::readComplex(text, *parts); },
        status);
    if (found) std::copy_n(read, 2, value);
    return found;
}

int kelGetFitsS(int fc, const char *name, char *value, int length, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetFitsS", status, [&] {
        std::size_t index = 0;
        FitsChan *chan = firstMatch(fc, name, "kelGetFitsS", &index, status);
        if (chan == nullptr || index == static_cast<std::size_t>(chan->cardCount())) return 0;
        const Card &card = chan->card(index);
        CardValue found = kel::cardValue(card);
        if (found.kind != ValueKind::Text) {
            reportWrongValue("kelGetFitsS", card, found, "a text", status);
            return 0;
        }
        chan->joinContinued(index, &found.text);
        kel::putCString(found.text, value, length);
        return 1;
    });
}

void kelSetFitsI(int fc, const char *name, int value, const char *comment, int *status) {
    setInteger(fc, name, value, comment, "kelSetFitsI", status);
}

void kelSetFitsK(int fc, const char *name, int64_t value, const char *comment, int *status) {
    setInteger(fc, name, value, comment, "kelSetFitsK", status);
}

void kelSetFitsD(int fc, const char *name, double value, const char *comment, int *status) {
    const char *routine = "kelSetFitsD";
    setValue(fc, name, comment, routine, status, [&](const std::string &keyword, const char *note) {
        std::string text;
        bool made = kel::realText(value, &text);
        return oneCard(keyword, made, text, note, routine, status);
    });
}

void kelSetFitsL(int fc, const char *name, int value, const char *comment, int *status) {
    const char *routine = "kelSetFitsL";
    setValue(fc, name, comment, routine, status, [&](const std::string &keyword, const char *note) {
        return oneCard(keyword, true, kel::logicalText(value != 0), note, routine, status);
    });
}

void kelSetFitsCD(int fc, const char *name, const double value[2], const char *comment,
                  int *status) {
    const char *routine = "kelSetFitsCD";
    setValue(fc, name, comment, routine, status, [&](const std::string &keyword, const char *note) {
        std::string text;
        bool made = kel::complexText(value, &text);
        return oneCard(keyword, made, text, note, routine, status);
    });
}

void kelSetFitsS(int fc, const char *name, const char *value, const char *comment, int *status) {
    const char *routine = "kelSetFitsS";
    setValue(fc, name, comment, routine, status,
             [&](const std::string &keyword, const char *note) -> std::vector<Card> {
                 if (value == nullptr) {
                     setToken("ROUTINE", routine);
                     kel::report("^ROUTINE: no text was given (a null pointer).", status);
                     return {};
                 }
                 std::string_view used = kel::inputText(value);
                 if (!printableText(used, keyword, routine, status)) return {};
                 std::vector<Card> cards = kel::stringCards(keyword, used, note);
                 if (cards.empty()) reportNoCard(keyword, routine, status);
                 return cards;
             });
}

} // extern "C"
