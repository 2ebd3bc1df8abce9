// Checks before the first write into a file; see write_access.h.
#include "write_access.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fyr {

namespace {

constexpr std::string_view MEMORY_DRIVER = "mem://";

} // namespace

bool openForWriting(fitsfile *file, const char *routine, int *status) {
    int fstat = FYR__FITSOK;
    int mode = READWRITE;
    char name[FLEN_FILENAME] = "";
    fits_file_mode(file, &mode, &fstat);
    // A failed mode query also returns true and its code stays in the local fstat, so only a mode
    // known to be READONLY is refused.
    if (fstat != FYR__FITSOK || mode != READONLY) return true;
    fits_file_name(file, name, &fstat);
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("F", name);
    reportError(" ", "^ROUTINE: The FITS file ^F is open read-only, so nothing is written to it.",
                status);
    return false;
}

bool notAMemoryCopy(fitsfile *file, const char *name, const char *routine, int *status) {
    int fstat = FYR__FITSOK;
    char driver[FLEN_FILENAME] = "";
    fits_url_type(file, driver, &fstat);
    std::string_view given(name);
    given.remove_prefix(std::min(given.find_first_not_of(' '), given.size()));
    // MEMORY_DRIVER being a string_view makes this compare characters; with a plain char pointer
    // it would compare addresses and never match.
    if (fstat != FYR__FITSOK || driver != MEMORY_DRIVER || given.starts_with(MEMORY_DRIVER))
        return true;
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("F", name);
    reportError(" ",
                "^ROUTINE: The FITS file name ^F selects a copy of the file in memory, so nothing "
                "written would reach the disk.",
                status);
    return false;
}

} // namespace fyr
