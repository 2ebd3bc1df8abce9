// String keywords whose value may take more than one card; see
// long_string.h.
#include "long_string.h"

#include <fyr.h>

#include <fitsio.h>

#include <algorithm>
#include <string>

namespace fyr {

namespace {

// The characters CFITSIO looks at ahead for the quotes of one card's part.
constexpr std::size_t PART_WINDOW = 68;

} // namespace

bool longStringWritable(std::string_view value) {
    // The quotes in a window of PART_WINDOW characters, slid along.
    int quotes = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\'') ++quotes;
        if (i >= PART_WINDOW && value[i - PART_WINDOW] == '\'') --quotes;
        if (quotes > MOST_QUOTES) return false;
    }
    return true;
}

int longStringCards(std::string_view keyword, std::string_view value, std::string_view comment) {
    fitsfile *scratch = nullptr;
    int fstat = FYR__FITSOK;
    int before = 0;
    int after = 0;
    // CFITSIO's messages about a failure here are dropped, none other.
    fits_write_errmark();
    fits_create_file(&scratch, "mem://", &fstat);
    fits_create_img(scratch, BYTE_IMG, 0, nullptr, &fstat);
    fits_get_hdrspace(scratch, &before, nullptr, &fstat);
    fits_write_key_longstr(scratch, std::string(keyword).c_str(), std::string(value).c_str(),
                           std::string(comment).c_str(), &fstat);
    fits_get_hdrspace(scratch, &after, nullptr, &fstat);
    bool made = fstat == FYR__FITSOK;
    if (scratch != nullptr) {
        int ignored = FYR__FITSOK;
        fits_close_file(scratch, &ignored);
    }
    if (!made) fits_clear_errmark();
    return made ? after - before : 0;
}

} // namespace fyr
