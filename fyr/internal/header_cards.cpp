// Reads the cards of the current header in runs; see header_cards.h.
#include "header_cards.h"

#include <fyr.h>

#include "cfitsio_private.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace fyr {

namespace {

constexpr int CARD_BYTES = FYR__HEDLEN;
// A FITS record is 2880 bytes.
constexpr int CARDS_PER_RECORD = 2880 / CARD_BYTES;
// Runs of more cards than this are read straight from the file: CFITSIO
// reads a run of three records or more past its buffers.
constexpr int DIRECT_CARDS = 3 * CARDS_PER_RECORD;

// The size of the disk file behind `file`, 0 when it is none (memory,
// a compressed file, standard input) or cannot be had.
LONGLONG diskFileSize(fitsfile *file) {
    char urlType[FLEN_FILENAME] = "";
    char name[FLEN_FILENAME] = "";
    char root[FLEN_FILENAME] = "";
    int fstat = FYR__FITSOK;
    fits_url_type(file, urlType, &fstat);
    fits_file_name(file, name, &fstat);
    fits_parse_rootname(name, root, &fstat);
    if (fstat != FYR__FITSOK || std::strcmp(urlType, "file://") != 0) return 0;
    std::string_view path(root);
    if (path.starts_with(urlType)) path.remove_prefix(std::strlen(urlType));
    struct stat onDisk;
    if (stat(std::string(path).c_str(), &onDisk) != 0 || !S_ISREG(onDisk.st_mode)) return 0;
    return onDisk.st_size;
}

} // namespace

HeaderCards::HeaderCards(fitsfile *file, int nhead) : file_(file), nhead_(nhead) {
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    int fstat = FYR__FITSOK;
    fits_get_hduaddrll(file_, &start_, &dataStart, &dataEnd, &fstat);
    if (fstat != FYR__FITSOK) nhead_ = 0;
    // Worth a look at the disk only for a header of more than a run.
    if (nhead_ <= DIRECT_CARDS) return;
    LONGLONG end = start_ + static_cast<LONGLONG>(nhead_) * CARD_BYTES;
    direct_ = end <= cfitsio::logicalFileSize(file_) && end <= diskFileSize(file_);
}

HeaderCards::~HeaderCards() {
    if (next_ == 1) return;
    int fstat = FYR__FITSOK;
    ffmaky(file_, lastRead_ ? next_ : next_ - 1, &fstat);
}

int HeaderCards::read(char *cards, int count, bool *readable) {
    int unread = 0;
    int run = std::min(count, nhead_ - next_ + 1);
    if (direct_ && run > DIRECT_CARDS) {
        int fstat = FYR__FITSOK;
        cfitsio::readBytes(file_, start_ + static_cast<LONGLONG>(next_ - 1) * CARD_BYTES,
                           static_cast<LONGLONG>(run) * CARD_BYTES, cards, &fstat);
        if (fstat == FYR__FITSOK) {
            if (readable != nullptr) std::fill(readable, readable + run, true);
            next_ += run;
            lastRead_ = true;
            return 0;
        }
        fits_clear_errmsg();
    }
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
