// Internal to the Kel object library: the FitsChan, an ordered list of
// cards with a current card that may be past the last one ("end of
// channel").
//
// The cards lie end to end in one block with a gap in it (a gap buffer).
// The gap follows the place of the last insertion or deletion, so inserting
// or deleting at the current card costs the same on a channel of 100,000
// cards as on one of ten, a whole pass of finds and deletes moves each card
// at most once, and walking the cards reads memory in order.
#ifndef FYR_SERVICES_KEL_FITSCHAN_H
#define FYR_SERVICES_KEL_FITSCHAN_H

#include "cards.h"
#include "objects.h"

#include <cstddef>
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

    void empty();
    void rewind() { current_ = 0; }
    // Clamps `index` to 1 .. cardCount() + 1.
    void setCurrent(int index);

    // Overwrite: replaces the current card (appends at end of channel) and
    // moves on. Otherwise inserts before the current card, which stays.
    // Inline: it runs for every card read into a channel.
    void put(const Card &card, bool overwrite) {
        if (overwrite && current_ < count()) {
            cards_[place(current_)] = card;
        } else {
            if (current_ != gapBegin_) moveGapTo(current_);
            if (gapEnd_ == gapBegin_) widenGap();
            cards_[gapBegin_++] = card;
        }
        ++current_;
    }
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

  private:
    std::size_t count() const { return cards_.size() - (gapEnd_ - gapBegin_); }
    std::size_t place(std::size_t index) const {
        return index < gapBegin_ ? index : index + (gapEnd_ - gapBegin_);
    }
    void moveGapTo(std::size_t index);
    void widenGap();

    std::vector<Card> cards_;
    std::size_t gapBegin_ = 0;
    std::size_t gapEnd_ = 0;
    std::size_t current_ = 0;
};

} // namespace kel

#endif
