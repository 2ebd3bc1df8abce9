// fyr_fc2hd as first written -- one fits_write_record for each card -- kept
// as the reference that the routine is compared with. Everything around the
// writing (the unit, a file open read-only, the room on the disk, the
// deletion with `clear`, the warning) is the routine's own code, compiled
// into the test from the same units.
#ifndef FYR_TESTS_FYR_FC2HD_REFERENCE_H
#define FYR_TESTS_FYR_FC2HD_REFERENCE_H

#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <fitsio.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace fc2hdref {

enum class EndKeyword { No, EndCard, Other };

inline EndKeyword endKeyword(std::string_view card) {
    auto is = [&](std::size_t column, char upper) {
        return card[column] == upper || card[column] == upper - 'A' + 'a';
    };
    if (!is(0, 'E') || !is(1, 'N') || !is(2, 'D')) return EndKeyword::No;
    std::size_t rest = card.find_first_not_of(' ', 3);
    if (rest == std::string_view::npos) return EndKeyword::EndCard;
    return rest < 8 ? EndKeyword::No : EndKeyword::Other;
}

inline bool passOver(int &fstat) {
    if (fstat == FYR__FITSOK) return false;
    fstat = FYR__FITSOK;
    fits_clear_errmsg();
    return true;
}

inline int writeRun(fitsfile *file, const char *cards, int count) {
    int fstat = FYR__FITSOK;
    int nbad = 0;
    for (int i = 0; i < count; ++i) {
        const char *card = cards + static_cast<std::size_t>(i) * FYR__HEDLEN;
        EndKeyword end = endKeyword(std::string_view(card, FYR__HEDLEN));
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

// fyr_fc2hd_ with its cards written by fits_write_record, one call each.
inline void referenceFc2hd(int fc, int clear, int funit, int *status) {
    if (*status != 0) return;
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_FC2HD", status);
    if (file == nullptr || !fyr::openForWriting(file, "FYR_FC2HD", status)) return;
    kelClear(fc, "Card", status);
    int written = kelNCard(fc, status);
    if (*status != 0) return;
    int cards = 0;
    int room = 0;
    int fstat = FYR__FITSOK;
    fits_get_hdrspace(file, &cards, &room, &fstat);
    bool known = !passOver(fstat);
    if (known) {
        long removed = clear != 0 ? cards : 0;
        if (!fyr::reserveHeaderRoom(file, written, removed, "FYR_FC2HD", fstat, status)) return;
        for (int ihead = clear != 0 ? cards : 0; ihead >= 1; --ihead) {
            fits_delete_record(file, ihead, &fstat);
            passOver(fstat);
        }
    }
    constexpr int RUN = 1024;
    std::vector<char> run(static_cast<std::size_t>(std::clamp(written, 1, RUN)) * FYR__HEDLEN);
    int nbad = 0;
    for (int got; (got = kelGetCards(fc, run.data(), RUN, status)) > 0;)
        nbad += writeRun(file, run.data(), got);
    if (*status == 0 && nbad != 0) {
        env::ErrorMark mark;
        *status = FYR__ERROR;
        setTokenInt("N", nbad);
        reportError("FYR_FC2HD_WARN",
                    "WARNING: ^N FITS header cards could not be written and were left out.",
                    status);
        flushErrors(status);
    }
}

} // namespace fc2hdref

#endif
