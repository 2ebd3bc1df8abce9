// Internal to the Kel object library: the FitsChan, an ordered list of
// cards with a current card that may be past the last one ("end of
// channel").
//
// The cards are a linked list, so inserting or deleting at the current
// card costs the same on a channel of 100,000 cards as on one of ten, and
// a whole pass of finds and deletes is linear. The index of the current
// card is kept alongside its position, so kelGetCard costs nothing.
#ifndef FYR_SERVICES_KEL_FITSCHAN_H
#define FYR_SERVICES_KEL_FITSCHAN_H

#include "cards.h"
#include "objects.h"

#include <list>
#include <vector>

namespace kel {

class FitsChan : public Object {
  public:
    static constexpr ObjectClass kind = ObjectClass::FitsChan;
    using Position = std::list<Card>::iterator;

    FitsChan() : Object(kind) {}

    int cardCount() const { return static_cast<int>(cards_.size()); }
    // From 1; cardCount() + 1 at end of channel.
    int currentIndex() const { return index_; }
    bool atEnd() const { return current_ == cards_.end(); }

    void empty();
    void rewind();
    // Clamps `index` to 1 .. cardCount() + 1.
    void setCurrent(int index);

    // Overwrite: replaces the current card (appends at end of channel) and
    // moves on. Otherwise inserts before the current card, which stays.
    void put(const Card &card, bool overwrite);
    void deleteCurrent();
    // From the current card on; see kelFindFits. Null when nothing matches.
    const Card *find(const KeywordTemplate &pattern, bool moveAfter);

    // The first match in the whole channel; the current card stays.
    const Card *firstMatch(const KeywordTemplate &pattern) const;

    Position begin() { return cards_.begin(); }
    Position end() { return cards_.end(); }
    // Removes the cards at `doomed`, given in channel order. The current
    // card stays where it was, or moves to the next card that is left.
    void remove(const std::vector<Position> &doomed);

  private:
    std::list<Card> cards_;
    Position current_ = cards_.end();
    int index_ = 1;
};

} // namespace kel

#endif
