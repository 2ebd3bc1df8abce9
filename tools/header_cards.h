// The cards of a header as fyrhead lists them when keywords are chosen or
// a machine-readable form is asked for: each card parsed by CFITSIO into
// its keyword, value and comment.
#ifndef FYR_TOOLS_HEADER_CARDS_H
#define FYR_TOOLS_HEADER_CARDS_H

#include "text_formats.h"

#include <fitsio.h>

#include <string>
#include <vector>

namespace tools {

// The typed value of a card's value text as CFITSIO parses it out of the
// card (cardValue("'O''Hara  '") is the string "O'Hara"): a string without
// its quotes, its '' undone and its trailing blanks dropped; T and F
// logicals; integers and reals as JSON numbers with every digit of the
// card (an integer beyond 64 bits a string); a complex value a pair; an
// empty text undefined. A text CFITSIO cannot type stays a string as it is.
Value cardValue(const std::string &text);

// A card split by CFITSIO into its keyword, value text (as the card holds
// it; empty when it has none) and comment (a commentary card's text).
struct CardParts {
    std::string keyword;
    std::string value;
    std::string comment;
};
CardParts cardParts(const char *card);

// Whether the current HDU is a tile-compressed image, which a file holds
// as a binary table and CFITSIO presents as an image.
bool isCompressedImage(fitsfile *file);

// The cards of the header CFITSIO presents for the current HDU, a
// tile-compressed image: the image's, as it would be uncompressed (without
// END); false after a report.
bool imageHeader(fitsfile *file, std::vector<std::string> *cards, int *status);

// Writes the chosen cards of HDUs, one file after another: as text, the
// cards under a line "# HDU n in FILE:" for each HDU (which says so of a
// tile-compressed image); as CSV, a line
// "file,hdu,keyword,value,comment" and then a line a card; as JSON, one
// array of an object a card with those members (hdu a number, value
// typed by cardValue). A card without a value (COMMENT, HISTORY, blank)
// has an undefined one and its text as comment. In CSV and JSON a long
// string is one record: its pieces on the CONTINUE cards after it joined
// (without the "&" that ends each but the last), as are their comments
// (a blank between two).
class CardListing {
  public:
    // `keywords`: CFITSIO templates (* ? and # as wildcards, any case); all
    // cards when empty. `imageHeaders`: the cards of a tile-compressed
    // image are those of its image header, as CFITSIO presents it, in
    // place of the binary table's that the file holds.
    CardListing(Format format, std::vector<std::string> keywords, bool imageHeaders = false);
    ~CardListing();
    CardListing(const CardListing &) = delete;
    CardListing &operator=(const CardListing &) = delete;

    // The chosen cards of the current HDU; false after a report, when its
    // card count cannot be had.
    bool listCurrentHdu(fitsfile *file, int *status);

    // A card parsed into its parts (header_cards.cpp).
    struct Card;

  private:
    bool chosen(const char *keyword) const;
    void write(const std::string &file, int hdu, const Card &card);

    Format format_;
    std::vector<std::string> keywords_;
    bool imageHeaders_;
    bool anyCard_ = false;
};

} // namespace tools

#endif
