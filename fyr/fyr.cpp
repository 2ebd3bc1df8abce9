// The C binding over the routines that take paths, units and objects. Each
// function is the same few steps of cbinding.h in the order its routine
// needs; see fyr.h for what each does.
#include <fyr.h>

#include "boundary.h"
#include "cbinding.h"
#include "fyr_routines.h"

using namespace fyr::cbinding;

extern "C" {

void fyrOpen(const char *path, const char *mode, fitsfile **fptr, int *blockf, int *status) {
    env::atBoundary("fyrOpen", status, [&] {
        CharArgument cpath(path);
        CharArgument cmode(mode);
        int lstatus = *status;
        int unit = FYR__NOLUN;
        int lblockf = 0;
        withoutLock([&] {
            fyr_open_(cpath.data(), cmode.data(), &unit, &lblockf, &lstatus, cpath.length(),
                      cmode.length());
        });
        *status = lstatus;
        writeBackFile(unit, fptr, status);
        *blockf = lblockf;
    });
}

void fyrNew(const char *path, int blockf, int ovrwrt, fitsfile **fptr, int *status) {
    env::atBoundary("fyrNew", status, [&] {
        CharArgument cpath(path);
        int lovrwrt = logical(ovrwrt);
        int lstatus = *status;
        int unit = FYR__NOLUN;
        withoutLock(
            [&] { fyr_new_(cpath.data(), &blockf, &lovrwrt, &unit, &lstatus, cpath.length()); });
        *status = lstatus;
        writeBackFile(unit, fptr, status);
    });
}

// A pointer that CFITSIO cannot give a unit is reported and left as it is:
// the close routine is not handed the 0 that stands for it.
void fyrClose(fitsfile **fptr, int *status) {
    env::atBoundary("fyrClose", status, [&] {
        CallUnit unit = unitOf(*fptr, status);
        if (unit.number == 0) return;
        int lstatus = *status;
        withFileLock(*fptr, [&] { fyr_close_(&unit.number, &lstatus); });
        *status = lstatus;
        writeBackFile(unit.number, fptr, status);
    });
}

void fyrHd2fc(fitsfile *fptr, KelFitsChan *fc, int *status) {
    env::atBoundary("fyrHd2fc", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        int ifc = objectId(fc);
        if (objectLibraryFailed()) return;
        withFileLock(fptr, [&] { fyr_hd2fc_(&unit.number, &ifc, &lstatus); });
        *status = lstatus;
    });
}

void fyrFc2hd(KelFitsChan *fc, int clear, fitsfile *fptr, int *status) {
    env::atBoundary("fyrFc2hd", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lclear = logical(clear);
        int lstatus = *status;
        int ifc = objectId(fc);
        if (objectLibraryFailed()) return;
        withFileLock(fptr, [&] { fyr_fc2hd_(&ifc, &lclear, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrFioer(int fstat, const char *param, const char *routin, const char *messge, int *status) {
    env::atBoundary("fyrFioer", status, [&] {
        CharArgument cparam(param);
        CharArgument croutin(routin);
        CharArgument cmessge(messge);
        int lstatus = *status;
        withoutLock([&] {
            fyr_fioer_(&fstat, cparam.data(), croutin.data(), cmessge.data(), &lstatus,
                       cparam.length(), croutin.length(), cmessge.length());
        });
        *status = lstatus;
    });
}

void fyrClean(KelFitsChan *fc, int *status) {
    env::atBoundary("fyrClean", status, [&] {
        int lstatus = *status;
        int ifc = objectId(fc);
        if (objectLibraryFailed()) return;
        withoutLock([&] { fyr_clean_(&ifc, &lstatus); });
        *status = lstatus;
    });
}

void fyrShowHeader(fitsfile *fptr, int all, int *status) {
    env::atBoundary("fyrShowHeader", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lall = logical(all);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_showheader_(&unit.number, &lall, &lstatus); });
        *status = lstatus;
    });
}

void fyrWhisr(int dataset, fitsfile *fptr, int *status) {
    env::atBoundary("fyrWhisr", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_whisr_(&dataset, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrWprov(VoxProvenance *prov, fitsfile *fptr, int *status) {
    env::atBoundary("fyrWprov", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        int iprov = objectId(prov);
        if (objectLibraryFailed()) return;
        withFileLock(fptr, [&] { fyr_wprov_(&iprov, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrPcadc(VoxProvenance *prov, fitsfile *fptr, int *status) {
    env::atBoundary("fyrPcadc", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        int iprov = objectId(prov);
        if (objectLibraryFailed()) return;
        withFileLock(fptr, [&] { fyr_pcadc_(&iprov, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrBt2ft(fitsfile *fptr, const char *extnam, int extver, int extlevel, KelFitsTable **table,
              int *status) {
    env::atBoundary("fyrBt2ft", status, [&] {
        // The object library's status first, before the unit: when it is
        // set, neither *status nor *table is written, not even with the
        // report of a pointer that cannot be exported.
        if (objectLibraryFailed()) return;
        CallUnit unit = unitOf(fptr, status);
        CharArgument cextnam(extnam);
        int lstatus = *status;
        int itable = 0;
        withFileLock(fptr, [&] {
            fyr_bt2ft_(&unit.number, cextnam.data(), &extver, &extlevel, &itable, &lstatus,
                       cextnam.length());
        });
        *status = lstatus;
        *table = static_cast<KelFitsTable *>(kelI2P(itable, kelGetStatusPtr()));
    });
}

void fyrBthdu(fitsfile *fptr, int hdunum, int first, int count, KelFitsTable **table, int *status) {
    env::atBoundary("fyrBthdu", status, [&] {
        // The object library's status first, before the unit, as in
        // fyrBt2ft.
        if (objectLibraryFailed()) return;
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        int itable = 0;
        withFileLock(fptr,
                     [&] { fyr_bthdu_(&unit.number, &hdunum, &first, &count, &itable, &lstatus); });
        *status = lstatus;
        *table = static_cast<KelFitsTable *>(kelI2P(itable, kelGetStatusPtr()));
    });
}

void fyrFt2bt(KelFitsTable *table, fitsfile *fptr, const char *extnam, int kelver, int mkchdu,
              int *status) {
    env::atBoundary("fyrFt2bt", status, [&] {
        // The table and the object library's status before the unit, as in
        // fyrBt2ft: a failed conversion of the table stops the call before
        // an export failure of the file is written into *status.
        int itable = objectId(table);
        if (objectLibraryFailed()) return;
        CallUnit unit = unitOf(fptr, status);
        CharArgument cextnam(extnam);
        int lmkchdu = logical(mkchdu);
        int lstatus = *status;
        withFileLock(fptr, [&] {
            fyr_ft2bt_(&itable, &unit.number, cextnam.data(), &kelver, &lmkchdu, &lstatus,
                       cextnam.length());
        });
        *status = lstatus;
    });
}

} // extern "C"
