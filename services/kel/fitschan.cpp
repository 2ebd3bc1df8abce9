// FitsChan: a channel of header cards and its current card.
//
// Given and returned as kel.h states. Notes:
// 1. kelPutFits takes any card of printable ASCII (0x20-0x7E) of up to 80
//    characters after its trailing blanks are dropped, and keeps it byte for
//    byte blank padded to 80 columns: lower-case keywords, HIERARCH,
//    CONTINUE, commentary and duplicate cards alike. Anything else is
//    refused with a report and the channel is unchanged.
// 2. Names given to kelFindFits and kelPurgeFits are keyword templates
//    (cards.h), compared with card names without regard to case. The typed
//    values of cards are read and set in fitschan_values.cpp.
// 3. kelSetCard clamps its index: below 1 gives the first card, beyond the
//    last gives end of channel.
// 4. kelClear knows the FitsChan attribute "Card" (any case) only.
#include "fitschan.h"
#include "huge_pages.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kel {

void FitsChan::empty() {
    gapBegin_ = current_ = 0;
    gapEnd_ = capacity_;
}

void FitsChan::reserve(std::size_t total) {
    if (total > capacity_) reallocate(total);
}

void FitsChan::setCurrent(int index) {
    int last = cardCount() + 1;
    current_ = static_cast<std::size_t>(std::clamp(index, 1, last) - 1);
}

// Moves the gap so that it begins before card `index`.
void FitsChan::moveGapTo(std::size_t index) {
    Card *cards = cards_.get();
    if (index < gapBegin_) {
        std::size_t moved = gapBegin_ - index;
        std::copy_backward(cards + index, cards + gapBegin_, cards + gapEnd_);
        gapBegin_ -= moved;
        gapEnd_ -= moved;
    } else if (index > gapBegin_) {
        std::size_t moved = index - gapBegin_;
        std::copy(cards + gapEnd_, cards + gapEnd_ + moved, cards + gapBegin_);
        gapBegin_ += moved;
        gapEnd_ += moved;
    }
}

// Makes the gap at least one card wide, doubling the room when it is
// full, so that appending stays amortised constant time.
void FitsChan::widenGap() {
    if (gapEnd_ > gapBegin_) return;
    reallocate(capacity_ + std::max<std::size_t>(16, capacity_));
}

// The new block is left unfilled (make_unique_for_overwrite): only cards
// are ever copied into it.
void FitsChan::reallocate(std::size_t capacity) {
    std::size_t after = capacity_ - gapEnd_;
    auto cards = std::make_unique_for_overwrite<Card[]>(capacity);
    adviseHugePages(cards.get(), capacity * sizeof(Card));
    std::copy(cards_.get(), cards_.get() + gapBegin_, cards.get());
    std::copy(cards_.get() + gapEnd_, cards_.get() + capacity_, cards.get() + capacity - after);
    cards_ = std::move(cards);
    capacity_ = capacity;
    gapEnd_ = capacity - after;
}

FitsChan::Room FitsChan::takeRoom(std::size_t total) {
    empty();
    if (capacity_ == 0 || capacity_ < total) return {};
    Room room{std::move(cards_), capacity_};
    capacity_ = gapBegin_ = gapEnd_ = current_ = 0;
    return room;
}

FitsChan::Room FitsChan::adopt(Room room, std::size_t count) {
    Room old{std::move(cards_), capacity_};
    cards_ = std::move(room.cards);
    capacity_ = room.capacity;
    gapBegin_ = count;
    gapEnd_ = capacity_;
    current_ = 0;
    return old;
}

std::size_t FitsChan::copyOut(char *out, std::size_t most) {
    std::size_t copied = std::min(most, count() - current_);
    for (std::size_t i = 0; i < copied; ++i)
        std::memcpy(out + i * CARD_LENGTH, card(current_ + i).data(), CARD_LENGTH);
    current_ += copied;
    return copied;
}

void FitsChan::deleteCurrent() {
    if (current_ >= count()) return;
    moveGapTo(current_);
    ++gapEnd_;
}

const Card *FitsChan::find(const KeywordTemplate &pattern, bool moveAfter) {
    for (std::size_t n = count(); current_ < n; ++current_) {
        const Card &found = card(current_);
        if (!pattern.matches(found)) continue;
        if (moveAfter) ++current_;
        return &found;
    }
    return nullptr;
}

const Card *FitsChan::firstMatch(const KeywordTemplate &pattern) const {
    std::size_t index = firstMatchIndex(pattern);
    return index < count() ? &card(index) : nullptr;
}

