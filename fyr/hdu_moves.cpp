// Moves between HDUs that never let CFITSIO read a header it cannot hold;
// see hdu_moves.h.
#include "hdu_moves.h"

#include <fyr.h>

// CFITSIO's internal header, for its raw byte reader; it declares its
// functions without C linkage.
extern "C" {
#include <fitsio2.h>
}

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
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

// The number (from 1) of the first card of the header that starts at byte
// `start` which CFITSIO could not hold, copied to `card`; 0 when there is
// none before its END. A header that cannot be read to its END is left to
// CFITSIO, whose own move reports it.
long overrunningCard(fitsfile *file, LONGLONG start, std::string &card) {
    fits_write_errmark();
    int fstat = FYR__FITSOK;
    long found = 0;
    long number = 0;
    bool ended = false;
    std::array<char, BLOCK_BYTES> block;
    ffmbyt(file, start, REPORT_EOF, &fstat);
    while (fstat == FYR__FITSOK && !ended && found == 0) {
        ffgbyt(file, BLOCK_BYTES, block.data(), &fstat);
        for (std::size_t at = 0; fstat == FYR__FITSOK && at < BLOCK_BYTES; at += CARD_BYTES) {
            std::string_view text(block.data() + at, CARD_BYTES);
            ++number;
            ended = text.starts_with("END     ");
            if (ended) break;
            if (overrunsColumnName(text)) {
                found = number;
                card.assign(text.substr(0, text.find_last_not_of(' ') + 1));
                break;
            }
        }
    }
    fits_clear_errmark();
    return found;
}

// Why CFITSIO must not read an HDU: the card it could not hold.
struct Refusal {
    std::string what;
    std::string card;
    // Puts the refusal on CFITSIO's message stack, where its own are.
    void report() const {
        ffpmsg(what.c_str());
        ffpmsg(card.c_str());
    }
};

// Refuses, with NO_QUOTE, the HDU after the current one (numbered `next`)
// when its header holds a card CFITSIO could not hold.
void checkNextHeader(fitsfile *file, int next, Refusal &refusal, int *fstat) {
    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    int local = FYR__FITSOK;
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &local);
    if (local != FYR__FITSOK) return;
    long number = overrunningCard(file, dataEnd, refusal.card);
    if (number == 0) return;
    *fstat = NO_QUOTE;
    refusal.what = "Card " + std::to_string(number) + " of HDU " + std::to_string(next) +
                   ", a column name that is not a quoted string, is too long to read:";
}

// Moves forward one HDU at a time, each header checked before CFITSIO
// reads it, until HDU `last` is current or a move fails or is refused.
void walkForwardTo(fitsfile *file, int last, Refusal &refusal, int *fstat) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    for (int hdutype = 0; current < last && *fstat == FYR__FITSOK; ++current) {
        checkNextHeader(file, current + 1, refusal, fstat);
        if (*fstat == FYR__FITSOK) fits_movrel_hdu(file, 1, &hdutype, fstat);
    }
}

// Walks to the last HDU that can be read, leaving nothing on CFITSIO's
// stack; the status of the move that ended the walk is returned:
// END_OF_FILE when every HDU was read, NO_QUOTE when one was refused.
int walkToTheEnd(fitsfile *file, Refusal &refusal) {
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    walkForwardTo(file, std::numeric_limits<int>::max(), refusal, &fstat);
    fits_clear_errmark();
    return fstat;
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
    if (*fstat == NO_QUOTE) refusal.report();
    if (*fstat == FYR__FITSOK) fits_movabs_hdu(file, hdu, hdutype, fstat);
}

void moveToNamedHdu(fitsfile *file, int hdutype, const char *extname, int extver, int *fstat) {
    if (*fstat != FYR__FITSOK) return;
    int current = 0;
    fits_get_hdu_num(file, &current);
    Refusal refusal;
    int walked = walkToTheEnd(file, refusal);
    moveBack(file, current);
    if (walked == NO_QUOTE) {
        *fstat = walked;
        refusal.report();
        return;
    }
    fits_movnam_hdu(file, hdutype, const_cast<char *>(extname), extver, fstat);
}

int hduCount(fitsfile *file) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    Refusal refusal;
    walkToTheEnd(file, refusal);
    int last = 0;
    fits_get_hdu_num(file, &last);
    moveBack(file, current);
    return last;
}

void checkHeadersBeforeOpen(const char *name, int *fstat) {
    if (*fstat != FYR__FITSOK) return;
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
    if (parsed != FYR__FITSOK || !moves || std::string_view(urlType.data()) != "file://") return;

    fitsfile *root = nullptr;
    int opened = FYR__FITSOK;
    fits_write_errmark();
    fits_open_file(&root, rootFile.data(), READONLY, &opened);
    fits_clear_errmark();
    if (opened != FYR__FITSOK) return;
    Refusal refusal;
    if (walkToTheEnd(root, refusal) == NO_QUOTE) {
        *fstat = NO_QUOTE;
        refusal.report();
    }
    int closed = FYR__FITSOK;
    fits_close_file(root, &closed);
}

} // namespace fyr
