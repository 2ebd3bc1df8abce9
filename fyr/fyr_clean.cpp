// fyr_clean: removes from a FitsChan the cards that objects can be read
// from, and the structural keywords SIMPLE, BITPIX, EXTEND, NAXIS, NAXISn,
// CHECKSUM, DATASUM and those of random groups: GROUPS, PCOUNT, GCOUNT,
// PTYPEn, PSCALn, PZEROn.
//
// Given:
//   fc      int   identifier of the FitsChan, changed in place
// Given and returned:
//   status  int   inherited status
//
// What is left are the header's other cards, in their order (XTENSION and
// NAXIS followed by a non-digit among them, the observation metadata, and
// any card of a description whose value the object library cannot read).
//
// Reports: none of its own; a failure of the object library ends both
// passes with its status and report.
//
// Notes:
// 1. Every read starts again from the first card, so the cards of every
//    description go, whatever their order; a read takes a description with
//    its distortions (SIP, TPV, the distortion conventions' cards). The
//    objects read are not used; the end of the object context releases
//    them all.
// 2. Each template is one pass: a search goes on from the card after the
//    one just deleted.
// 3. The current card is left wherever the last search left it.
// 4. The checksums and the structure describe the HDU the cards came from:
//    written into another header they would make it lie (a checksum that
//    fails, a random-groups layout its data does not have).
#include "fyr_routines.h"

#include "boundary.h"
#include "scoped.h"
#include <fyrenv/kel.h>

#include <array>

namespace {

constexpr std::array<const char *, 13> STRUCTURAL_TEMPLATES = {
    "SIMPLE", "BITPIX", "EXTEND", "NAXIS",   "NAXIS%d", "CHECKSUM", "DATASUM",
    "GROUPS", "PCOUNT", "GCOUNT", "PTYPE%d", "PSCAL%d", "PZERO%d"};

void removeObjectCards(int fc, int *status) {
    int object = 0;
    do {
        kelClear(fc, "Card", status);
        object = kelRead(fc, status);
    } while (object != 0);
}

void removeStructuralCards(int fc, int *status) {
    fyr::Card card;
    for (const char *templt : STRUCTURAL_TEMPLATES) {
        kelClear(fc, "Card", status);
        while (kelFindFits(fc, templt, card.data(), 0, status))
            kelDelFits(fc, status);
    }
}

} // namespace

extern "C" void fyr_clean_(const int *fc, int *status) {
    if (*status != 0) return;
    fyr::atBoundary("FYR_CLEAN", status, [&] {
        fyr::ObjectContext context(status);
        removeObjectCards(*fc, status);
        removeStructuralCards(*fc, status);
    });
}
