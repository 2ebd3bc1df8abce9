// fyr_fc2hd: writes the cards of a FitsChan at the end of the current header.
//
// Given:
//   fc      int      identifier of the FitsChan
//   clear   logical  delete every card of the header first
//   funit   int      unit of an open file; its current HDU is written
// Given and returned:
//   status  int      inherited status
//                    (statuses as fyrFc2hd, fyr.h)
//
// The cards are written in the FitsChan's order, before the header's END
// card; duplicates are all written. An END card in the FitsChan (END and
// blanks) is left out; a card that merely begins with END (ENDTIME) is
// written.
//
// Reports:
//   "WARNING: ^N FITS header cards could not be written and were left
//     out." (name "FYR_FC2HD_WARN"), shown at once, for the cards that
//     CFITSIO refused to write and those whose keyword is END; the call
//     still succeeds.
//   A file open read-only (write_access.h) and a disk without room for
//   the header to grow (disk_room.h), before anything is deleted or
//   written.
//   A failure of the object library ends the walk with its status and
//   report.
//
// Notes:
// 1. Deletion runs from the last card to the first, so no card moves
//    before it is deleted.
// 2. When the card count for the deletion cannot be had, nothing is
//    deleted and the cards are written as without `clear`. A card that
//    cannot be deleted is passed over in silence.
// 3. A unit without an open file is reported rather than passed over card
//    by card.
// 4. When the cards need more header blocks than the header has, the room
//    for them is reserved on the disk first; a disk without that room is
//    reported (see disk_room.h) and nothing is deleted or written.
// 5. A refused card is passed over, its CFITSIO messages discarded, so
//    that one bad card does not stop the others; the count of them is
//    what tells the caller that the header lacks them.
// 6. A card whose keyword is END (in any case: CFITSIO writes keywords in
//    upper case) and that holds anything else would end the header for
//    every CFITSIO reader, hiding the cards behind it: it is never written
//    and counts as left out.
// 7. The warning is made and shown inside a mark, apart from reports the
//    caller has pending, which stay pending.
// 8. The cards are taken from the FitsChan a run at a time (kelGetCards),
//    which leaves its current card where the walk card by card with "%f"
//    leaves it: at its end.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

enum class EndKeyword { No, EndCard, Other };

// Whether the card's keyword (columns 1-8) is END, and if so whether it is
// a whole END card (nothing but blanks behind the keyword).
EndKeyword endKeyword(std::string_view card) {
    // Runs for every card written: plain comparisons, no locale.
    auto is = [&](std::size_t column, char upper) {
        return card[column] == upper || card[column] == upper - 'A' + 'a';
    };
    if (!is(0, 'E') || !is(1, 'N') || !is(2, 'D')) return EndKeyword::No;
    std::size_t rest = card.find_first_not_of(' ', 3);
    if (rest == std::string_view::npos) return EndKeyword::EndCard;
    return rest < 8 ? EndKeyword::No : EndKeyword::Other;
}

// Discards a tolerated CFITSIO failure, so the next call starts afresh;
// true when there was one.
bool passOver(int &fstat) {
    if (fstat == FYR__FITSOK) return false;
    fstat = FYR__FITSOK;
    fits_clear_errmsg();
    return true;
}

// The header's cards and the room for more before its END needs a new
// block; false, with CFITSIO's failure passed over, when it cannot tell.
struct HeaderSpace {
    int cards = 0;
    int room = 0;
};

bool headerSpace(fitsfile *file, HeaderSpace &space) {
    int fstat = FYR__FITSOK;
    fits_get_hdrspace(file, &space.cards, &space.room, &fstat);
    if (fstat == FYR__FITSOK) return true;
    passOver(fstat);
    return false;
}

void deleteAllCards(fitsfile *file, int cards) {
    int fstat = FYR__FITSOK;
    for (int ihead = cards; ihead >= 1; --ihead) {
        fits_delete_record(file, ihead, &fstat);
        passOver(fstat);
    }
}

// Cards taken from the FitsChan at a time: 80 kB, one lock.
constexpr int CARDS_PER_RUN = 1024;
constexpr std::size_t CARD_COLUMNS = FYR__HEDLEN;

// Writes `count` cards of 80 columns each (CFITSIO takes no more of each);
// returns how many were left out.
int writeRun(fitsfile *file, const char *cards, int count) {
    int fstat = FYR__FITSOK;
    int nbad = 0;
    for (int i = 0; i < count; ++i) {
        const char *card = cards + static_cast<std::size_t>(i) * CARD_COLUMNS;
        EndKeyword end = endKeyword(std::string_view(card, CARD_COLUMNS));
        if (end == EndKeyword::EndCard) continue;
        if (end == EndKeyword::Other) {
            ++nbad;
            continue;
        }
        fits_write_record(file, card, &fstat);
        if (passOver(fstat)) ++nbad;
    }
    return nbad;
}

void warnLeftOut(int nbad, int *status) {
    env::ErrorMark mark;
    *status = FYR__ERROR;
    setTokenInt("N", nbad);
    reportError("FYR_FC2HD_WARN",
                "WARNING: ^N FITS header cards could not be written and were left out.", status);
    flushErrors(status);
}

void writeCards(int fc, bool clear, int funit, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_FC2HD", status);
    if (file == nullptr || !fyr::openForWriting(file, "FYR_FC2HD", status)) return;
    kelClear(fc, "Card", status);
    int written = kelNCard(fc, status);
    if (*status != 0) return;
    // Asked once: a failed inquiry leaves CFITSIO on another HDU, whose
    // cards must then not be deleted.
    HeaderSpace space;
    bool known = headerSpace(file, space);
    if (known) {
        long removed = clear ? space.cards : 0;
        int fstat = FYR__FITSOK;
        if (!fyr::reserveHeaderRoom(file, written, removed, "FYR_FC2HD", fstat, status)) return;
        if (clear) deleteAllCards(file, space.cards);
    }
    int nbad = 0;
    // Room for one run, or for all the cards when they are fewer: a header
    // of a few cards (a small table's) is not made to clear 80 kB.
    std::vector<char> cards(static_cast<std::size_t>(std::clamp(written, 1, CARDS_PER_RUN)) *
                            CARD_COLUMNS);
    for (int got; (got = kelGetCards(fc, cards.data(), CARDS_PER_RUN, status)) > 0;)
        nbad += writeRun(file, cards.data(), got);
    if (*status == 0 && nbad != 0) warnLeftOut(nbad, status);
}

} // namespace

extern "C" void fyr_fc2hd_(const int *fc, const int *clear, const int *funit, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_FC2HD", status, [&] {
        const env::ObjectHold hold(*fc);
        writeCards(*fc, *clear != 0, *funit, status);
    });
}
