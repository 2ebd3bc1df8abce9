// fyr_assoc: opens an existing FITS file named by a parameter.
//
// Given:
//   param   character  the parameter's name, passed to the parameter
//                      service (params.h)
//   mode    character  "READ" or "UPDATE", as for fyr_open
// Returned:
//   funit   int        the file's unit; FYR__NOLUN on any failure (set
//                      before the status is looked at)
//   blockf  int        CFITSIO's blocking factor; defined on success only
// Given and returned:
//   status  int        inherited status
//                      (statuses as fyrAssoc, fyr.h)
//
// Each value of the parameter is opened with fyr_open. When that fails, the
// reports are shown to the user, the parameter is cancelled and the user is
// asked again, until a file is open or the user answers null or aborts.
//
// Reports (blank names):
//   "Null FITS file specified for the '%^PARAM' parameter." with
//     PARAM__NULL after a null answer;
//   "Aborted attempt to associate an existing FITS file the the '%^PARAM'
//     parameter." with PARAM__ABORT after an abort;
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
// 2. A mode that fyr_open refuses fails every attempt: each time the
//    illegal-mode report is shown and the user is asked again.
// 3. After success the parameter keeps the value that named the file.
// 4. For UPDATE, a name that opens a copy of the file in memory (a filter
//    or a row or column selection: "out.fits[EVENTS][col A]") fails the
//    attempt with "FYR_ASSOC: The FITS file name ^F selects a copy of the
//    file in memory, so nothing written would reach the disk."
//    (write_access.h): the writes would be lost at the close. fyr_open
//    refuses such names alike; the attempt reports it as fyr_assoc's.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/open_mode.h"
#include "internal/parameter_file.h"

extern "C" void fyr_assoc_(const char *param, const char *mode, int *funit, int *blockf,
                           int *status, fyr::FortranLength paramLength,
                           fyr::FortranLength modeLength) {
    *funit = FYR__NOLUN;
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_ASSOC", status, [&] {
        const fyr::CharArg modeText(mode, modeLength);
        auto open = [&](const fyr::PathText &name, int *unit, int *lstatus) {
            *unit = FYR__NOLUN;
            if (*lstatus != 0) return;
            fyr::openNamedFile(fyr::CharArg(name.data(), name.size), modeText, "FYR_ASSOC", unit,
                               blockf, lstatus);
        };
        fyr::fileThroughParameter(
            fyr::CharArg(param, paramLength), open,
            "Aborted attempt to associate an existing FITS file the the '%^PARAM' parameter.",
            funit, status);
    });
}