std::size_t FitsChan::joinContinued(std::size_t index, std::string *text) const {
    std::size_t joined = 0;
    for (std::size_t next = index + 1, n = count(); next < n && text->ends_with('&'); ++next) {
        CardValue part = continuedValue(card(next));
        if (part.kind != ValueKind::Text) break;
        text->pop_back();
        *text += part.text;
        ++joined;
    }
    return joined;
}

std::size_t FitsChan::firstMatchIndex(const KeywordTemplate &pattern) const {
    std::size_t index = 0;
    for (std::size_t n = count(); index < n; ++index)
        if (pattern.matches(card(index))) break;
    return index;
}

// One pass that leaves the gap at the current card: the cards before it
// close up towards the front, those from it on towards the back, a run of
// kept cards at a time, and a run already where it belongs stays. Neither
// side writes where the other still has to read.
void FitsChan::remove(const std::vector<std::size_t> &doomed) {
    std::size_t n = count();
    auto firstAtOrAfterCurrent = std::lower_bound(doomed.begin(), doomed.end(), current_);
    Card *block = cards_.get();

    // Cards [begin, end) to the front, after those already there; a run is
    // cut where the gap lies between its cards.
    std::size_t front = 0;
    auto toFront = [&](std::size_t begin, std::size_t end) {
        while (begin < end) {
            std::size_t stop = begin < gapBegin_ ? std::min(end, gapBegin_) : end;
            const Card *source = block + place(begin);
            if (source != block + front) std::copy(source, source + (stop - begin), block + front);
            front += stop - begin;
            begin = stop;
        }
    };
    std::size_t from = 0;
    for (auto next = doomed.begin(); next != firstAtOrAfterCurrent; ++next) {
        toFront(from, *next);
        from = *next + 1;
    }
    toFront(from, current_);

    // Cards [begin, end) to the back, before those already there.
    std::size_t back = capacity_;
    auto toBack = [&](std::size_t begin, std::size_t end) {
        while (begin < end) {
            std::size_t start = end > gapBegin_ ? std::max(begin, gapBegin_) : begin;
            const Card *source = block + place(start);
            std::size_t length = end - start;
            if (source != block + back - length)
                std::copy_backward(source, source + length, block + back);
            back -= length;
            end = start;
        }
    };
    std::size_t to = n;
    for (auto last = doomed.end(); last != firstAtOrAfterCurrent;) {
        --last;
        toBack(*last + 1, to);
        to = *last;
    }
    toBack(current_, to);

    gapBegin_ = front;
    gapEnd_ = back;
    current_ = front;
}

// remove() is made to close up around the gap where it stands, so that
// only the kept cards between it and the cards deleted move (kelRead
// leaves it before the card made current, often the first).
std::size_t FitsChan::purge(const KeywordTemplates &patterns) {
    std::vector<std::size_t> doomed;
    for (std::size_t index = current_, n = count(); index < n; ++index)
        if (patterns.matches(card(index))) doomed.push_back(index);
    if (!doomed.empty()) {
        current_ = gapBegin_;
        remove(doomed);
    }
    current_ = count();
    return doomed.size();
}

bool parseKeywordTemplate(const char *name, KeywordTemplate *pattern, const char *routine,
                          int *status) {
    std::string_view text = inputText(name);
    if (pattern->parse(text)) return true;
    setToken("ROUTINE", routine);
    setToken("TEMPLATE", printable(text).c_str());
    report("^ROUTINE: \"^TEMPLATE\" is no keyword template: '%' must be followed by 'd', "
           "or be \"%f\" alone.",
           status);
    return false;
}

} // namespace kel

