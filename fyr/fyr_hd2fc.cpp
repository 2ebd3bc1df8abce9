// fyr_hd2fc: copies the header cards of the current HDU into a FitsChan.
//
// Given:
//   funit   int   unit of an open file; its current HDU is read, not moved
//   fc      int   identifier of the FitsChan; its cards are replaced
// Given and returned:
//   status  int   inherited status
//                 (statuses as fyrHd2fc, fyr.h)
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
// 1. A refused card makes no report (kelLoadFits counts it), so the
//    reports that the caller has pending stay as they are.
// 2. When the FitsChan cannot even be emptied (an identifier that names no
//    FitsChan), that failure is returned as it stands: counting every card
//    as refused would turn it into a warning and a success.
// 3. The warning is made and shown inside a mark, apart from reports the
//    caller has pending, which stay pending.
// 4. A card holding a NUL is left out and counted like any other card with
//    a character that is not printable: taken as the C string CFITSIO
//    gives, it would be cut short at the NUL without a word.
// 5. The cards are read in runs (a long header of a disk file straight
//    from the file) with the outcome that fits_read_record gives card by
//    card (header_cards.h), straight into
//    the FitsChan's room, and checked there as kelPutFits checks each
//    card (kelLoadFits): one lock and one lookup of the FitsChan for the
//    header, and one pass over each card. A card that cannot be read is
//    left as NULs, which the FitsChan refuses, so it is counted with the
//    refused ones: the warning gives their sum either way.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/fitsio_units.h"
#include "internal/header_cards.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

namespace {

constexpr std::size_t CARD_COLUMNS = FYR__HEDLEN;

// CFITSIO ends the text of a card with a NUL after its last column that is
// not blank. A NUL of the card's own in column 80, behind a column 79 that
// is not blank, is one that fits_read_record's text cannot tell from that
// NUL: the card reads as if column 80 were blank, and is taken so here.
void asReadByRecord(char *card) {
    if (card[CARD_COLUMNS - 1] == '\0' && card[CARD_COLUMNS - 2] != ' ')
        card[CARD_COLUMNS - 1] = ' ';
}

// kelLoadFits's source: the next cards of the header.
int readCards(char *cards, int count, void *context) {
    static_cast<fyr::HeaderCards *>(context)->read(cards, count);
    for (int i = 0; i < count; ++i)
        asReadByRecord(cards + static_cast<std::size_t>(i) * CARD_COLUMNS);
    return 0;
}

void warnLeftOut(int nbad, int *status) {
    env::ErrorMark mark;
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
    if (*status != 0) return;
    int nbad = 0;
    {
        fyr::HeaderCards header(file, nhead);
        kelLoadFits(fc, nhead, readCards, &header, &nbad, status);
    }
    if (*status == 0 && nbad != 0) warnLeftOut(nbad, status);
}

} // namespace

extern "C" void fyr_hd2fc_(const int *funit, const int *fc, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_HD2FC", status, [&] {
        const env::ObjectHold hold(*fc);
        copyHeader(*funit, *fc, status);
    });
}
