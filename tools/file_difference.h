// The differences between two FITS files, HDU by HDU, as fyrdiff finds
// and prints them.
#ifndef FYR_TOOLS_FILE_DIFFERENCE_H
#define FYR_TOOLS_FILE_DIFFERENCE_H

#include <fitsio.h>

#include <string>
#include <vector>

namespace tools {

// What a comparison looks at and how closely.
struct Comparison {
    // CFITSIO templates (* ? # wildcards, any case) of keywords whose cards
    // are not compared.
    std::vector<std::string> ignoredKeywords;
    bool compareComments = true;
    // Two numbers are the same when |a - b| <= absolute + relative * |b|.
    double relative = 0;
    double absolute = 0;
    // The differences shown of each kind in an HDU (its count always).
    long shown = 10;
};

// Compares the files `a` and `b` (named `nameA` and `nameB` in the
// differences), both open, HDU by HDU: the number of HDUs; for each HDU
// both files hold, its kind, its header card by card (keywords in the
// order of the first file; repeated keywords and commentary cards by their
// order) and its data: an image element by element, a table column by
// column (names, formats, then the values, row by row). The values are
// compared as CFITSIO reads them (scaled, undefined elements equal to each
// other and to nothing else), numbers within the tolerances. Prints each
// difference to standard output, under a line for its HDU; returns
// whether the files differ. `*status` is set (after a report) when a file
// cannot be read.
bool compareFiles(fitsfile *a, fitsfile *b, const std::string &nameA, const std::string &nameB,
                  const Comparison &comparison, int *status);

} // namespace tools

#endif