namespace {

using kel::FitsChan;

// Whether every column is printable ASCII (0x20-0x7E). It runs on every
// card put into a channel, and on every card of a header read whole, so the
// 80 columns are tested sixteen at a time, without a branch: as signed
// bytes, those of 0x80 and above are negative, so below 0x20 with the
// control characters, and 0x7F is the one above 0x7E.
bool allPrintable(const kel::Card &card) {
    using Bytes = signed char __attribute__((vector_size(16)));
    static_assert(sizeof(kel::Card) % sizeof(Bytes) == 0, "a card is whole vectors");
    Bytes outside{};
    for (std::size_t at = 0; at < card.size(); at += sizeof(Bytes)) {
        Bytes bytes;
        std::memcpy(&bytes, card.data() + at, sizeof bytes);
        outside |= (bytes < 0x20) | (bytes > 0x7E);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &outside, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

void reportUnprintable(std::string_view used, const char *routine, int *status) {
    std::size_t column = 0;
    while (static_cast<unsigned char>(used[column] - 0x20) <= 0x5E)
        ++column;
    setToken("KEY", kel::printable(used.substr(0, 8)).c_str());
    setTokenInt("CODE", static_cast<unsigned char>(used[column]));
    setTokenInt("COLUMN", static_cast<int>(column) + 1);
    setToken("ROUTINE", routine);
    kel::report("^ROUTINE: the card of keyword \"^KEY\" has a character outside printable "
                "ASCII (code ^CODE in column ^COLUMN); it is refused.",
                status);
}

// A card of more than 80 characters, kept when it has no more than 80
// once its trailing blanks are dropped.
bool makeLongCard(const char *text, kel::Card *card, const char *routine, int *status) {
    std::string_view used = kel::inputText(text);
    if (used.size() > kel::CARD_LENGTH) {
        setTokenInt("LENGTH", static_cast<int>(used.size()));
        setToken("START", kel::printable(used.substr(0, 20)).c_str());
        setToken("ROUTINE", routine);
        kel::report("^ROUTINE: the card \"^START...\" has ^LENGTH characters, more than the 80 "
                    "of a header card; it is refused.",
                    status);
        return false;
    }
    // Blank padding is printable, so the padded card is what is checked.
    std::fill(std::copy(used.begin(), used.end(), card->begin()), card->end(), ' ');
    if (allPrintable(*card)) return true;
    reportUnprintable(used, routine, status);
    return false;
}

} // namespace

// Builds the card `text` in `card`, where the channel keeps it, or returns
// false after a report; `card` then holds no card. This runs for every card
// put into a channel: the text is copied once, straight into place, and the
// check is one sweep over the fixed 80 columns of the padded card (a loop
// over single characters that also looks for the end costs more than
// reading the card from a file).
bool kel::makeCard(const char *text, Card *card, const char *routine, int *status) {
    if (text == nullptr) {
        setToken("ROUTINE", routine);
        kel::report("^ROUTINE: no card was given (a null pointer).", status);
        return false;
    }
    std::size_t length = strnlen(text, kel::CARD_LENGTH + 1);
    if (length > kel::CARD_LENGTH) return makeLongCard(text, card, routine, status);
    if (length == kel::CARD_LENGTH) {
        std::memcpy(card->data(), text, kel::CARD_LENGTH);
        if (allPrintable(*card)) return true;
        reportUnprintable(std::string_view(text, length), routine, status);
        return false;
    }
    // Blanks of a fixed length first (a few vector stores; a fill of the
    // remaining length becomes a string instruction with a high start-up
    // cost), then the text over them.
    static constexpr kel::Card BLANK_CARD = [] {
        kel::Card blanks{};
        blanks.fill(' ');
        return blanks;
    }();
    *card = BLANK_CARD;
    std::memcpy(card->data(), text, length);
    // Blank padding is printable, so the padded card is what is checked.
    if (allPrintable(*card)) return true;
    reportUnprintable(std::string_view(text, length), routine, status);
    return false;
}

namespace {

// Cards a load checks in one run, while the source's writing has left
// them in the cache: 80 kB.
constexpr std::size_t LOAD_RUN = 1024;
static_assert(sizeof(kel::Card) == kel::CARD_LENGTH, "cards lie end to end");

// Checks cards `first` to `first + count - 1` of `cards`, as the source
// wrote them, and moves those a put would take down to follow the `kept`
// before them; the number kept then.
std::size_t keepPrintable(kel::Card *cards, std::size_t first, std::size_t count,
                          std::size_t kept) {
    for (std::size_t i = first; i < first + count; ++i) {
        if (!allPrintable(cards[i])) continue;
        if (i != kept) cards[kept] = cards[i];
        ++kept;
    }
    return kept;
}

// Fills `room` with `total` cards from `source`, a run at a time, keeping
// those a put would take; false when the source failed.
bool fillRoom(FitsChan::Room &room, std::size_t total, KelCardSource source, void *context,
              std::size_t &kept) {
    kept = 0;
    for (std::size_t first = 0; first < total; first += LOAD_RUN) {
        std::size_t count = std::min(LOAD_RUN, total - first);
        if (source(room.cards[first].data(), static_cast<int>(count), context) != 0) {
            kept = 0;
            return false;
        }
        kept = keepPrintable(room.cards.get(), first, count, kept);
    }
    return true;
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

void kelReserveFits(int fc, int ncards, int *status) {
    if (*status != 0) return;
    kel::guarded("kelReserveFits", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelReserveFits", status);
        if (chan != nullptr && ncards > 0) chan->reserve(static_cast<std::size_t>(ncards));
    });
}

void kelPutFits(int fc, const char *card, int overwrite, int *status) {
    if (*status != 0) return;
    kel::guarded("kelPutFits", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelPutFits", status);
        if (chan == nullptr) return;
        if (chan->replaces(overwrite != 0)) {
            // Built apart, so that a refused card leaves the one it would
            // replace as it was.
            kel::Card made;
            if (kel::makeCard(card, &made, "kelPutFits", status)) chan->put(made, true);
        } else if (kel::makeCard(card, chan->slotBeforeCurrent(), "kelPutFits", status)) {
            chan->commitSlot();
        }
    });
}

// The lock is held only to take the channel's room and to give it the
// filled room back (objects.h): the cards are written and checked outside
// it, and the block the channel had is freed after it. A load that ends
// after another thread's annul is lost with the channel.
int kelLoadFits(int fc, int ncards, KelCardSource source, void *context, int *refused,
                int *status) {
    *refused = 0;
    if (*status != 0) return 0;
    return kel::inSteps("kelLoadFits", status, [&]() -> int {
        auto total = static_cast<std::size_t>(std::max(ncards, 0));
        std::shared_ptr<FitsChan> chan;
        FitsChan::Room room = kel::underLock([&] {
            chan = kel::sharedAs<FitsChan>(fc, "kelLoadFits", status);
            return chan != nullptr ? chan->takeRoom(total) : FitsChan::Room{};
        });
        if (chan == nullptr) return 0;
        if (room.capacity < total) {
            room = {std::make_unique_for_overwrite<kel::Card[]>(total), total};
            kel::adviseHugePages(room.cards.get(), total * sizeof(kel::Card));
        }
        std::size_t kept = 0;
        bool given = fillRoom(room, total, source, context, kept);
        FitsChan::Room old =
            kel::underLock(chan, [&] { return chan->adopt(std::move(room), kept); });
        if (!given) return 0;
        *refused = static_cast<int>(total - kept);
        return 1;
    });
}

// Copied under the lock: a channel's block changes in place (puts and
// deletes), so unlike a column's storage it cannot be read outside it. A
// caller takes runs of a thousand cards or so, each a short hold.
int kelGetCards(int fc, char *cards, int count, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelGetCards", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelGetCards", status);
        if (chan == nullptr || count <= 0) return 0;
        return static_cast<int>(chan->copyOut(cards, static_cast<std::size_t>(count)));
    });
}

