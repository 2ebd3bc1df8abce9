// fyr_scadc: writes the CADC provenance headers into the file that a
// parameter names.
//
// Given:
//   iprov   int        identifier of the provenance, passed to fyr_pcadc;
//                      VOX__NULL writes no provenance cards
//   param   character  the parameter whose current value names the file
//                      (findParameter and parameterFileName of params.h)
// Given and returned:
//   status  int        inherited status
//                      (statuses as fyrScadc, fyr.h)
//
// The file is opened for update under a unit of this call, fyr_pcadc writes
// into the HDU that the open makes current ("out.fits[2]" makes HDU 3
// current, an extension), and the file is closed and the unit given back
// whatever fyr_pcadc did. The close is fyr_close's (checked_close.h): a
// write that did not reach the disk is a failed close.
//
// Reports:
//   the parameter service's own, with its status, for an unknown parameter
//   or one without a value, and the allocator's when no unit is free
//   (nothing is opened then);
//   fyr_pcadc's reports when it fails;
//   a file that another process is writing (write_lock.h), before the
//   open; a name that opens a copy of the file in memory (a filter or a
//   row or column selection, write_access.h), after it: fyr_pcadc does not
//   run;
//   the fyr_fioer chain under "FYR_SCADC_ERR" with routine "FTOPEN" and the
//   message "Error opening input FITS file <name>." or with "FTCLOS" and
//   "Error closing the FITS file <name>.", after any of fyr_pcadc's.
//
// Notes:
// 1. The name is used as the parameter gives it: no ".fit" is added, so a
//    parameter whose value was completed by fyr_creat names the file only
//    when it carried its extension.
// 2. The message is built as text, not with a token: it is 200 characters
//    at most, and the name goes to the message service with the rest, so
//    a "^" in it reads as a token reference. fyr_fioer shows the first 80
//    characters of its expansion.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/checked_close.h"
#include "internal/fitsio_units.h"
#include "internal/write_access.h"
#include "internal/write_lock.h"
#include <fyrenv/errors.h>
#include <fyrenv/params.h>
#include <fyrenv/units.h>

#include <string>
#include <string_view>

namespace {

using fyr::CharArg;
using fyr::FixedText;
using fyr::PathText;

constexpr int READ_WRITE = 1;
constexpr int MESSAGE_LENGTH = 200;

void reportFailure(int fstat, std::string_view routine, const std::string &message, int *status) {
    FixedText<MESSAGE_LENGTH> ebuff(message);
    fyr::fioer(fstat, "FYR_SCADC_ERR", routine, ebuff.whole(), status);
}

void writeIntoParameterFile(const int *iprov, const CharArg &param, int *status) {
    int fstat = FYR__FITSOK;
    int ipar = 0;
    PathText filnam;
    findParameter(std::string(param.whole()).c_str(), &ipar, status);
    parameterFileName(ipar, filnam.data(), filnam.size, status);
    const int flen = filnam.usedLength();
    int funit = FYR__NOLUN;
    getUnit(&funit, status);
    if (*status != 0) return;

    const std::string name(filnam.first(flen));
    if (!fyr::notWrittenElsewhere(name.c_str(), "FYR_SCADC", status)) {
        releaseUnit(funit, status);
        return;
    }
    int rwmode = READ_WRITE;
    fyr::openUnderUnit(funit, filnam.first(flen), rwmode, &fstat);
    if (fstat == FYR__FITSOK) {
        fitsfile *file = fyr::unitFile(funit);
        if (fyr::notAMemoryCopy(file, name.c_str(), "FYR_SCADC", status) &&
            fyr::lockForWriting(funit, file, "FYR_SCADC", status))
            fyr_pcadc_(iprov, &funit, status);
        fyr::closeChecked(
            funit,
            [&](int failure) {
                reportFailure(failure, "FTCLOS", "Error closing the FITS file " + name + ".",
                              status);
            },
            status);
    } else {
        reportFailure(fstat, "FTOPEN", "Error opening input FITS file " + name + ".", status);
    }
    releaseUnit(funit, status);
}

} // namespace

extern "C" void fyr_scadc_(const int *iprov, const char *param, int *status,
                           fyr::FortranLength paramLength) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_SCADC", status,
                    [&] { writeIntoParameterFile(iprov, CharArg(param, paramLength), status); });
}
