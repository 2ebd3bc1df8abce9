// Moves between HDUs that never let CFITSIO read a header it cannot hold;
// see hdu_moves.h.
#include "hdu_moves.h"

#include <fyr.h>
#include <fyrenv/units.h>

#include "cfitsio_private.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fyr {

namespace {

constexpr LONGLONG BLOCK_BYTES = 2880;
constexpr std::size_t CARD_BYTES = 80;
// CFITSIO's field for a column name: 69 characters and the terminator.
constexpr std::size_t COLUMN_NAME_FIELD = 70;

// Whether `card` is a TTYPEn card -- as CFITSIO finds one, with its value
// indicator in any column -- whose value is unquoted text too long for
// CFITSIO's column-name field. Its value ends at a comment's slash, and
// trailing blanks are not part of it.
bool overrunsColumnName(std::string_view card) {
    constexpr std::string_view prefix = "TTYPE";
    if (!card.starts_with(prefix)) return false;
    std::size_t equals = card.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view keyword = card.substr(prefix.size(), equals - prefix.size());
    std::size_t digitsEnd = keyword.find_first_not_of("0123456789");
    if (keyword.empty() || digitsEnd == 0) return false;
    if (digitsEnd != std::string_view::npos &&
        keyword.find_first_not_of(' ', digitsEnd) != std::string_view::npos)
        return false;
    std::string_view value = card.substr(equals + 1);
    std::size_t start = value.find_first_not_of(' ');
    if (start == std::string_view::npos || value[start] == '\'') return false;
    value = value.substr(start);
    value = value.substr(0, value.find('/'));
    return value.find_last_not_of(' ') + 1 >= COLUMN_NAME_FIELD;
}

// Why CFITSIO must not read the header of HDU `hdu`, if it must not
// (`status` not 0).
struct Refusal {
    int status = FYR__FITSOK;
    std::string what;
    std::string card; // the card CFITSIO could not hold, if that is why

    // Puts the refusal on CFITSIO's message stack, where its own are.
    void report() const {
        ffpmsg(what.c_str());
        if (!card.empty()) ffpmsg(card.c_str());
    }
};

// A long header of a file open for reading is read in runs of RUN_BLOCKS
// blocks straight from the file, past CFITSIO's buffers, after its first
// BUFFERED_BLOCKS blocks: those go through the buffers (CFITSIO holds 40),
// so that a header of up to that many blocks is there when CFITSIO parses
// it, and a longer one costs a read a run rather than a read a block. A
// file open for writing is read block by block through the buffers, which
// may hold changes not yet written.
constexpr LONGLONG BUFFERED_BLOCKS = 36;
constexpr LONGLONG RUN_BLOCKS = 32;

// Whether the blocks of `file` may be read straight from it.
bool readsInRuns(fitsfile *file) {
    int mode = READWRITE;
    int fstat = FYR__FITSOK;
    fits_file_mode(file, &mode, &fstat);
    return fstat == FYR__FITSOK && mode == READONLY;
}

// Reads the raw cards of the header that starts at byte `start`, the
// header of HDU `hdu`, and refuses it when CFITSIO could not read it
// safely: when it holds a card CFITSIO could not hold (NO_QUOTE), or when
// the file ends inside one of its blocks before its END (NO_END). CFITSIO
// reads such a block as far as the file goes and the rest of its buffer
// as it happens to be, and parses that; only whole blocks are read here.
// Like CFITSIO, a card ends at a NUL.
Refusal inspectHeader(fitsfile *file, LONGLONG start, int hdu) {
    Refusal refusal;
    fits_write_errmark();
    int fstat = FYR__FITSOK;
    long number = 0;
    bool ended = false;
    const bool inRuns = readsInRuns(file);
    std::vector<char> blocks(static_cast<std::size_t>(BLOCK_BYTES));
    const LONGLONG fileEnd = cfitsio::logicalFileSize(file);
    LONGLONG at = start;
    while (fstat == FYR__FITSOK && !ended && refusal.status == FYR__FITSOK &&
           at + BLOCK_BYTES <= fileEnd) {
        LONGLONG count = 1;
        if (inRuns && at - start >= BUFFERED_BLOCKS * BLOCK_BYTES)
            count = std::min(RUN_BLOCKS, (fileEnd - at) / BLOCK_BYTES);
        blocks.resize(static_cast<std::size_t>(count * BLOCK_BYTES));
        cfitsio::readBytes(file, at, count * BLOCK_BYTES, blocks.data(), &fstat);
        if (fstat != FYR__FITSOK && count > 1) {
            // Block by block again, to stop at the block that fails.
            fstat = FYR__FITSOK;
            count = 1;
            cfitsio::readBytes(file, at, BLOCK_BYTES, blocks.data(), &fstat);
        }
        for (LONGLONG block = 0;
             block < count && fstat == FYR__FITSOK && !ended && refusal.status == FYR__FITSOK;
             ++block, at += BLOCK_BYTES) {
            for (std::size_t offset = 0; !ended && offset < BLOCK_BYTES; offset += CARD_BYTES) {
                std::string_view text(blocks.data() + block * BLOCK_BYTES + offset, CARD_BYTES);
                ++number;
                ended = text.starts_with("END     ");
                text = text.substr(0, text.find('\0'));
                if (!ended && overrunsColumnName(text)) {
                    refusal.status = NO_QUOTE;
                    // Within CFITSIO's 80 characters a message for any card.
                    refusal.what = "Column name not quoted and too long to read, card " +
                                   std::to_string(number) + " of HDU " + std::to_string(hdu) + ":";
                    refusal.card.assign(text.substr(0, text.find_last_not_of(' ') + 1));
                    break;
                }
            }
        }
    }
    fits_clear_errmark();
    if (fstat == FYR__FITSOK && !ended && refusal.status == FYR__FITSOK && at < fileEnd) {
        refusal.status = NO_END;
        refusal.what =
            "The header of HDU " + std::to_string(hdu) + " is cut short by the end of the file.";
    }
    return refusal;
}

// Refuses the HDU after the current one, numbered `next`, when CFITSIO
// could not read its header safely.
void checkNextHeader(fitsfile *file, int next, Refusal &refusal, int *fstat) {
    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    int local = FYR__FITSOK;
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &local);
    if (local != FYR__FITSOK) return;
    refusal = inspectHeader(file, dataEnd, next);
    *fstat = refusal.status;
}