void kelClear(int object, const char *attribute, int *status) {
    if (*status != 0) return;
    kel::guarded("kelClear", status, [&] {
        kel::Object *found = kel::findObject(object, "kelClear", status);
        if (found == nullptr) return;
        std::string_view name = kel::trimmed(kel::inputText(attribute));
        if (found->objectClass() == kel::ObjectClass::FitsChan &&
            env::equalIgnoringCase(name, "Card")) {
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
        if (chan == nullptr) return 0;
        // "%f" walks a channel card by card, one call per card: it is
        // parsed once, not on every call.
        static const kel::KeywordTemplate anyCard = [] {
            kel::KeywordTemplate made;
            made.parse("%f");
            return made;
        }();
        kel::KeywordTemplate pattern;
        if (name != nullptr && std::strcmp(name, "%f") == 0) {
            pattern = anyCard;
        } else if (!kel::parseKeywordTemplate(name, &pattern, "kelFindFits", status)) {
            return 0;
        }
        const kel::Card *found = chan->find(pattern, inc != 0);
        if (found == nullptr) return 0;
        // What putText would make of a whole card, in fixed lengths.
        std::memcpy(card, found->data(), kel::CARD_LENGTH);
        card[kel::CARD_LENGTH] = '\0';
        return 1;
    });
}

void kelDelFits(int fc, int *status) {
    if (*status != 0) return;
    kel::guarded("kelDelFits", status, [&] {
        if (FitsChan *chan = kel::findAs<FitsChan>(fc, "kelDelFits", status)) chan->deleteCurrent();
    });
}

int kelPurgeFits(int fc, const char *const names[], int count, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelPurgeFits", status, [&] {
        FitsChan *chan = kel::findAs<FitsChan>(fc, "kelPurgeFits", status);
        if (chan == nullptr) return 0;
        kel::KeywordTemplates patterns;
        for (int i = 0; i < count; ++i) {
            kel::KeywordTemplate pattern;
            if (!kel::parseKeywordTemplate(names[i], &pattern, "kelPurgeFits", status)) return 0;
            patterns.add(pattern);
        }
        return static_cast<int>(chan->purge(patterns));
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
