// fyr_clean: removes from a FitsChan the cards that objects can be read
// from, and the structural keywords SIMPLE, BITPIX, EXTEND, NAXIS, NAXISn,
// CHECKSUM, DATASUM and those of random groups: GROUPS, PCOUNT, GCOUNT,
// PTYPEn, PSCALn, PZEROn.
//
// Given:
//   fc      int   identifier of the FitsChan, changed in place
// Given and returned:
//   status  int   inherited status
//                 (statuses as fyrClean, fyr.h)
//
// What is left are the header's other cards, in their order (XTENSION and
// NAXIS followed by a non-digit among them, the observation metadata, and
// any card of a description whose value the object library cannot read).
//
// Reports: none of its own; a failure of the object library ends the
// work with its status and report.
//
// Notes:
// 1. Every read starts again from the first card, so the cards of every
//    description go, whatever their order; a read takes a description with
//    its distortions (SIP, TPV, the distortion conventions' cards). The
//    objects read are not used; the end of the object context releases
//    them all.
// 2. The structural keywords go in one pass over the cards, every card
//    that matches any of the templates (kelPurgeFits): the same cards as a
//    search and delete for each template in turn, at one walk of the
//    channel rather than one a template.
// 3. The channel is left at its end, where the last search of a template
//    leaves it.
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
    kelClear(fc, "Card", status);
    kelPurgeFits(fc, STRUCTURAL_TEMPLATES.data(), static_cast<int>(STRUCTURAL_TEMPLATES.size()),
                 status);
}

} // namespace

extern "C" void fyr_clean_(const int *fc, int *status) {
    if (*status != 0) return;
    env::atBoundary("FYR_CLEAN", status, [&] {
        env::ObjectContext context(status);
        const env::ObjectHold hold(*fc);
        removeObjectCards(*fc, status);
        removeStructuralCards(*fc, status);
    });
}