// Moves forward to HDU `last`, or until a move fails or is refused: at once
// as far as the HDUs CFITSIO has read already (it read them safely, or
// would not have come past them), then one HDU at a time, each header
// checked before CFITSIO reads it. So a walk costs what is new in the file
// since the last one, not the whole file again.
void walkForwardTo(fitsfile *file, int last, Refusal &refusal, int *fstat) {
    int current = 0;
    int hdutype = 0;
    fits_get_hdu_num(file, &current);
    int known = std::min(last, cfitsio::hdusRead(file));
    if (known > current) {
        fits_movabs_hdu(file, known, &hdutype, fstat);
        current = known;
    }
    for (; current < last && *fstat == FYR__FITSOK; ++current) {
        checkNextHeader(file, current + 1, refusal, fstat);
        if (*fstat == FYR__FITSOK) fits_movrel_hdu(file, 1, &hdutype, fstat);
    }
}

// Walks to the last HDU that can be read, leaving nothing on CFITSIO's
// stack; returns why the walk stopped short, if an HDU was refused.
Refusal walkToTheEnd(fitsfile *file) {
    Refusal refusal;
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    walkForwardTo(file, std::numeric_limits<int>::max(), refusal, &fstat);
    fits_clear_errmark();
    return refusal;
}

// Makes HDU `hdu` current again after a walk, whatever the walk's status.
void moveBack(fitsfile *file, int hdu) {
    int fstat = FYR__FITSOK;
    int hdutype = 0;
    fits_movabs_hdu(file, hdu, &hdutype, &fstat);
}

} // namespace

void moveToHdu(fitsfile *file, int hdu, int *hdutype, int *fstat) {
    if (*fstat != FYR__FITSOK) return;
    Refusal refusal;
    walkForwardTo(file, hdu, refusal, fstat);
    if (refusal.status != FYR__FITSOK) refusal.report();
    if (*fstat == FYR__FITSOK) fits_movabs_hdu(file, hdu, hdutype, fstat);
}

void moveToNamedHdu(fitsfile *file, int hdutype, const char *extname, int extver, int *fstat) {
    if (*fstat != FYR__FITSOK) return;
    int current = 0;
    fits_get_hdu_num(file, &current);
    Refusal refusal = walkToTheEnd(file);
    moveBack(file, current);
    if (refusal.status != FYR__FITSOK) {
        *fstat = refusal.status;
        refusal.report();
        return;
    }
    fits_movnam_hdu(file, hdutype, const_cast<char *>(extname), extver, fstat);
}

int hduCount(fitsfile *file) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    walkToTheEnd(file);
    int last = 0;
    fits_get_hdu_num(file, &last);
    moveBack(file, current);
    return last;
}

int unreadableHdu(fitsfile *file) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    // One walk to the end: the move that ends it is the move to the HDU
    // after the last one counted.
    Refusal refusal;
    int moved = FYR__FITSOK;
    fits_write_errmark();
    walkForwardTo(file, std::numeric_limits<int>::max(), refusal, &moved);
    if (moved == END_OF_FILE) {
        fits_clear_errmark();
        moved = FYR__FITSOK;
    } else if (refusal.status != FYR__FITSOK) {
        refusal.report();
    }
    moveBack(file, current);
    return moved;
}

HeldRoot::HeldRoot(HeldRoot &&other) noexcept
    : file_(other.file_), onlyAnHdu_(other.onlyAnHdu_), writesHeld_(other.writesHeld_),
      extension_(std::move(other.extension_)) {
    other.file_ = nullptr;
}

HeldRoot &HeldRoot::operator=(HeldRoot &&other) noexcept {
    std::swap(file_, other.file_);
    std::swap(onlyAnHdu_, other.onlyAnHdu_);
    std::swap(writesHeld_, other.writesHeld_);
    std::swap(extension_, other.extension_);
    return *this;
}

