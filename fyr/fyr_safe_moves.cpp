// The C binding's safe moves between HDUs: CFITSIO's moves and HDU count
// with every header checked before CFITSIO reads it (internal/hdu_moves.h),
// for programs that walk files of unknown quality; see fyr.h. They speak
// CFITSIO's statuses, as the CFITSIO calls they stand in for, and each
// holds the lock of its file for the call.
#include <fyr.h>

#include "boundary.h"
#include "cbinding.h"
#include "internal/hdu_moves.h"

using namespace fyr::cbinding;

namespace {

// Runs `move` on a file under its lock when the CFITSIO status is good,
// turning anything unexpected into a CFITSIO failure.
template <class Move> void safely(const char *function, fitsfile *fptr, int *fstat, Move &&move) {
    if (*fstat > FYR__FITSOK) return;
    int status = 0;
    env::atBoundary(function, &status, [&] { withFileLock(fptr, move); });
    if (status != 0 && *fstat <= FYR__FITSOK) *fstat = MEMORY_ALLOCATION;
}

} // namespace

extern "C" {

int fyrMoveToHdu(fitsfile *fptr, int hdunum, int *hdutype, int *fstat) {
    safely("fyrMoveToHdu", fptr, fstat, [&] { fyr::moveToHdu(fptr, hdunum, hdutype, fstat); });
    return *fstat;
}

int fyrMoveToNamedHdu(fitsfile *fptr, int hdutype, const char *extname, int extver, int *fstat) {
    safely("fyrMoveToNamedHdu", fptr, fstat,
           [&] { fyr::moveToNamedHdu(fptr, hdutype, extname, extver, fstat); });
    return *fstat;
}

int fyrHduCount(fitsfile *fptr) {
    int count = 0;
    int fstat = FYR__FITSOK;
    safely("fyrHduCount", fptr, &fstat, [&] { count = fyr::hduCount(fptr); });
    return count;
}

int fyrUnreadableHdu(fitsfile *fptr) {
    int fstat = FYR__FITSOK;
    int found = FYR__FITSOK;
    safely("fyrUnreadableHdu", fptr, &fstat, [&] { found = fyr::unreadableHdu(fptr); });
    return fstat > FYR__FITSOK ? fstat : found;
}

} // extern "C"
