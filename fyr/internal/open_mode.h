// The access mode that fyr_open's mode argument asks for, read once for
// fyr_open and for fyr_assoc, which must know whether its file is to be
// written.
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

} // namespace fyr

#endif
