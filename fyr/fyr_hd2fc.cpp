// fyr_hd2fc: copies the header cards of the current HDU into a FitsChan.
//
// Given:
//   funit   int   unit of an open file; its current HDU is read, not moved
//   fc      int   identifier of the FitsChan; its cards are replaced
// Given and returned:
//   status  int   inherited status
//
// The cards go in in header order, without the END card; COMMENT, HISTORY
// and blank cards are offered like any other. Afterwards the first card of
// the FitsChan is current.
//
// Reports:
//   the fyr_fioer chain under "FYR_HD2FC_NHEAD" ("FTGHSP", "Error
//     obtaining the number of header cards.") when the card count cannot be
//     had; the FitsChan is then left as it was.
//   "WARNING: ^NBAD FITS header cards could not be read and were not used."
//     (name "FYR_HD2FC_WARN"), shown at once, for cards that CFITSIO could
//     not read or the FitsChan refused; the call still succeeds.
//
// Notes:
// 1. A refused card's report is annulled inside a mark around the copy, so
//    reports that the caller has pending are never discarded with it.
// 2. When the FitsChan cannot even be emptied (an identifier that names no
//    FitsChan), that failure is returned as it stands: counting every card
//    as refused would turn it into a warning and a success.
// 3. The warning is made and shown inside a mark, apart from reports the
//    caller has pending, which stay pending.
// 4. A card holding a NUL is left out and counted like any other card with
//    a character that is not printable: taken as the C string CFITSIO
//    gives, it would be cut short at the NUL without a word.
// 5. The FitsChan takes room for the whole header before the first card,
//    so that it is filled without growing.
#include "fyr_routines.h"

#include "boundary.h"
#include "fitsio_units.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t CARD_COLUMNS = FYR__HEDLEN;

// Whether the 80 columns of `card` hold a NUL, and where (in `end`) when
// they hold exactly one; more than one gives the place 80. Runs for every card read: with SSE2, the
// columns are compared 16 at a time into one mask of 80 bits.
bool lastNul(const char *card, std::size_t &end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t low = 0;
    for (int block = 0; block < 4; ++block) {
        __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i *>(card + 16 * block));
        auto nuls = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(columns, zero))));
        low |= nuls << (16 * block);
    }
    __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(card + 64));
    auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(last, zero)));
    if (low == 0 && high == 0) return false;
    bool one = high == 0 ? (low & (low - 1)) == 0 : low == 0 && (high & (high - 1)) == 0;
    end = !one        ? CARD_COLUMNS
          : high != 0 ? 64 + static_cast<std::size_t>(std::countr_zero(high))
                      : static_cast<std::size_t>(std::countr_zero(low));
    return true;
#else
    const void *found = memrchr(card, '\0', CARD_COLUMNS);
    if (found == nullptr) return false;
    end = static_cast<std::size_t>(static_cast<const char *>(found) - card);
    if (std::memchr(card, '\0', end) != nullptr) end = CARD_COLUMNS;
    return true;
#endif
}

// Turns the card that fits_read_record gave back into the 80 columns that
// the file holds, NUL terminated after them; false when they hold a NUL of
// their own that this cannot keep apart from CFITSIO's. CFITSIO copies all
// 80 columns and ends the text with a NUL after its last column that is not
// blank: that NUL is the last one, it follows a column that is not blank,
// and only blanks follow it. Any other NUL is the card's own, and the card
// would reach the FitsChan cut short at it. (A NUL in column 80 behind a
// column 79 that is not blank looks like CFITSIO's own and reads as a
// blank: no column of the card is lost.)
bool restoreColumns(char *card) {
    std::size_t end = CARD_COLUMNS;
    if (!lastNul(card, end)) return true;
    if (end == CARD_COLUMNS) return false;
    if (end != CARD_COLUMNS - 1 && card[CARD_COLUMNS - 1] != ' ') return false;
    if (end > 0 && card[end - 1] == ' ') return false;
    card[end] = ' ';
    return true;
}

// Offers one card to the FitsChan; false (its report discarded) if refused.
// Called inside the mark of copyCards, so the annul discards nothing else.
bool storeCard(int fc, const char *card, int *status) {
    kelPutFits(fc, card, 1, status);
    if (*status == 0) return true;
    annulErrors(status);
    return false;
}

// Copies cards 1 to nhead; returns how many were left out.
int copyCards(fitsfile *file, int nhead, int fc, int *status) {
    fyr::ErrorMark mark;
    int fstat = FYR__FITSOK;
    int nbad = 0;
    // The card goes from CFITSIO to the FitsChan as its 80 columns.
    char card[FLEN_CARD];
    for (int ihead = 1; ihead <= nhead; ++ihead) {
        card[0] = '\0';
        fits_read_record(file, ihead, card, &fstat);
        if (fstat != FYR__FITSOK) {
            fstat = FYR__FITSOK;
            fits_clear_errmsg();
            ++nbad;
        } else if (!restoreColumns(card) || !storeCard(fc, card, status)) {
            ++nbad;
        }
    }
    return nbad;
}

void warnLeftOut(int nbad, int *status) {
    fyr::ErrorMark mark;
    *status = FYR__ERROR;
    setTokenInt("NBAD", nbad);
    reportError("FYR_HD2FC_WARN",
                "WARNING: ^NBAD FITS header cards could not be read and were not used.", status);
    flushErrors(status);
}

void copyHeader(int funit, int fc, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_HD2FC", status);
    if (file == nullptr) return;
    int fstat = FYR__FITSOK;
    int nhead = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    if (fstat != FYR__FITSOK) {
        fyr::fioer(fstat, "FYR_HD2FC_NHEAD", "FTGHSP",
                   "Error obtaining the number of header cards.", status);
        return;
    }

    kelEmptyFits(fc, status);
    kelReserveFits(fc, nhead, status);
    if (*status != 0) return;
    int nbad = copyCards(file, nhead, fc, status);
    if (nbad != 0) warnLeftOut(nbad, status);
    kelClear(fc, "Card", status);
}

} // namespace

extern "C" void fyr_hd2fc_(const int *funit, const int *fc, int *status) {
    if (*status != 0) return;
    fyr::atBoundary("FYR_HD2FC", status, [&] { copyHeader(*funit, *fc, status); });
}
