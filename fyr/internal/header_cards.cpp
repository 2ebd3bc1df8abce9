// Reads the cards of the current header in runs; see header_cards.h.
#include "header_cards.h"

#include <fyr.h>

#include "cfitsio_private.h"

#include <algorithm>
#include <cstring>

namespace fyr {

namespace {

constexpr int CARD_BYTES = FYR__HEDLEN;
// A FITS record is 2880 bytes.
constexpr int CARDS_PER_RECORD = 2880 / CARD_BYTES;

} // namespace

HeaderCards::HeaderCards(fitsfile *file, int nhead) : file_(file), nhead_(nhead) {
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    int fstat = FYR__FITSOK;
    fits_get_hduaddrll(file_, &start_, &dataStart, &dataEnd, &fstat);
    if (fstat != FYR__FITSOK) nhead_ = 0;
}

HeaderCards::~HeaderCards() {
    if (next_ == 1) return;
    int fstat = FYR__FITSOK;
    ffmaky(file_, lastRead_ ? next_ : next_ - 1, &fstat);
}

int HeaderCards::read(char *cards, int count, bool *readable) {
    int unread = 0;
    for (int done = 0; done < count && next_ <= nhead_;) {
        // The cards wanted that lie in the record of card next_.
        int inRecord = CARDS_PER_RECORD - (next_ - 1) % CARDS_PER_RECORD;
        int run = std::min({inRecord, count - done, nhead_ - next_ + 1});
        char *into = cards + static_cast<std::size_t>(done) * CARD_BYTES;
        int fstat = FYR__FITSOK;
        cfitsio::readBytes(file_, start_ + static_cast<LONGLONG>(next_ - 1) * CARD_BYTES,
                           static_cast<LONGLONG>(run) * CARD_BYTES, into, &fstat);
        lastRead_ = fstat == FYR__FITSOK;
        if (!lastRead_) {
            fits_clear_errmsg();
            std::memset(into, '\0', CARD_BYTES);
            ++unread;
            run = 1;
        }
        if (readable != nullptr) std::fill(readable + done, readable + done + run, lastRead_);
        done += run;
        next_ += run;
    }
    return unread;
}

} // namespace fyr
