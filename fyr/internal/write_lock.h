// The advisory lock that keeps two processes from writing one FITS file,
// and the record of the disk files this process holds open through fyr.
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
// POSIX lock would be), and it is never waited for. A child made by fork
// shares the descriptor: the close that gives the lock back unlocks it
// before it closes the descriptor, so that a child that never touches the
// file keeps no lock. The same process opening the file again while it is
// open for writing gets CFITSIO's shared handle, which holds the lock
// already; a second handle on the same file under another name is refused
// like another process.
//
// Within one process CFITSIO shares its buffers between handles of one
// file only when all are open for writing: a handle open for reading
// beside one open for writing reads from the disk what the writer's
// buffers may have moved (a grown header shifts the data behind it). A
// file is therefore held in one mode at a time in a process: an open for
// reading of a file held for writing, and an open for writing of one held
// for reading, are refused with a report.
//
// The disk file is found by the name the file was opened by, which may be
// relative: its descriptor, taken at the open, is what later calls use,
// so that a change of folder between the open and the close does not
// make them look at another file.
#ifndef FYR_WRITE_LOCK_H
#define FYR_WRITE_LOCK_H

#include <fitsio.h>

#include <string>

namespace fyr {

// Takes the write lock for `file`, open under `unit`, until
// releaseWriteLock(unit). When another process holds it, reports
// "<routine>: Another process is writing the FITS file <name>, so it is
// not opened for writing." with FYR__ERROR and returns false; when this
// process holds the file open for reading, "<routine>: The FITS file
// <name> is open for reading in this process, so it is not opened for
// writing." Files that are no disk file open for writing (a plain one or
// a compressed one written at the close) take none (true); on file systems
// without such locks the file is held without one.
bool lockForWriting(int unit, fitsfile *file, const char *routine, int *status);

// Records `file`, open for reading under `unit`, as held for reading until
// releaseWriteLock(unit). When this process holds it for writing, reports
// "<routine>: The FITS file <name> is open for writing in this process, so
// it is not opened for reading." with FYR__ERROR and returns false. A file
// that is no disk file read in place (a copy in memory) is not held (true).
bool holdForReading(int unit, fitsfile *file, const char *routine, int *status);

// Whether another process holds the write lock of the disk file `path`
// (a lock of this process's own does not count): asked before a create
// replaces a file. False when it cannot tell.
bool writeLockedElsewhere(const std::string &path);

// Asked before `name` (CFITSIO's extended syntax allowed) is opened in
// `rwmode`, whose file may be one that another process has only begun to
// create: true unless the open would be refused as lockForWriting (for
// READWRITE) or holdForReading (for READONLY) refuses it; then it reports
// as they do, with `name`, and returns false.
bool mayOpen(const char *name, int rwmode, const char *routine, int *status);

// mayOpen for writing.
bool notWrittenElsewhere(const char *name, const char *routine, int *status);

// The descriptor of the disk file behind `handle`, held for writing by this
// process, open for writing since the open or create; -1 when it has none.
// Valid until the handle's write lock is given back.
int heldDescriptor(const void *handle);

// Gives back what lockForWriting or holdForReading took for `unit`; the
// lock goes when the last unit of its handle gives it back. A unit without
// one is no error.
void releaseWriteLock(int unit);

} // namespace fyr

#endif
