// The advisory lock that keeps two processes from writing one FITS file.
//
// CFITSIO keeps a file's header and data in buffers of its own: two
// processes that update one file each write their own idea of it, and the
// later close silently undoes the other's work. An open for update and a
// create therefore take an advisory write lock on the disk file, released
// when the file is closed; a second writer is refused with a report, while
// readers, which take no lock, are never held up.
//
// The lock is an open-file-description lock (F_OFD_SETLK) on a descriptor
// of its own: it belongs to that descriptor, so it is not dropped when some
// other descriptor of the same file in the process is closed (as a classic
// POSIX lock would be), and it is never waited for. The same process
// opening the file again while it is open for writing gets CFITSIO's
// shared handle, which holds the lock already; a second handle on the same
// file under another name is refused like another process.
#ifndef FYR_WRITE_LOCK_H
#define FYR_WRITE_LOCK_H

#include <fitsio.h>

#include <string>

namespace fyr {

// Takes the write lock for `file`, open under `unit`, until
// releaseWriteLock(unit). When another process holds it, reports
// "<routine>: Another process is writing the FITS file <name>, so it is
// not opened for writing." with FYR__ERROR and returns false. Files that
// are no plain disk file open for writing, and file systems without such
// locks, take none (true).
bool lockForWriting(int unit, fitsfile *file, const char *routine, int *status);

// Whether another process holds the write lock of the disk file `path`
// (a lock of this process's own does not count): asked before an open for
// writing, whose file may be one that the other process has only begun
// to create, and before a create replaces a file. False when it cannot
// tell.
bool writeLockedElsewhere(const std::string &path);

// True unless another process holds the write lock of the disk file that
// `name` (CFITSIO's extended syntax allowed) opens: then it reports as
// lockForWriting does and returns false.
bool notWrittenElsewhere(const char *name, const char *routine, int *status);

// Gives back what lockForWriting took for `unit`; the lock goes when the
// last unit of its handle gives it back. A unit without one is no error.
void releaseWriteLock(int unit);

} // namespace fyr

#endif
