// Completion of FITS file paths, shared by the routines that open and
// create files: a file name without an extension gets ".fit", placed
// between the root name and any CFITSIO extended-syntax suffix.
#ifndef FYR_PATH_COMPLETION_H
#define FYR_PATH_COMPLETION_H

#include "text.h"

#include <string>

namespace fyr {

// Completes `path`, whose used length is not 0, into `file` and sets
// `length` to the characters of the completed name. `fstat` is the FITSIO
// status of the root-name parse; when the parse fails, the name is the path
// unchanged and `fstat` tells. A completed name that would not fit in
// FYR__MXPTH characters is never cut, since a cut name would open another
// file: it is reported under `routine` ("FYR_OPEN"), *status is set and
// false returned.
//
// `opening`: the name is of a file to open, which may be one that has no
// type. A name that completion would change is kept as it is when the
// completed name is no file (nor one of the compressed files that CFITSIO
// opens in its place) and the name itself is a regular file, so that the
// file "rawdata" is opened while "m31" still opens "m31.fit". A created
// file always gets ".fit".
bool completePath(const CharArg &path, const char *routine, PathText &file, int &length, int &fstat,
                  int *status, bool opening = false);

// `name` of a file or folder as an absolute name, made with the current
// folder now when it is relative: for a name that must still mean the same
// file after a change of folder. Unchanged when the current folder cannot
// be had.
std::string absoluteName(const std::string &name);

} // namespace fyr

#endif
