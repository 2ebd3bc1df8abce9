// How many header cards a writer adds, found by letting it write them into
// a scratch header first.
//
// A routine whose cards are made by CFITSIO's own writers (HISTORY text
// continued on further cards, long strings on CONTINUE cards) cannot say
// beforehand how many there will be, yet the disk room for the grown
// header must be reserved before the first of them is written
// (disk_room.h). Writing them once into memory gives the count exactly.
#ifndef FYR_CARD_COUNT_H
#define FYR_CARD_COUNT_H

#include <functional>

namespace fyr {

// Runs `write` on the unit of a scratch file in memory whose current HDU
// is an empty primary header, and returns the number of cards it added
// there. Its status and reports are discarded (the real write that
// follows makes them again); reports pending before are untouched. When no
// scratch file can be had, 0.
long cardsWrittenBy(const std::function<void(int unit, int *status)> &write);

} // namespace fyr

#endif
