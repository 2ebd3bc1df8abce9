// fyr_clean as first written -- the objects read, then one search and
// delete pass over the channel for each structural template in turn --
// kept as the reference that the routine is compared with, and what a
// clean leaves that a caller can see: the cards, the current card, the
// status, the reports and the objects left alive. Used by the tests and by
// the fuzz target of cleans.
#ifndef FYR_TESTS_FYR_CLEAN_REFERENCE_H
#define FYR_TESTS_FYR_CLEAN_REFERENCE_H

#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <span>
#include <string>
#include <vector>

namespace cleanref {

inline constexpr const char *STRUCTURAL_TEMPLATES[] = {
    "SIMPLE", "BITPIX", "EXTEND", "NAXIS",   "NAXIS%d", "CHECKSUM", "DATASUM",
    "GROUPS", "PCOUNT", "GCOUNT", "PTYPE%d", "PSCAL%d", "PZERO%d"};

// The clean by searches, with the templates `templates`.
inline void cleanBySearches(int fc, int *status, std::span<const char *const> templates) {
    if (*status != 0) return;
    kelBegin(status);
    int object = 0;
    do {
        kelClear(fc, "Card", status);
        object = kelRead(fc, status);
    } while (object != 0);
    char card[81];
    for (const char *templt : templates) {
        kelClear(fc, "Card", status);
        while (kelFindFits(fc, templt, card, 0, status))
            kelDelFits(fc, status);
    }
    kelEnd(status);
}

// The reference: the clean by searches with the structural templates.
inline void referenceClean(int fc, int *status) {
    cleanBySearches(fc, status, STRUCTURAL_TEMPLATES);
}

// fyrClean, the routine itself through the C binding.
inline void routineClean(int fc, int *status) {
    fyrClean(static_cast<KelFitsChan *>(kelI2P(fc, status)), status);
}

// What a clean leaves that a caller can see.
struct Outcome {
    std::vector<std::string> cards;
    int current = 0;
    int status = 0;
    std::vector<std::string> pending;
    int objectsLeft = 0;
    bool operator==(const Outcome &) const = default;
};

// Puts `cards` into a new FitsChan (those it refuses are left out, their
// reports annulled), makes card `start` current (from 1; beyond the last
// is the end) and runs `clean(fc, &status)` on it.
template <class Clean>
Outcome observe(const std::vector<std::string> &cards, int start, Clean &&clean) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const std::string &text : cards) {
        kelPutFits(fc, text.c_str(), 1, &status);
        if (status != 0) annulErrors(&status);
    }
    kelSetCard(fc, start, &status);
    int before = kelObjectCount();

    Outcome outcome;
    clean(fc, &status);
    outcome.status = status;
    outcome.objectsLeft = kelObjectCount() - before;
    for (int i = 0; i < pendingErrorCount(); ++i)
        outcome.pending.emplace_back(pendingErrorText(i));
    int local = 0;
    if (pendingErrorCount() != 0) annulErrors(&local);
    outcome.current = kelGetCard(fc, &local);
    kelClear(fc, "Card", &local);
    char card[81];
    while (kelFindFits(fc, "%f", card, 1, &local))
        outcome.cards.emplace_back(card, 80);
    kelAnnul(fc, &local);
    return outcome;
}

} // namespace cleanref

#endif
