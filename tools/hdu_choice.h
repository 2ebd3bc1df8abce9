// An HDU chosen on fyrhead's command line (-e, --hdu).
#ifndef FYR_TOOLS_HDU_CHOICE_H
#define FYR_TOOLS_HDU_CHOICE_H

#include <fitsio.h>

#include <string>

namespace tools {

// "3" is HDU 3 (1 is the primary HDU, as the listing numbers them);
// "EVENTS" the first HDU whose EXTNAME (or HDUNAME) is EVENTS, and
// "EVENTS,2" the one of EXTVER 2.
struct HduChoice {
    std::string given;
    int number = 0; // 0: by name
    std::string name;
    int version = 0; // 0: any
};

// Reads a choice; false for an empty one, a number below 1 or a version
// that is no number.
bool readHduChoice(const char *text, HduChoice *choice);

// Makes the chosen HDU current, through the guarded moves; false after a
// report (with the general error status) that the file has no such HDU or
// that CFITSIO failed.
bool moveToChosenHdu(fitsfile *file, const HduChoice &choice, int *status);

} // namespace tools

#endif
