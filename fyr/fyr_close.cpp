// fyr_close: closes the FITS file open under a unit and gives the unit back.
//
// Given and returned:
//   funit   int   the unit; FYR__NOLUN on return in every case
//   status  int   inherited status; NOT tested on entry
//
// The one routine that works whatever the status, so that callers can
// release a file on their way out of an error. Its work runs inside an
// error context: a non-zero entry status comes back unchanged and the
// reports already pending stay, with any close failure reported behind
// them. Otherwise the status is 0, or FYR__ERROR after a failed close.
//
// Reports: the fyr_fioer chain for "Error closing FITS file ^P." with
// routine "FTCLOS" (or "Error closing FITS file." when CFITSIO gives no
// name).
//
// Notes:
// 1. funit already FYR__NOLUN: nothing at all is done.
// 2. A unit under which CFITSIO holds no file (an open that failed, a unit
//    only reserved) is given back without any CFITSIO call through its
//    missing handle, and without a report.
// 3. The unit goes back to the allocator even after a failed close; units
//    that a C caller's pointer received from CFITSIO are accepted too.
// 4. The file's buffers are flushed, and the result tested, before it is
//    closed: a write the system refuses (a full disk) is a failed close,
//    reported as above, never a success.
#include "fyr_routines.h"

#include "boundary.h"
#include "disk_room.h"
#include "fitsio_units.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <sys/stat.h>

namespace {

using fyr::PathText;

void reportCloseFailure(int fstat, const PathText &name, int *status) {
    if (!name.isBlank()) {
        setToken("P", name.c_str());
        fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file ^P.", status);
    } else {
        fyr::fioer(fstat, " ", "FTCLOS", "Error closing FITS file.", status);
    }
}

// Whether the disk holds fewer bytes of a file open for writing than
// CFITSIO has written to it. CFITSIO's flush pushes its buffers to the
// system but does not look at the system's answer, so a full disk shows
// only as a file shorter than its logical size. Files that are not plain
// disk files (standard output, memory) are not looked at.
bool writesLost(fitsfile *file) {
    if (!fyr::isWritableDiskFile(file)) return false;
    struct stat onDisk;
    return stat(file->Fptr->filename, &onDisk) == 0 && onDisk.st_size < file->Fptr->logfilesize;
}

void closeFile(int *funit, int *status) {
    fitsfile *file = fyr::unitFile(*funit);
    if (file == nullptr) return;
    int fstat = FYR__FITSOK;
    char nameBuffer[FLEN_FILENAME] = "";
    fits_file_name(file, nameBuffer, &fstat);
    PathText name(nameBuffer);
    // The system refuses the last writes of a full disk only when they are
    // pushed out, and CFITSIO's close does not look at that: flushing first
    // and testing the result keeps a file that never reached the disk from
    // passing as closed. The file is closed either way, under a status of
    // its own, so that its handle and unit are not lost.
    // A file open for reading has nothing to flush, and CFITSIO's flush
    // reads the current header again: for a header of many cards that
    // would be a second pass over it at every close.
    int mode = READONLY;
    fits_file_mode(file, &mode, &fstat);
    if (mode == READWRITE) fits_flush_file(file, &fstat);
    if (fstat == FYR__FITSOK && writesLost(file)) {
        fstat = WRITE_ERROR;
        ffpmsg("The system refused to write part of the file (is the disk full?).");
    }
    if (fstat > FYR__FITSOK) reportCloseFailure(fstat, name, status);
    // After a failed flush the close fails on the same buffers: one chain
    // tells it.
    int closeStatus = FYR__FITSOK;
    ftclos_(funit, &closeStatus);
    if (closeStatus > FYR__FITSOK && fstat > FYR__FITSOK) fits_clear_errmsg();
    if (closeStatus > FYR__FITSOK && fstat == FYR__FITSOK)
        reportCloseFailure(closeStatus, name, status);
}

} // namespace

extern "C" void fyr_close_(int *funit, int *status) {
    if (*funit == FYR__NOLUN) return;
    fyr::ErrorContext context(status);
    fyr::atBoundary("FYR_CLOSE", status, [&] {
        closeFile(funit, status);
        releaseUnit(*funit, status);
        *funit = FYR__NOLUN;
    });
}
