// Counting a writer's cards in a scratch header; see card_count.h.
#include "card_count.h"

#include "fitsio_units.h"
#include "scoped.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

namespace fyr {

namespace {

// Gives the number of keywords in the current header, not counting END; cards starts at 0, so that
// is the count if CFITSIO fails before setting it.
int cardsIn(int unit) {
    int cards = 0;
    int room = 0;
    int fstat = FYR__FITSOK;
    fits_get_hdrspace(unitFile(unit), &cards, &room, &fstat);
    return cards;
}

} // namespace

long cardsWrittenBy(const std::function<void(int unit, int *status)> &write) {
    env::ErrorMark mark;
    // CFITSIO's messages of the scratch writes go with them.
    fits_write_errmark();
    int status = 0;
    int unit = FYR__NOLUN;
    getUnit(&unit, &status);
    long added = 0;
    if (status == 0) {
        int fstat = FYR__FITSOK;
        createUnderUnit(unit, "mem://", &fstat);
        long naxes[1] = {0};
        if (fstat == FYR__FITSOK)
            fits_write_grphdr(unitFile(unit), TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
        if (fstat == FYR__FITSOK) {
            // The primary header just written already holds cards of its own, so only the
            // difference is the writer's: with 4 before and 7 after, added is 3.
            int before = cardsIn(unit);
            write(unit, &status);
            added = cardsIn(unit) - before;
        }
        closeUnit(unit, &fstat);
        // The writer may have left a bad status; it is dropped here so that the unit is released
        // under a good one, whatever the writer did.
        status = 0;
        releaseUnit(unit, &status);
    }
    annulErrors(&status);
    fits_clear_errmark();
    return added;
}

} // namespace fyr
