// The access mode that fyr_open's mode argument asks for, and fyr_open's
// work, shared by fyr_open and fyr_assoc.
#ifndef FYR_OPEN_MODE_H
#define FYR_OPEN_MODE_H

#include "text.h"

namespace fyr {

// READONLY for "READ", READWRITE for "UPDATE" into `rwmode`: the text
// upper-cased, its blanks removed, only its start counting (READONLY,
// "Read Only", UPDATES ...), READ tried first. False when it asks for
// neither, reported "FYR_OPEN: Illegal mode '^M' supplied: must be 'READ'
// or 'UPDATE'." with FYR__ERROR.
bool accessMode(const CharArg &mode, int &rwmode, int *status);

// fyr_open's work, on a status of 0, for fyr_open and fyr_assoc: opens
// `path` in `mode` under a new unit in *funit (FYR__NOLUN after a
// failure). An open for writing of a name that makes CFITSIO open a copy
// in memory is refused as `routine`'s (write_access.h), so that each
// routine reports it as its own.
void openNamedFile(const CharArg &path, const CharArg &mode, const char *routine, int *funit,
                   int *blockf, int *status);

} // namespace fyr

#endif
