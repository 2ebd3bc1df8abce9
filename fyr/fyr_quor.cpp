// The C binding over the routines that take their files through parameters
// of the parameter service. Each function is the same few steps of
// cbinding.h in the order its routine needs; see fyr.h for what each does.
#include <fyr.h>

#include "boundary.h"
#include "cbinding.h"
#include "fyr_routines.h"

using namespace fyr::cbinding;

extern "C" {

void fyrAssoc(const char *param, const char *mode, fitsfile **fptr, int *blockf, int *status) {
    env::atBoundary("fyrAssoc", status, [&] {
        CharArgument cparam(param);
        CharArgument cmode(mode);
        int lstatus = *status;
        int unit = FYR__NOLUN;
        int lblockf = 0;
        withGlobalLock([&] {
            fyr_assoc_(cparam.data(), cmode.data(), &unit, &lblockf, &lstatus, cparam.length(),
                       cmode.length());
        });
        *status = lstatus;
        writeBackFile(unit, fptr, status);
        *blockf = lblockf;
    });
}

void fyrCreat(const char *param, int blockf, int ovrwrt, fitsfile **fptr, int *status) {
    env::atBoundary("fyrCreat", status, [&] {
        CharArgument cparam(param);
        int lovrwrt = logical(ovrwrt);
        int lstatus = *status;
        int unit = FYR__NOLUN;
        withGlobalLock([&] {
            fyr_creat_(cparam.data(), &blockf, &lovrwrt, &unit, &lstatus, cparam.length());
        });
        *status = lstatus;
        writeBackFile(unit, fptr, status);
    });
}

// The provenance is converted without a test of the object library's
// status: fyr_scadc and fyr_pcadc meet the object library themselves.
void fyrScadc(VoxProvenance *prov, const char *param, int *status) {
    env::atBoundary("fyrScadc", status, [&] {
        int iprov = objectId(prov);
        CharArgument cparam(param);
        int lstatus = *status;
        withGlobalLock([&] { fyr_scadc_(&iprov, cparam.data(), &lstatus, cparam.length()); });
        *status = lstatus;
    });
}

} // extern "C"
