// fyr_showheader: lists the header cards of the current HDU, or of all
// HDUs, to the user.
//
// Given:
//   funit   int      unit of an open file
//   all     logical  every HDU of the file; otherwise only the current one
// Given and returned:
//   status  int      inherited status
//                    (statuses as fyrShowHeader, fyr.h)
//
// What the user sees: a blank line and ">> Displaying headers for FITS
// file ^P:"; for each HDU a blank line, ">> Header for ^T HDU ^I:" (with
// " (the current HDU)" before the colon for the HDU current on entry), a
// blank line and its cards in order, without END. ^T is "primary" (HDU 1),
// "image", "ASCII table", "binary table" or "unknown". The HDU current on
// entry is current again afterwards.
//
// Reports:
//   the fyr_fioer chain under "FYR_SHOWHEADER_NHEAD" ("FTGHSP", "Error
//     obtaining the number of header Cards.") when an HDU's card count
//     cannot be had; no further HDU is shown;
//   then, after any failure, "Failed to display HDU headers." -- through
//     fyr_fioer when only a CFITSIO call with the routine's own FITSIO
//     status failed, directly otherwise.
//
// Notes:
// 1. The moves take `status` itself as CFITSIO status: when one fails the
//    status is CFITSIO's code, its messages stay on CFITSIO's stack, and
//    what follows does nothing (the move back too).
// 2. A card that cannot be read is passed over without a message.
// 3. Each card is shown as the text that fits_read_record gives of it,
//    with no token expanded (as outputMessage shows it, since the heading
//    before it has cleared the tokens): a caret and a name inside a card
//    are shown as they stand. The cards are read a record at a time with
//    the outcome of reading them one by one (header_cards.h) and go to
//    the message service in runs (outputTexts), one write each.
// 4. With `all`, the HDUs run to CFITSIO's count, or to the current HDU
//    when that is one CFITSIO does not count yet (just made, no data).
// 5. CFITSIO's count stops without a status at the first HDU it cannot
//    read (a header cut short or without END, required keywords it
//    refuses). With `all`, such an HDU after the last one shown is a
//    failure to show it: the closing report goes through fyr_fioer with the
//    messages about it, instead of a listing of a damaged file that looks
//    complete and a success.
// 6. The output is the process's: a listing is made under the global lock,
//    so that listings of several threads come out one after another, each
//    whole.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/header_cards.h"
#include "scoped.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char *hduTypeName(int hdutype, int ihdu) {
    switch (hdutype) {
    case IMAGE_HDU:
        return ihdu == 1 ? "primary" : "image";
    case ASCII_TBL:
        return "ASCII table";
    case BINARY_TBL:
        return "binary table";
    default:
        return "unknown";
    }
}

// Cards listed in one run: one read and one write of 80 kB.
constexpr int LISTING_RUN = 1024;

// Lists the `nhead` cards of the current header, each as the text that
// fits_read_record gives of it, and a run of them in one write; a card
// that cannot be read is passed over.
void listCards(fitsfile *file, int nhead, int *status) {
    fyr::HeaderCards header(file, nhead);
    // No more room than the header needs: most headers are far shorter
    // than a run, and each page of room is a page fault.
    std::vector<char> cards(static_cast<std::size_t>(std::clamp(nhead, 0, LISTING_RUN)) *
                            FYR__HEDLEN);
    bool readable[LISTING_RUN];
    for (int first = 0; first < nhead; first += LISTING_RUN) {
        int count = std::min(LISTING_RUN, nhead - first);
        header.read(cards.data(), count, readable);
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (!readable[i]) continue;
            if (i != kept)
                std::memcpy(&cards[static_cast<std::size_t>(kept) * FYR__HEDLEN],
                            &cards[static_cast<std::size_t>(i) * FYR__HEDLEN], FYR__HEDLEN);
            ++kept;
        }
        outputTexts(cards.data(), kept, FYR__HEDLEN, status);
    }
}

// Shows one HDU; false when its card count could not be had (reported).
bool showHdu(fitsfile *file, int ihdu, int ihdu0, int &fstat, int *status) {
    int hdutype = 0;
    fits_movabs_hdu(file, ihdu, &hdutype, status);
    outputBlank(status);
    setTokenInt("I", ihdu);
    setToken("T", hduTypeName(hdutype, ihdu));
    outputMessage(" ",
                  ihdu == ihdu0 ? ">> Header for ^T HDU ^I (the current HDU):"
                                : ">> Header for ^T HDU ^I:",
                  status);
    outputBlank(status);

    int nhead = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    if (fstat != FYR__FITSOK) {
        fyr::fioer(fstat, "FYR_SHOWHEADER_NHEAD", "FTGHSP",
                   "Error obtaining the number of header Cards.", status);
        return false;
    }
    listCards(file, nhead, status);
    return true;
}

void showHeaders(int funit, bool all, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_SHOWHEADER", status);
    if (file == nullptr) return;
    env::GlobalLock wholeListing; // note 6
    int fstat = FYR__FITSOK;
    char pathBuffer[FLEN_FILENAME] = "";
    fits_file_name(file, pathBuffer, &fstat);
    setToken("P", fyr::PathText(pathBuffer).c_str());
    outputBlank(status);
    outputMessage(" ", ">> Displaying headers for FITS file ^P:", status);

    int ihdu0 = 0;
    fits_get_hdu_num(file, &ihdu0);
    int first = ihdu0;
    int last = ihdu0;
    if (all) {
        first = 1;
        last = fyr::hduCount(file);
    }
    for (int ihdu = first; ihdu <= last; ++ihdu)
        if (!showHdu(file, ihdu, ihdu0, fstat, status)) break;
    if (all && *status == 0 && fstat == FYR__FITSOK) fstat = fyr::unreadableHdu(file);

    int hdutype = 0;
    fits_movabs_hdu(file, ihdu0, &hdutype, status);
    if (fstat > FYR__FITSOK && *status == 0) {
        fyr::fioer(fstat, " ", " ", "Failed to display HDU headers.", status);
    } else if (*status != 0) {
        reportError(" ", "Failed to display HDU headers.", status);
    }
}

} // namespace

extern "C" void fyr_showheader_(const int *funit, const int *all, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_SHOWHEADER", status, [&] { showHeaders(*funit, *all != 0, status); });
}
