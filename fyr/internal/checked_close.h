// The close that fyr_close and fyr_scadc share: nothing passes as closed
// that did not reach the disk, and what the open or create began for
// writing ends with it.
#ifndef FYR_CHECKED_CLOSE_H
#define FYR_CHECKED_CLOSE_H

#include <fitsio.h>

#include <functional>

namespace fyr {

// Closes the file CFITSIO holds under `unit` (the unit stays reserved, as
// after CFITSIO's own close). A file open for writing is flushed first and
// checked against what the disk holds: the system refuses the last writes
// of a full disk only when they are pushed out, and CFITSIO's close does
// not look at that. Then the file's write lock is given back
// (write_lock.h) and an overwrite it made is finished (replaced_file.h):
// the old file removed after a good close, kept after a failed one.
//
// `reportFailure` is called once, with the FITSIO status of the first
// failure (its CFITSIO messages on the stack), before any report of the
// overwrite. A unit under which CFITSIO holds no file is left alone.
void closeChecked(int unit, const std::function<void(int fstat)> &reportFailure, int *status);

// Flushes `file` when it is open for writing and checks that what CFITSIO
// wrote reached the disk; the FITSIO status, a failure's message on
// CFITSIO's stack.
int flushChecked(fitsfile *file);

} // namespace fyr

#endif
