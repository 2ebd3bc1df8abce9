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
// 9. Each run is written with one call (cfitsio_private.h) that adds the
//    header's blocks at once and copies the cards into CFITSIO's buffers a
//    block at a time, rather than one fits_write_record a card, with the
//    outcome of those calls: each card is first made what that call makes
//    of it -- its keyword upper-cased by fits_uppercase up to its '=' (the
//    first eight columns when it has none, or for COMMENT, HISTORY,
//    CONTINUE and blank keywords in any case) and then checked by
//    fits_test_keyword, which refuses it as that call would -- and the
//    header grows by the same blocks. Should the write fail, the run is
//    written card by card with fits_write_record.
#include "fyr_routines.h"

#include "boundary.h"
#include "cfitsio_private.h"
#include "internal/cfitsio_messages.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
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
constexpr std::size_t KEYWORD_COLUMNS = 8;

// Whether the card is a commentary or continuation card by its first eight
// columns in any case: fits_write_record then takes those eight as its
// keyword, whatever follows.
bool eightColumnKeyword(const char *card) {
    for (const char *word : {"COMMENT ", "HISTORY ", "        ", "CONTINUE"})
        if (strncasecmp(card, word, KEYWORD_COLUMNS) == 0) return true;
    return false;
}

// The columns fits_write_record upper-cases: up to the first '=', or the
// first eight when there is none or the card is a commentary one.
std::size_t keywordColumns(const char *card) {
    const void *equals = std::memchr(card, '=', CARD_COLUMNS);
    std::size_t columns = equals != nullptr
                              ? static_cast<std::size_t>(static_cast<const char *>(equals) - card)
                              : KEYWORD_COLUMNS;
    if (columns != KEYWORD_COLUMNS &&
        (card[0] == ' ' || (card[0] | 0x20) == 'c' || (card[0] | 0x20) == 'h') &&
        eightColumnKeyword(card))
        return KEYWORD_COLUMNS;
    return columns;
}

// `text` [0, end) as a C string for one call of CFITSIO's, the column at
// `end` put back afterwards.
template <class Call> void asCString(char *text, std::size_t end, Call &&call) {
    char kept = text[end];
    text[end] = '\0';
    call(text);
    text[end] = kept;
}

// Turns the card, in place, into what fits_write_record writes of it, with
// CFITSIO's own upper-casing and keyword check; false, its CFITSIO messages
// discarded, when that check refuses it. A FitsChan's cards are printable
// ASCII (kelPutFits), so no column needs the blank that fits_write_record
// puts for any other byte.
bool asWrittenByRecord(char *card) {
    asCString(card, keywordColumns(card), [](char *text) { fits_uppercase(text); });
    int fstat = FYR__FITSOK;
    asCString(card, KEYWORD_COLUMNS, [&](char *text) { fits_test_keyword(text, &fstat); });
    return !passOver(fstat);
}

// Writes the `count` cards CFITSIO accepted, as one write; when that fails
// they are written again one by one, each card's failure counted as
// writing card by card counts it. Returns how many were left out.
int writeAccepted(fitsfile *file, const char *cards, int count) {
    int fstat = FYR__FITSOK;
    fyr::cfitsio::writeHeaderCards(file, cards, count, &fstat);
    if (!passOver(fstat)) return 0;
    int nbad = 0;
    for (int i = 0; i < count; ++i) {
        fits_write_record(file, cards + static_cast<std::size_t>(i) * CARD_COLUMNS, &fstat);
        if (passOver(fstat)) ++nbad;
    }
    return nbad;
}

// Writes `count` cards of 80 columns each (note 9), prepared in place;
// returns how many were left out.
int writeRun(fitsfile *file, char *cards, int count) {
    int nbad = 0;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        char *card = cards + static_cast<std::size_t>(i) * CARD_COLUMNS;
        EndKeyword end = endKeyword(std::string_view(card, CARD_COLUMNS));
        if (end == EndKeyword::EndCard) continue;
        if (end == EndKeyword::Other || !asWrittenByRecord(card)) {
            ++nbad;
            continue;
        }
        char *into = cards + static_cast<std::size_t>(accepted++) * CARD_COLUMNS;
        if (into != card) std::memcpy(into, card, CARD_COLUMNS);
    }
    return nbad + writeAccepted(file, cards, accepted);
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
