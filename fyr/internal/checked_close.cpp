// The checked close; see checked_close.h.
#include "checked_close.h"

#include "cfitsio_private.h"
#include "disk_room.h"
#include "fitsio_units.h"
#include "replaced_file.h"
#include "write_lock.h"
#include <fyr.h>

#include <sys/stat.h>

#include <string>

namespace fyr {

namespace {

// Whether the disk holds fewer bytes of a file open for writing than
// CFITSIO has written to it. CFITSIO's flush pushes its buffers to the
// system but does not look at the system's answer, so a full disk shows
// only as a file shorter than its logical size. Files that are not plain
// disk files (standard output, memory) are not looked at. The file is the
// one the open found (its held descriptor), whatever its name means now.
bool writesLost(fitsfile *file) {
    std::string disk = writableDiskFile(file);
    if (disk.empty()) return false;
    struct stat onDisk;
    int descriptor = heldDescriptor(cfitsio::sharedFile(file));
    bool known =
        descriptor >= 0 ? fstat(descriptor, &onDisk) == 0 : stat(disk.c_str(), &onDisk) == 0;
    return known && onDisk.st_size < cfitsio::logicalFileSize(file);
}

} // namespace

// A file open for reading has nothing to flush, and CFITSIO's flush reads
// the current header again: for a header of many cards that would be a
// second pass over it at every close.
int flushChecked(fitsfile *file) {
    int fstat = FYR__FITSOK;
    int mode = READONLY;
    fits_file_mode(file, &mode, &fstat);
    if (mode == READWRITE) fits_flush_file(file, &fstat);
    if (fstat == FYR__FITSOK && writesLost(file)) {
        fstat = WRITE_ERROR;
        ffpmsg("The system refused to write part of the file (is the disk full?).");
    }
    return fstat;
}

void closeChecked(int unit, const std::function<void(int fstat)> &reportFailure, int *status) {
    fitsfile *file = unitFile(unit);
    if (file == nullptr) return;
    const void *handle = cfitsio::sharedFile(file);
    int fstat = flushChecked(file);
    if (fstat > FYR__FITSOK) reportFailure(fstat);
    // The file is closed either way, under a status of its own, so that its
    // handle and unit are not lost. After a failed flush the close fails on
    // the same buffers: one chain tells it.
    int closeStatus = FYR__FITSOK;
    closeUnit(unit, &closeStatus);
    if (closeStatus > FYR__FITSOK && fstat > FYR__FITSOK) fits_clear_errmsg();
    if (closeStatus > FYR__FITSOK && fstat == FYR__FITSOK) reportFailure(closeStatus);
    releaseWriteLock(unit);
    bool closedWell = fstat <= FYR__FITSOK && closeStatus <= FYR__FITSOK;
    finishReplacement(unit, handle, closedWell, status);
}

} // namespace fyr