HeldRoot::~HeldRoot() {
    close();
}

void HeldRoot::close() {
    if (file_ == nullptr) return;
    int closed = FYR__FITSOK;
    fits_write_errmark();
    fits_close_file(file_, &closed);
    fits_clear_errmark();
    file_ = nullptr;
}

bool HeldRoot::openUnder(int unit, const char *name) {
    if (becomeUnit(unit, name)) return true;
    // The open that follows must not find the file held without write
    // access: CFITSIO would refuse to share it with an open for writing.
    if (writesHeld_) close();
    return false;
}

bool HeldRoot::becomeUnit(int unit, const char *name) {
    if (file_ == nullptr || !onlyAnHdu_) return false;
    // The HDU as CFITSIO's open chooses it from the extension's text.
    int fstat = FYR__FITSOK;
    int extnum = 0;
    int extvers = 0;
    int hdutype = ANY_HDU;
    std::vector<char> extname(extension_.size() + FLEN_VALUE, '\0');
    std::vector<char> column(extension_.size() + FLEN_VALUE, '\0');
    std::vector<char> rows(extension_.size() + FLEN_FILENAME, '\0');
    fits_write_errmark();
    ffexts(extension_.data(), &extnum, extname.data(), &extvers, &hdutype, column.data(),
           rows.data(), &fstat);
    if (fstat == FYR__FITSOK && column[0] == '\0' && rows[0] == '\0') {
        if (extnum != 0) {
            fits_movabs_hdu(file_, extnum + 1, nullptr, &fstat);
        } else if (extname[0] != '\0') {
            fits_movnam_hdu(file_, hdutype, extname.data(), extvers, &fstat);
        } else {
            fits_movabs_hdu(file_, 1, nullptr, &fstat);
        }
    } else if (fstat == FYR__FITSOK) {
        fstat = URL_PARSE_ERROR;
    }
    fits_clear_errmark();
    if (fstat != FYR__FITSOK) return false;
    // CFITSIO stores the name as given, without its leading blanks.
    while (*name == ' ')
        ++name;
    if (!cfitsio::replaceFileName(file_, name)) return false;
    // A unit that is not reserved and free is left to the open, to report.
    if (placeFileUnit(unit, file_) == 0) return false;
    // On its HDU, the file is the caller's to write.
    if (writesHeld_) cfitsio::setWriteAccess(file_, true);
    file_ = nullptr;
    return true;
}

HeldRoot checkHeadersBeforeOpen(const char *name, int rwmode, int *fstat) {
    if (*fstat != FYR__FITSOK) return {};
    // Each part of a name can be as long as the name itself.
    std::size_t size = std::strlen(name) + FLEN_FILENAME;
    std::array<std::vector<char>, 8> parts;
    for (std::vector<char> &part : parts)
        part.assign(size, '\0');
    auto &[urlType, rootFile, outFile, extension, rowFilter, binning, columns, pixels] = parts;
    int parsed = FYR__FITSOK;
    fits_write_errmark();
    fits_parse_input_filename(const_cast<char *>(name), urlType.data(), rootFile.data(),
                              outFile.data(), extension.data(), rowFilter.data(), binning.data(),
                              columns.data(), pixels.data(), &parsed);
    fits_clear_errmark();
    bool moves = extension[0] != '\0' || rowFilter[0] != '\0' || binning[0] != '\0' ||
                 columns[0] != '\0' || pixels[0] != '\0';
    if (parsed != FYR__FITSOK || !moves || std::string_view(urlType.data()) != "file://") return {};

    // Opened in the mode asked for, to be the open file; a file that cannot
    // be opened so is still checked, read-only, for the open to refuse.
    fitsfile *root = nullptr;
    int opened = FYR__FITSOK;
    fits_write_errmark();
    fits_open_file(&root, rootFile.data(), rwmode, &opened);
    bool inMode = opened == FYR__FITSOK;
    if (!inMode && rwmode != READONLY) {
        opened = FYR__FITSOK;
        fits_open_file(&root, rootFile.data(), READONLY, &opened);
    }
    fits_clear_errmark();
    if (opened != FYR__FITSOK) return {};
    bool onlyAnHdu = inMode && rowFilter[0] == '\0' && binning[0] == '\0' && columns[0] == '\0' &&
                     pixels[0] == '\0' && outFile[0] == '\0';
    // Write access is held back only on a handle of its own: one that
    // CFITSIO shares with a handle open before may hold that one's writes.
    bool writesHeld = inMode && rwmode == READWRITE && cfitsio::handlesSharing(root) == 1;
    if (writesHeld) cfitsio::setWriteAccess(root, false);
    HeldRoot held(root, onlyAnHdu, extension.data(), writesHeld);
    Refusal refusal = walkToTheEnd(root);
    if (refusal.status != FYR__FITSOK) {
        *fstat = refusal.status;
        refusal.report();
        return {};
    }
    // A name that does more than choose an HDU is opened anew; CFITSIO
    // would not share a file held without write access with an open for
    // writing.
    if (writesHeld && !onlyAnHdu) return {};
    return held;
}

} // namespace fyr
