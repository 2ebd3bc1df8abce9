// HISTORY texts as a header holds them: whole, continued on as many
// HISTORY cards as they take, each byte that a header cannot hold (codes
// outside 32-126: control characters, bytes of UTF-8 such as those of "é")
// shown as \xNN, the form reports show such bytes in.
#ifndef FYR_HISTORY_TEXT_H
#define FYR_HISTORY_TEXT_H

#include <fitsio.h>

#include <string_view>

namespace fyr {

// Appends `text`, in its written form, as HISTORY cards at the end of the
// current header; CFITSIO continues it on further cards after 72
// characters. Does nothing while `fstat` is set.
void writeHistoryText(fitsfile *file, std::string_view text, int &fstat);

} // namespace fyr

#endif
