// The access mode of a mode argument; see open_mode.h.
#include "open_mode.h"

#include <fitsio.h>
#include <fyrenv/errors.h>

#include <string>

namespace fyr {

namespace {

// Maps a mode text to CFITSIO's access mode by how its normalised copy starts; a text matching
// neither word is reported and leaves `rwmode` untouched.
constexpr int MODE_CHARACTERS = 20;

} // namespace

bool accessMode(const CharArg &mode, int &rwmode, int *status) {
    FixedText<MODE_CHARACTERS> buffer(mode.whole());
    toUpper(buffer.data(), buffer.size);
    // Must precede the prefix tests: " up date" becomes "UPDATE" and matches.
    removeBlanks(buffer.data(), buffer.size);
    if (buffer.whole().starts_with("READ")) {
        rwmode = READONLY;
        return true;
    }
    if (buffer.whole().starts_with("UPDATE")) {
        rwmode = READWRITE;
        return true;
    }
    *status = FYR__ERROR;
    // Taken from the argument, not the upper-cased `buffer`, so the report shows the caller's own
    // spelling.
    setToken("M", std::string(mode.whole()).c_str());
    reportError(" ", "FYR_OPEN: Illegal mode '^M' supplied: must be 'READ' or 'UPDATE'.", status);
    return false;
}

} // namespace fyr
