// FitsChan: a channel of header cards and its current card.
//
// Given and returned as kel.h states. Notes:
// 1. kelPutFits takes any card of printable ASCII (0x20-0x7E) of up to 80
//    characters after its trailing blanks are dropped, and keeps it byte for
//    byte blank padded to 80 columns: lower-case keywords, HIERARCH,
//    CONTINUE, commentary and duplicate cards alike. Anything else is
//    refused with a report and the channel is unchanged.
// 2. Names given to kelFindFits, kelGetFitsI and kelGetFitsS are keyword
//    templates (cards.h), compared with card names without regard to case.
//    kelGetFits* look through the whole channel and take the first match.
// 3. kelGetFitsS gives a string value with '' undone and trailing blanks
//    removed; a long string carried on by CONTINUE cards is not joined.
//    kelGetFitsI takes a decimal integer only ("3.0" and T are no integers).
// 4. kelSetCard clamps its index: below 1 gives the first card, beyond the
//    last gives end of channel.
// 5. kelClear knows the FitsChan attribute "Card" (any case) only.
#include "fitschan.h"
#include "errors.h"
#include "texts.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace kel {

void FitsChan::empty() {
    cards_.clear();
    current_ = cards_.end();
    index_ = 1;
}

void FitsChan::rewind() {
    current_ = cards_.begin();
    index_ = 1;
}

void FitsChan::setCurrent(int index) {
    int last = cardCount() + 1;
    index = index < 1 ? 1 : (index > last ? last : index);
    // Walk from the nearest of the first card, the current card and the end.
    Position start = cards_.begin();
    int steps = index - 1;
    if (std::abs(index - index_) < steps) {
        start = current_;
        steps = index - index_;
    }
    if (last - index < std::abs(steps)) {
        start = cards_.end();
        steps = index - last;
    }
    current_ = std::next(start, steps);
    index_ = index;
}

void FitsChan::put(const Card &card, bool overwrite) {
    if (overwrite && current_ != cards_.end()) {
        *current_ = card;
        ++current_;
    } else {
        cards_.insert(current_, card);
    }
    ++index_;
}

void FitsChan::deleteCurrent() {
    if (current_ != cards_.end()) current_ = cards_.erase(current_);
}

const Card *FitsChan::find(const KeywordTemplate &pattern, bool moveAfter) {
    for (; current_ != cards_.end(); ++current_, ++index_) {
        if (!pattern.matches(*current_)) continue;
        const Card *found = &*current_;
        if (moveAfter) {
            ++current_;
            ++index_;
        }
        return found;
    }
    return nullptr;
}

const Card *FitsChan::firstMatch(const KeywordTemplate &pattern) const {
    for (const Card &card : cards_)
        if (pattern.matches(card)) return &card;
    return nullptr;
}

void FitsChan::remove(const std::vector<Position> &doomed) {
    auto next = doomed.begin();
    bool currentGone = false;
    int index = 1;
    for (Position at = cards_.begin(); at != cards_.end();) {
        if (next != doomed.end() && at == *next) {
            currentGone = currentGone || at == current_;
            at = cards_.erase(at);
            ++next;
            continue;
        }
        if (currentGone || at == current_) {
            current_ = at;
            index_ = index;
            currentGone = false;
        }
        ++at;
        ++index;
    }
    if (currentGone || current_ == cards_.end()) {
        current_ = cards_.end();
        index_ = index;
    }
}

} // namespace kel

namespace {

using kel::FitsChan;

// The card `text` as the channel keeps it, or false after a report.
bool makeCard(const char *text, kel::Card *card, int *status) {
    if (text == nullptr) {
        kel::report("kelPutFits: no card was given (a null pointer).", status);
        return false;
    }
    std::string_view used = kel::inputText(text);
    if (used.size() > kel::CARD_LENGTH) {
        setTokenInt("LENGTH", static_cast<int>(used.size()));
        setToken("START", kel::printable(used.substr(0, 20)).c_str());
        kel::report("kelPutFits: the card \"^START...\" has ^LENGTH characters, more than the 80 "
                    "of a header card; it is refused.",
                    status);
        return false;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        auto code = static_cast<unsigned char>(used[i]);
        if (code >= 0x20 && code <= 0x7E) continue;
        setToken("KEY", kel::printable(used.substr(0, 8)).c_str());
        setTokenInt("CODE", code);
        setTokenInt("COLUMN", static_cast<int>(i) + 1);
        kel::report("kelPutFits: the card of keyword \"^KEY\" has a character outside printable "
                    "ASCII (code ^CODE in column ^COLUMN); it is refused.",
                    status);
        return false;
    }
    card->fill(' ');
    std::copy(used.begin(), used.end(), card->begin());
    return true;
}

bool parseTemplate(const char *name, kel::KeywordTemplate *pattern, const char *routine,
                   int *status) {
    std::string_view text = kel::inputText(name);
    if (pattern->parse(text)) return true;
    setToken("ROUTINE", routine);
    setToken("TEMPLATE", kel::printable(text).c_str());
    kel::report("^ROUTINE: \"^TEMPLATE\" is no keyword template: '%' must be followed by 'd', "
                "or be \"%f\" alone.",
                status);
    return false;
}

// The first card matching `name`; null when there is none.
const kel::Card *firstCard(int fc, const char *name, const char *routine, int *status) {
    FitsChan *chan = kel::findAs<FitsChan>(fc, routine, status);
    kel::KeywordTemplate pattern;
    if (chan == nullptr || !parseTemplate(name, &pattern, routine, status)) return nullptr;
    return chan->firstMatch(pattern);
}

void reportWrongValue(const char *routine, const kel::Card &card, const kel::CardValue &found,
                      const char *meant, int *status) {
    setToken("ROUTINE", routine);
    setToken("KEY", std::string(kel::cardName(card).name).c_str());
    setToken("MEANT", meant);
    setToken("VALUE", found.text.c_str());
    switch (found.kind) {
    case kel::ValueKind::None:
        kel::report("^ROUTINE: the keyword ^KEY has no value, so not ^MEANT.", status);
        break;
    case kel::ValueKind::Malformed:
        kel::report("^ROUTINE: the string value of the keyword ^KEY lacks its closing quote.",
                    status);
        break;
    case kel::ValueKind::Text:
        kel::report("^ROUTINE: the keyword ^KEY has the text value '^VALUE', not ^MEANT.", status);
        break;
    case kel::ValueKind::Other:
        kel::report("^ROUTINE: the keyword ^KEY has the value ^VALUE, which is not ^MEANT.",
                    status);
        break;
    }
}

} // namespace

