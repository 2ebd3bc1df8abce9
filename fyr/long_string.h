// String keywords whose value may take more than one card, as CFITSIO's
// fits_write_key_longstr writes them: the long-string convention that
// CFITSIO and astropy read (the value continued on CONTINUE cards, each
// part but the last ending in '&').
#ifndef FYR_LONG_STRING_H
#define FYR_LONG_STRING_H

#include <string_view>

namespace fyr {

// Whether fits_write_key_longstr writes `value` soundly. Each quote takes
// two columns of a card, and CFITSIO gives each card's part 68 columns less
// one for every quote among the next 68 characters: where quotes crowd a
// stretch of the value (16 in 68 characters, with a comment of 47, already
// do), CFITSIO writes CONTINUE cards without end, or a part that reads back
// as something else. A value whose every 68 characters hold at most
// MOST_QUOTES quotes (paths and notes with apostrophes) is written and read
// back whole.
constexpr int MOST_QUOTES = 8;
bool longStringWritable(std::string_view value);

// The cards that fits_write_key_longstr adds for `keyword` = `value` /
// `comment` (it shortens the last part so that the comment fits whole
// behind it), counted by writing them into a header in memory, so that the
// room for a header's growth is reckoned from CFITSIO's own rule. 0 when
// CFITSIO cannot make them; `value` must be writable.
int longStringCards(std::string_view keyword, std::string_view value, std::string_view comment);

} // namespace fyr

#endif
