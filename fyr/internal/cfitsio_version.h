// The check that the CFITSIO loaded at run time is the one fyr was compiled
// against. cfitsio_private.h reads CFITSIO's file structure with the layout
// its headers gave at compile time, and CFITSIO changes that layout between
// minor versions: a library of another major or minor version is refused
// rather than read wrongly.
#ifndef FYR_INTERNAL_CFITSIO_VERSION_H
#define FYR_INTERNAL_CFITSIO_VERSION_H

namespace fyr {

// Whether a CFITSIO whose fits_get_version is `loaded` has the major and
// minor version fyr was compiled against; if not, sets *status to
// FYR__ERROR and reports, naming `routine`:
//   "^ROUTINE: fyr was built against CFITSIO ^BUILT, but CFITSIO ^LOADED is
//    loaded; rebuild fyr against the CFITSIO it runs with."
// (^BUILT and ^LOADED as major.minor). Nothing is done under a bad status.
bool cfitsioVersionMatches(float loaded, const char *routine, int *status);

// cfitsioVersionMatches for the CFITSIO of this process, asked once.
bool loadedCfitsioMatches(const char *routine, int *status);

} // namespace fyr

#endif
