// fyr_hd2fc as first written, card by card -- one fits_read_record and one
// kelPutFits for each card -- kept as the reference that the routine is
// compared with, and what a copy of a header leaves that a caller can see:
// the FitsChan, the status, what was shown and what stays pending, the
// messages left on CFITSIO's stack and CFITSIO's position of the next
// keyword. Used by the tests and by the fuzz target of files.
#ifndef FYR_TESTS_FYR_HD2FC_REFERENCE_H
#define FYR_TESTS_FYR_HD2FC_REFERENCE_H

#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <fitsio.h>

#include <cstring>
#include <string>
#include <vector>

namespace hd2fcref {

// The 80 columns of the card that fits_read_record gave back in `card`, or
// false when they hold a NUL of their own: CFITSIO ends its text with a NUL
// after the last column that is not blank; any other NUL is the card's.
inline bool restoreColumns(char *card) {
    const void *found = memrchr(card, '\0', FYR__HEDLEN);
    if (found == nullptr) return true;
    auto end = static_cast<std::size_t>(static_cast<const char *>(found) - card);
    if (std::memchr(card, '\0', end) != nullptr) return false;
    if (end != FYR__HEDLEN - 1 && card[FYR__HEDLEN - 1] != ' ') return false;
    if (end > 0 && card[end - 1] == ' ') return false;
    card[end] = ' ';
    return true;
}

// The copy card by card, into `fc`, of the current header of `file`.
inline void referenceHd2fc(fitsfile *file, int fc, int *status) {
    if (*status != 0) return;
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
    int nbad = 0;
    markErrors();
    char card[FLEN_CARD];
    for (int ihead = 1; ihead <= nhead; ++ihead) {
        card[0] = '\0';
        fits_read_record(file, ihead, card, &fstat);
        if (fstat != FYR__FITSOK) {
            fstat = FYR__FITSOK;
            fits_clear_errmsg();
            ++nbad;
            continue;
        }
        if (!restoreColumns(card)) {
            ++nbad;
            continue;
        }
        kelPutFits(fc, card, 1, status);
        if (*status != 0) {
            annulErrors(status);
            ++nbad;
        }
    }
    releaseErrors();
    if (nbad != 0) {
        markErrors();
        *status = FYR__ERROR;
        setTokenInt("NBAD", nbad);
        reportError("FYR_HD2FC_WARN",
                    "WARNING: ^NBAD FITS header cards could not be read and were not used.",
                    status);
        flushErrors(status);
        releaseErrors();
    }
    kelClear(fc, "Card", status);
}

// What a copy leaves that a caller can see.
struct Outcome {
    std::vector<std::string> cards;
    int current = 0;
    int status = 0;
    std::vector<std::string> shown;
    std::vector<std::string> pending;
    std::vector<std::string> fitsio;
    int keys = 0;
    int nextKey = 0;
    bool operator==(const Outcome &) const = default;
};

inline void collectLine(int, const char *line, void *context) {
    static_cast<std::vector<std::string> *>(context)->emplace_back(line);
}

// Runs `copy(file, fc, &status)` on the current HDU of `file` into a
// FitsChan that holds a card already, and observes the outcome. The output
// goes to `restore` again afterwards.
template <class Copy> Outcome observe(fitsfile *file, Copy &&copy, OutputSink restore = nullptr) {
    Outcome outcome;
    setOutputSink(collectLine, &outcome.shown);
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    kelPutFits(fc, "HELD    = 'before the copy'", 1, &status);
    copy(file, fc, &status);
    outcome.status = status;
    int local = 0;
    outcome.current = kelGetCard(fc, &local);
    kelClear(fc, "Card", &local);
    char card[FLEN_CARD];
    while (kelFindFits(fc, "%f", card, 1, &local))
        outcome.cards.emplace_back(card, FYR__HEDLEN);
    kelAnnul(fc, &local);
    for (int i = 0; i < pendingErrorCount(); ++i)
        outcome.pending.emplace_back(pendingErrorText(i));
    if (pendingErrorCount() != 0) annulErrors(&local);
    char message[FLEN_ERRMSG];
    while (fits_read_errmsg(message) != 0)
        outcome.fitsio.emplace_back(message);
    int fstat = FYR__FITSOK;
    fits_get_hdrpos(file, &outcome.keys, &outcome.nextKey, &fstat);
    fits_clear_errmsg();
    setOutputSink(restore, nullptr);
    return outcome;
}

// fyrHd2fc, the routine itself through the C binding.
inline void routineHd2fc(fitsfile *file, int fc, int *status) {
    fyrHd2fc(file, static_cast<KelFitsChan *>(kelI2P(fc, status)), status);
}

} // namespace hd2fcref

#endif
