// The run-time check of CFITSIO's version; see cfitsio_version.h.
#include "cfitsio_version.h"

#include <fyr.h>
#include <fyrenv/errors.h>

#include <fitsio.h>

#include <cmath>
#include <string>

namespace fyr {

namespace {

struct MajorMinor {
    int major;
    int minor;
};

// CFITSIO gives its version as major + minor / 100 + micro / 10000.
MajorMinor majorMinorOf(float version) {
    // The product in float can land just under a whole number, which the floor would take down to
    // the version before; the 0.01 prevents that. The floor drops the micro part: 4.0205 gives
    // 402.06, then 402, split into major 4 and minor 2.
    int hundredths = static_cast<int>(std::lround(std::floor(version * 100.0f + 0.01f)));
    return {hundredths / 100, hundredths % 100};
}

std::string textOf(MajorMinor version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

} // namespace

bool cfitsioVersionMatches(float loaded, const char *routine, int *status) {
    // A false returned here tells nothing about the version, only that an earlier error stands.
    if (*status != 0) return false;
    const MajorMinor built{CFITSIO_MAJOR, CFITSIO_MINOR};
    const MajorMinor found = majorMinorOf(loaded);
    // The micro version plays no part: 4.0205 and 4.0210 both count as 4.2.
    if (found.major == built.major && found.minor == built.minor) return true;
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("BUILT", textOf(built).c_str());
    setToken("LOADED", textOf(found).c_str());
    reportError(" ",
                "^ROUTINE: fyr was built against CFITSIO ^BUILT, but CFITSIO ^LOADED is loaded; "
                "rebuild fyr against the CFITSIO it runs with.",
                status);
    return false;
}

bool loadedCfitsioMatches(const char *routine, int *status) {
    // Initialised on the first call only, which C++ makes safe between threads; the comparison
    // still runs at each call, so a mismatch is reported under each routine's own name.
    static const float loaded = [] {
        float version = 0;
        fits_get_version(&version);
        return version;
    }();
    return cfitsioVersionMatches(loaded, routine, status);
}

} // namespace fyr
