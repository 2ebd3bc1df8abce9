// HISTORY texts as a header holds them; see history_text.h.
#include "history_text.h"

#include "visible_text.h"

namespace fyr {

void writeHistoryText(fitsfile *file, std::string_view text, int &fstat) {
    fits_write_history(file, env::visibleText(text, env::isFitsByte).c_str(), &fstat);
}

} // namespace fyr
