// Internal to the Kel object library: the FitsChan, an ordered list of
// cards with a current card that may be past the last one ("end of
// channel").
//
// The cards lie end to end in one block with a gap in it (a gap buffer).
// The gap follows the place of the last insertion or deletion, so inserting
// or deleting at the current card costs the same on a channel of 100,000
// cards as on one of ten, a whole pass of finds and deletes moves each card
// at most once, and walking the cards reads memory in order.
//
// The block is raw storage: room that no card has been written to is never
// filled, so a channel that reserves room for a whole header at once (the
// header's card count is known before its first card) touches each page
// once, when its card is written there, and never copies a card over.
#ifndef FYR_SERVICES_KEL_FITSCHAN_H
#define FYR_SERVICES_KEL_FITSCHAN_H

#include "cards.h"
#include "objects.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kel {

class FitsChan : public Object {
  public:
    static constexpr ObjectClass kind = ObjectClass::FitsChan;

    FitsChan() : Object(kind) {}

    int cardCount() const { return static_cast<int>(count()); }
    // From 1; cardCount() + 1 at end of channel.
    int currentIndex() const { return static_cast<int>(current_) + 1; }

    // Removes every card; the room stays for the next cards.
    void empty();
    // Takes room for `total` cards in all at once; never gives room back.
    void reserve(std::size_t total);
    void rewind() { current_ = 0; }
    // Clamps `index` to 1 .. cardCount() + 1.
    void setCurrent(int index);

    // Overwrite: replaces the current card (appends at end of channel) and
    // moves on. Otherwise inserts before the current card, which stays.
    // Inline: it runs for every card read into a channel.
    void put(const Card &card, bool overwrite) {
        if (replaces(overwrite)) {
            cards_[place(current_)] = card;
            ++current_;
        } else {
            *slotBeforeCurrent() = card;
            commitSlot();
        }
    }
    // Whether a put with `overwrite` replaces the current card rather than
    // inserting a new one.
    bool replaces(bool overwrite) const { return overwrite && current_ < count(); }
    // The room where a put that does not replace places its card: the card
    // is built there by the caller, and counts only once commitSlot() is
    // called, so a card refused half-built leaves the channel unchanged.
    // Inline: they run for every card read into a channel.
    Card *slotBeforeCurrent() {
        if (current_ != gapBegin_) moveGapTo(current_);
        if (gapEnd_ == gapBegin_) widenGap();
        return &cards_[gapBegin_];
    }
    void commitSlot() {
        ++gapBegin_;
        ++current_;
    }
    // A block of cards, and the number of cards it has room for, handed
    // between a channel and work done outside the library's lock.
    struct Room {
        std::unique_ptr<Card[]> cards;
        std::size_t capacity = 0;
    };
    // Empties the channel; its block goes with the result when it has room
    // for `total` cards (the channel then has none), else stays.
    Room takeRoom(std::size_t total);
    // Makes the first `count` cards of `room` the channel's cards, the
    // first one current; the block the channel had is returned.
    Room adopt(Room room, std::size_t count);
    // Copies up to `count` cards from the current one on, each 80 columns,
    // to `out` and moves past them; the number copied.
    std::size_t copyOut(char *out, std::size_t count);
    void deleteCurrent();
    // From the current card on; see kelFindFits. Null when nothing matches.
    const Card *find(const KeywordTemplate &pattern, bool moveAfter);

    // The first match in the whole channel; the current card stays.
    const Card *firstMatch(const KeywordTemplate &pattern) const;
    // Its index (from 0), or cardCount() when nothing matches.
    std::size_t firstMatchIndex(const KeywordTemplate &pattern) const;
    // Joins to `text`, the string of card `index`, the long string that the
    // CONTINUE cards after it carry on: while `text` ends in '&' and the
    // next card continues it, the '&' gives way to that card's string. The
    // number of CONTINUE cards joined.
    std::size_t joinContinued(std::size_t index, std::string *text) const;

    // Card `index`, counted from 0, of cardCount().
    const Card &card(std::size_t index) const { return cards_[place(index)]; }
    // Removes the cards whose indices (from 0) `doomed` lists in ascending
    // order. The current card stays where it was, or moves to the next
    // card that is left.
    void remove(const std::vector<std::size_t> &doomed);
    // Deletes every card from the current one on that matches any of
    // `patterns`, in one pass, and leaves the channel at its end; the
    // number deleted. May throw std::bad_alloc before anything has changed.
    std::size_t purge(const KeywordTemplates &patterns);

  private:
    std::size_t count() const { return capacity_ - (gapEnd_ - gapBegin_); }
    std::size_t place(std::size_t index) const {
        return index < gapBegin_ ? index : index + (gapEnd_ - gapBegin_);
    }
    void moveGapTo(std::size_t index);
    void widenGap();
    // Moves the cards into a block of `capacity` cards, the gap widened.
    void reallocate(std::size_t capacity);

    std::unique_ptr<Card[]> cards_;
    std::size_t capacity_ = 0;
    std::size_t gapBegin_ = 0;
    std::size_t gapEnd_ = 0;
    std::size_t current_ = 0;
};

// Parses `name` as a keyword template into `pattern`; false after the
// report of one that is none, under `routine`.
bool parseKeywordTemplate(const char *name, KeywordTemplate *pattern, const char *routine,
                          int *status);

// Builds the card `text` (printable ASCII, at most 80 characters once its
// trailing blanks are dropped) in `card`, blank padded, as kelPutFits takes
// a card; false after a report naming `routine`, `card` then holding no
// card.
bool makeCard(const char *text, Card *card, const char *routine, int *status);

} // namespace kel

#endif
