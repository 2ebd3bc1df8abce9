// fyr_hecho: the history service's callback; writes lines as HISTORY cards.
//
// Given:
//   nlines  int        number of lines
//   text    character  array of nlines lines of one common length
//   status  int        inherited status; tested, never set
//
// Each line becomes a HISTORY card (CFITSIO continues a line longer than a
// card on further HISTORY cards) at the end of the current header of the
// file whose unit fyr_whisr left in ffunit of the common area fyr_com; a
// byte that a header cannot hold is shown as \xNN (history_text.h).
//
// Reports: none. A CFITSIO failure skips the rest of this call's lines and
// is forgotten; the next call starts afresh. CFITSIO's messages about it
// stay queued, so a caller's own report of an earlier failure keeps its
// messages.
//
// Notes:
// 1. Lines go to CFITSIO whole but without their trailing blanks, as
//    through CFITSIO's Fortran interface: padding gives no further card.
// 2. When no file is open under ffunit (0 before the first fyr_whisr),
//    nothing is written: CFITSIO's C calls must never see a missing handle.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/fitsio_units.h"
#include "internal/history_text.h"
#include <fyrenv/string_helpers.h>

#include <string_view>

extern "C" void fyr_hecho_(const int *nlines, const char *text, int *status,
                           fyr::FortranLength length) {
    if (*status != 0 || *nlines <= 0) return;
    // The status is only read: a failure here is the caller's to ignore.
    int ignored = 0;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_HECHO", &ignored, [&] {
        fitsfile *file = fyr::unitFile(fyr_com_.ffunit);
        if (file == nullptr) return;
        int fstat = FYR__FITSOK;
        const std::size_t width = length;
        for (int i = 0; i < *nlines; ++i) {
            const char *start = text + static_cast<std::size_t>(i) * width;
            fyr::writeHistoryText(file,
                                  std::string_view(start, static_cast<std::size_t>(usedLength(
                                                              start, fyr::textLength(length)))),
                                  fstat);
        }
    });
}
