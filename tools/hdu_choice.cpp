// HDUs chosen by number or name; see hdu_choice.h.
#include "hdu_choice.h"

#include "command_line.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include <climits>

namespace tools {

namespace {

// INT_MAX as the upper bound makes the narrowing cast to int lossless; *value is untouched on
// failure.
bool readCount(const std::string &text, int *value) {
    long number = 0;
    if (!readWholeNumber(text.c_str(), 0, INT_MAX, &number)) return false;
    *value = static_cast<int>(number);
    return true;
}

} // namespace

// Parses into a local and copies it out only on success, so a rejected text leaves *choice as it
// was.
bool readHduChoice(const char *text, HduChoice *choice) {
    HduChoice read;
    read.given = text;
    if (read.given.empty()) return false;
    // Digits alone are an HDU number, so an EXTNAME of "3" can only be asked for with a version:
    // "3,0" gives name "3" and any version.
    if (read.given.find_first_not_of("0123456789") == std::string::npos) {
        if (!readCount(read.given, &read.number) || read.number < 1) return false;
        *choice = read;
        return true;
    }
    std::size_t comma = read.given.find(',');
    read.name = read.given.substr(0, comma);
    if (read.name.empty()) return false;
    if (comma != std::string::npos && !readCount(read.given.substr(comma + 1), &read.version))
        return false;
    *choice = read;
    return true;
}

bool moveToChosenHdu(fitsfile *file, const HduChoice &choice, int *status) {
    if (*status != 0) return false;
    // CFITSIO's code stays in a local status, so that a missing HDU can be told from other
    // failures before *status is set.
    int fstat = 0;
    int hdutype = 0;
    if (choice.number != 0) {
        fyrMoveToHdu(file, choice.number, &hdutype, &fstat);
    } else {
        fyrMoveToNamedHdu(file, ANY_HDU, choice.name.c_str(), choice.version, &fstat);
    }
    if (fstat == BAD_HDU_NUM || fstat == END_OF_FILE) {
        // Drops CFITSIO's own messages, since the report below replaces them.
        fits_clear_errmsg();
        *status = FYR__ERROR;
        char name[FLEN_FILENAME] = "";
        int named = 0;
        fits_file_name(file, name, &named);
        setToken("F", name);
        setToken("HDU", choice.given.c_str());
        reportError(" ", "^F has no HDU ^HDU.", status);
    } else if (fstat != 0) {
        setToken("HDU", choice.given.c_str());
        fyrFioer(fstat, " ", " ", "Failed to move to HDU ^HDU.", status);
    }
    return *status == 0;
}

} // namespace tools
