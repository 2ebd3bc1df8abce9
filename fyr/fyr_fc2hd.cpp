// fyr_fc2hd: writes the cards of a FitsChan at the end of the current header.
//
// Given:
//   fc      int      identifier of the FitsChan
//   clear   logical  delete every card of the header first
//   funit   int      unit of an open file; its current HDU is written
// Given and returned:
//   status  int      inherited status
//
// The cards are written in the FitsChan's order, before the header's END
// card; duplicates are all written. An END card in the FitsChan (END and 77
// blanks) is left out; a card that merely begins with END is written.
//
// Reports: a disk without room for the header to grow (disk_room.h). A
// card that CFITSIO fails to delete or write is passed over, its CFITSIO
// messages discarded. A failure of the object library ends the walk with
// its status and report.
//
// Notes:
// 1. Deletion runs from the last card to the first, so no card moves
//    before it is deleted.
// 2. When the card count for the deletion cannot be had, nothing is
//    deleted and the cards are written as without `clear`.
// 3. A unit without an open file is reported rather than passed over card
//    by card.
// 4. When the cards need more header blocks than the header has, the room
//    for them is reserved on the disk first; a disk without that room is
//    reported (see disk_room.h) and nothing is deleted or written.
#include "fyr_routines.h"

#include "boundary.h"
#include "disk_room.h"
#include "fitsio_units.h"
#include <fyrenv/kel.h>

#include <string_view>

namespace {

constexpr std::string_view END_CARD =
    "END                                                                             ";

// Discards a tolerated CFITSIO failure, so the next call starts afresh.
void passOver(int &fstat) {
    if (fstat != FYR__FITSOK) {
        fstat = FYR__FITSOK;
        fits_clear_errmsg();
    }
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

void writeCards(int fc, bool clear, int funit, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_FC2HD", status);
    if (file == nullptr) return;
    kelClear(fc, "Card", status);
    int written = kelNCard(fc, status);
    if (*status != 0) return;
    // Asked once: a failed inquiry leaves CFITSIO on another HDU, whose
    // cards must then not be deleted.
    HeaderSpace space;
    bool known = headerSpace(file, space);
    if (known) {
        long room = space.room + (clear ? space.cards : 0);
        LONGLONG growth = fyr::headerGrowth(written, room);
        if (!fyr::reserveRoomToGrow(file, growth, "FYR_FC2HD", status)) return;
        if (clear) deleteAllCards(file, space.cards);
    }
    int fstat = FYR__FITSOK;
    fyr::Card card;
    while (kelFindFits(fc, "%f", card.data(), 1, status)) {
        if (card.whole() == END_CARD) continue;
        fits_write_record(file, card.c_str(), &fstat);
        passOver(fstat);
    }
}

} // namespace

extern "C" void fyr_fc2hd_(const int *fc, const int *clear, const int *funit, int *status) {
    if (*status != 0) return;
    fyr::atBoundary("FYR_FC2HD", status, [&] { writeCards(*fc, *clear != 0, *funit, status); });
}
