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

// Writes the chosen cards of HDUs, one file after another: as text, the
// cards under a line "# HDU n in FILE:" for each HDU; as CSV, a line
// "file,hdu,keyword,value,comment" and then a line a card; as JSON, one
// array of an object a card with those members (hdu a number). The value
// is the text CFITSIO parses out of the card, as the card holds it (a
// string in its quotes, so that it stays apart from a number); a card
// without a value (COMMENT, HISTORY, blank, CONTINUE) has an empty one and
// its text as comment.
class CardListing {
  public:
    // `keywords`: CFITSIO templates (* ? and # as wildcards, any case); all
    // cards when empty.
    CardListing(Format format, std::vector<std::string> keywords);
    ~CardListing();
    CardListing(const CardListing &) = delete;
    CardListing &operator=(const CardListing &) = delete;

    // The chosen cards of the current HDU; false after a report, when its
    // card count cannot be had.
    bool listCurrentHdu(fitsfile *file, int *status);

  private:
    bool chosen(const char *keyword) const;
    void write(const std::string &file, int hdu, const char *card);

    Format format_;
    std::vector<std::string> keywords_;
    bool anyCard_ = false;
};

} // namespace tools

#endif
