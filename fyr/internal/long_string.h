// String keywords whose value may take more than one card: the long-string
// convention that CFITSIO and astropy read (the value continued on CONTINUE
// cards, each part but the last ending in '&', the comment behind the
// last part).
//
// The cards are made here, not by fits_write_key_longstr. Its parts shrink
// by one character for each quote among the next 68 and its rule for
// keeping the comment whole miscounts quotes: on values with quotes it
// writes CONTINUE cards without end (68 quotes; or a handful of quotes and
// a comment of 47 characters) or parts that read back as another value.
// The cards here are the ones it writes for a value without quotes; a value
// with quotes is split where its parts fill their cards, a quote (written
// twice) never split.
#ifndef FYR_LONG_STRING_H
#define FYR_LONG_STRING_H

#include "text.h"

#include <fitsio.h>

#include <string_view>
#include <vector>

namespace fyr {

// The cards of `keyword` = `value` / `comment`: the keyword's card, then
// CONTINUE cards. `keyword` has at most eight characters, `comment` at
// most 47. Makes nothing while `fstat` is set, and sets it when CFITSIO
// refuses to make a card.
std::vector<Card> longStringCards(std::string_view keyword, std::string_view value,
                                  std::string_view comment, int &fstat);

// Appends those cards at the end of the current header. Does nothing while
// `fstat` is set.
void writeLongString(fitsfile *file, std::string_view keyword, std::string_view value,
                     std::string_view comment, int &fstat);

} // namespace fyr

#endif
