// fyr_creat: creates a new FITS file named by a parameter.
//
// Given:
//   param   character  the parameter's name, passed to the parameter
//                      service (params.h)
//   blockf  int        blocking factor, as for fyr_new
//   ovrwrt  logical    remove an existing file of that name first
// Returned:
//   funit   int        the new file's unit, open for writing with its
//                      primary HDU current; FYR__NOLUN on any failure
// Given and returned:
//   status  int        inherited status
//                      (statuses as fyrCreat, fyr.h)
//
// Each value of the parameter is created with fyr_new. When that fails
// (an existing file without ovrwrt, a folder that does not exist ...), the
// reports are shown to the user, the parameter is cancelled and the user
// is asked again, until a file is made or the user answers null or aborts.
//
// Reports (blank names):
//   "Null FITS file specified for the '%^PARAM' parameter." with
//     PARAM__NULL after a null answer;
//   "Aborted creation of a new FITS file via the '%^PARAM' parameter."
//     with PARAM__ABORT after an abort;
//   in either case the only report left pending by the call.
//   The parameter service's own reports, with its status, when it cannot
//   obtain a value at all.
//   The failed attempt's own reports, with its status, when no one could be
//     asked for another value (standard input is not a terminal).
//
// Notes:
// 1. The loop never runs on without a user: a failed attempt is asked
//    again only on a terminal, and once the service cannot obtain a value
//    the routine ends with the service's status and reports; the reports
//    of the earlier attempts have been shown by then (see
//    parameter_file.h).
// 2. After success the parameter keeps the value that named the file (the
//    name as given: fyr_new may have added ".fit" to it).
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/parameter_file.h"

extern "C" void fyr_creat_(const char *param, const int *blockf, const int *ovrwrt, int *funit,
                           int *status, fyr::FortranLength paramLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_CREAT", status, [&] {
        auto create = [&](const fyr::PathText &name, int *unit, int *lstatus) {
            fyr_new_(name.data(), blockf, ovrwrt, unit, lstatus, name.size);
        };
        fyr::fileThroughParameter(
            fyr::CharArg(param, paramLength), create,
            "Aborted creation of a new FITS file via the '%^PARAM' parameter.", funit, status);
    });
}
