// fyr_new: creates a new FITS file with a minimal primary header.
//
// Given:
//   path    character  the file, completed as by fyr_open
//   blockf  int        blocking factor, passed to CFITSIO unchanged
//   ovrwrt  logical    remove an existing file of that name first
// Returned:
//   funit   int        the new file's unit, open for writing, its primary
//                      HDU current; FYR__NOLUN on any failure
// Given and returned:
//   status  int        inherited status
//
// The primary header is SIMPLE = T, BITPIX = 8, NAXIS = 0, EXTEND = T with
// no data, ready for extensions.
//
// Reports (blank names):
//   "FYR_NEW: Zero-length path supplied for new FITS file."
//   "Error creating the FITS file ^F  because it already exists." when the
//     create failed and the file exists: CFITSIO's own messages about it
//     are cleared, now and for later reports
//   otherwise the fyr_fioer chain for "Error creating the output FITS
//     file ^F." with routine "FTINIT"; an over-long path; the allocator's
//     own report.
//
// Notes:
// 1. A failed removal of the old file is silent; the create goes ahead and
//    reports the existing file if it is still there.
// 2. After any failure no file stays open and the unit is back with the
//    allocator. A file that was created but whose primary header could not
//    be written is closed and removed, and the "FTINIT" chain reports it
//    (the file did not exist before, so the already-exists text would be
//    wrong).
#include "fyr_routines.h"

#include "boundary.h"
#include "fitsio_units.h"
#include "path_completion.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/files.h>
#include <fyrenv/memory_service.h>
#include <fyrenv/units.h>

namespace {

using fyr::CharArg;
using fyr::PathText;

void removeQuietly(const PathText &file) {
    fyr::ErrorMark mark;
    int status = 0;
    removeFile(file.data(), file.size, &status);
    if (status != 0) annulErrors(&status);
}

void writePrimaryHeader(int funit, int &fstat) {
    long naxes[1] = {0};
    fits_write_grphdr(fyr::unitFile(funit), TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
}

// Closes and removes a file that was created but could not be completed.
// CFITSIO's own delete finds the disk file behind the name, which may carry
// extended syntax ("new.fit(template)") and is then no file to remove.
void discardHalfMadeFile(int *funit) {
    int fstat = FYR__FITSOK;
    ftdelt_(funit, &fstat);
    fits_clear_errmsg();
}

void reportFailedCreate(bool created, const PathText &file, int length, int fstat, int *status) {
    std::string name(file.first(length));
    setToken("F", name.c_str());
    if (!created && fileExists(name.c_str())) {
        *status = FYR__ERROR;
        reportError(" ", "Error creating the FITS file ^F  because it already exists.", status);
        fits_clear_errmsg();
    } else {
        fyr::fioer(fstat, " ", "FTINIT", "Error creating the output FITS file ^F.", status);
    }
}

void createFile(const CharArg &path, int blockf, bool ovrwrt, int *funit, int *status) {
    if (path.isBlank()) {
        *status = FYR__ERROR;
        reportError(" ", "FYR_NEW: Zero-length path supplied for new FITS file.", status);
        return;
    }
    int fstat = FYR__FITSOK;
    PathText file;
    int length = 0;
    if (!fyr::completePath(path, "FYR_NEW", file, length, fstat, status)) return;
    getUnit(funit, status);
    if (*status != 0) {
        *funit = FYR__NOLUN;
        return;
    }
    if (ovrwrt) removeQuietly(file);

    if (fstat == FYR__FITSOK) ftinit_(funit, file.data(), &blockf, &fstat, length);
    bool created = fstat == FYR__FITSOK;
    if (created) writePrimaryHeader(*funit, fstat);
    if (fstat > FYR__FITSOK) {
        reportFailedCreate(created, file, length, fstat, status);
        if (created) discardHalfMadeFile(funit);
    }
    if (*status != 0) {
        releaseUnit(*funit, status);
        *funit = FYR__NOLUN;
    }
}

} // namespace

extern "C" void fyr_new_(const char *path, const int *blockf, const int *ovrwrt, int *funit,
                         int *status, fyr::FortranLength pathLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    fyr::atBoundary("FYR_NEW", status, [&] {
        createFile(CharArg(path, pathLength), *blockf, *ovrwrt != 0, funit, status);
    });
}
