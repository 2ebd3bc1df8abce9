// Checks a routine makes before its first write into a file, so that a
// write that cannot reach the file is refused with a report instead of
// passing with status 0.
//
// CFITSIO lets a write into a file open read-only go ahead in its buffers
// (and crashes in its column writers when a new HDU has been made): the
// failure shows only at the close, or never. A name with a filter or a row
// or column selection ("out.fits[EVENTS][col A]") makes CFITSIO open a copy
// of the file in memory, whose writes are lost at the close.
#ifndef FYR_WRITE_ACCESS_H
#define FYR_WRITE_ACCESS_H

#include <fitsio.h>

namespace fyr {

// True when `file` is open for writing. A file open read-only is reported
// "<routine>: The FITS file <name> is open read-only, so nothing is written
// to it." with FYR__ERROR, and false returned.
bool openForWriting(fitsfile *file, const char *routine, int *status);

// True unless `file`, opened for writing by the name `name`, is a copy
// that CFITSIO made in memory: that is reported "<routine>: The FITS file
// name <name> selects a copy of the file in memory, so nothing written
// would reach the disk." with FYR__ERROR, and false returned. A name that
// asks for a memory file itself ("mem://...") is no copy. CFITSIO opens
// such a copy for writing whatever mode was asked for: only the caller
// knows whether it is to be written.
bool notAMemoryCopy(fitsfile *file, const char *name, const char *routine, int *status);

} // namespace fyr

#endif