extern "C" {

int kelFitsChan(const void *source, const void *sink, const char *options, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelFitsChan", status, [&] {
        if (source != nullptr || sink != nullptr) {
            kel::report("kelFitsChan: cards cannot be read from a source function or written "
                        "to a sink function; give null pointers.",
                        status);
            return 0;
        }
        std::string_view given = kel::trimmed(kel::inputText(options));
        if (!given.empty()) {
            setToken("OPTIONS", kel::printable(given).c_str());
            kel::report("kelFitsChan: the options \"^OPTIONS\" are not supported; give a blank "
                        "string.",
                        status);
            return 0;
        }
        return kel::newIdentifier(std::make_shared<FitsChan>());
    });
}

void kelEmptyFits(int fc, int *status) {
    if (*status != 0) return;
    kel::guarded("kelEmptyFits", status, [&] {
        if (FitsChan *chan = kel::findAs<FitsChan>(fc, "kelEmptyFits", status)) chan->empty();
    });
}

void kelPutFits(int fc, const char *card, int overwrite, int *status) {
    if (*status != 0) return;
    kel::guarded("kelPutFits", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelPutFits", status);
        kel::Card made;
        if (chan != nullptr && makeCard(card, &made, status)) chan->put(made, overwrite != 0);
    });
}

void kelClear(int object, const char *attribute, int *status) {
    if (*status != 0) return;
    kel::guarded("kelClear", status, [&] {
        kel::Object *found = kel::findObject(object, "kelClear", status);
        if (found == nullptr) return;
        std::string_view name = kel::trimmed(kel::inputText(attribute));
        if (found->objectClass() == kel::ObjectClass::FitsChan &&
            kel::equalsIgnoringCase(name, "Card")) {
            static_cast<FitsChan &>(*found).rewind();
            return;
        }
        setToken("CLASS", kel::className(found->objectClass()));
        setToken("ATTRIBUTE", kel::printable(name).c_str());
        kel::report("kelClear: a ^CLASS has no attribute \"^ATTRIBUTE\" that can be cleared.",
                    status);
    });
}

int kelFindFits(int fc, const char *name, char card[81], int inc, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelFindFits", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelFindFits", status);
        kel::KeywordTemplate pattern;
        if (chan == nullptr || !parseTemplate(name, &pattern, "kelFindFits", status)) return 0;
        const kel::Card *found = chan->find(pattern, inc != 0);
        if (found == nullptr) return 0;
        kel::putText(kel::cardText(*found), card, kel::CARD_LENGTH + 1);
        return 1;
    });
}

void kelDelFits(int fc, int *status) {
    if (*status != 0) return;
    kel::guarded("kelDelFits", status, [&] {
        if (FitsChan *chan = kel::findAs<FitsChan>(fc, "kelDelFits", status)) chan->deleteCurrent();
    });
}

int kelGetFitsI(int fc, const char *name, int *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetFitsI", status, [&] {
        const kel::Card *card = firstCard(fc, name, "kelGetFitsI", status);
        if (card == nullptr) return 0;
        kel::CardValue found = kel::cardValue(*card);
        if (found.kind == kel::ValueKind::Other && kel::parseInteger(found.text, value)) return 1;
        reportWrongValue("kelGetFitsI", *card, found, "an integer", status);
        return 0;
    });
}

int kelGetFitsS(int fc, const char *name, char *value, int length, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetFitsS", status, [&] {
        const kel::Card *card = firstCard(fc, name, "kelGetFitsS", status);
        if (card == nullptr) return 0;
        kel::CardValue found = kel::cardValue(*card);
        if (found.kind == kel::ValueKind::Text) {
            kel::putText(found.text, value, length);
            return 1;
        }
        reportWrongValue("kelGetFitsS", *card, found, "a text", status);
        return 0;
    });
}

int kelGetCard(int fc, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetCard", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelGetCard", status);
        return chan != nullptr ? chan->currentIndex() : 0;
    });
}

void kelSetCard(int fc, int card, int *status) {
    if (*status != 0) return;
    kel::guarded("kelSetCard", status, [&] {
        if (FitsChan *chan = kel::findAs<FitsChan>(fc, "kelSetCard", status))
            chan->setCurrent(card);
    });
}

int kelNCard(int fc, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelNCard", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelNCard", status);
        return chan != nullptr ? chan->cardCount() : 0;
    });
}

} // extern "C"
