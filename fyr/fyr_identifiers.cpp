// The C binding's twins for object identifiers: the functions of fyr.cpp
// and fyr_quor.cpp that take or return objects, taking and returning the
// object library's identifiers instead of pointers, so that a C program
// holds every object one way, as the object library and the Fortran
// binding name them. Each is the same steps of cbinding.h as its pointer
// twin, without the pointer conversion (and so without the check of the
// object library's own status that goes with it).
#include <fyr.h>

#include "boundary.h"
#include "cbinding.h"
#include "fyr_routines.h"

using namespace fyr::cbinding;

extern "C" {

void fyrHd2fcId(fitsfile *fptr, int fc, int *status) {
    env::atBoundary("fyrHd2fcId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_hd2fc_(&unit.number, &fc, &lstatus); });
        *status = lstatus;
    });
}

void fyrFc2hdId(int fc, int clear, fitsfile *fptr, int *status) {
    env::atBoundary("fyrFc2hdId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lclear = logical(clear);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_fc2hd_(&fc, &lclear, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrCleanId(int fc, int *status) {
    env::atBoundary("fyrCleanId", status, [&] {
        int lstatus = *status;
        withoutLock([&] { fyr_clean_(&fc, &lstatus); });
        *status = lstatus;
    });
}

void fyrWprovId(int prov, fitsfile *fptr, int *status) {
    env::atBoundary("fyrWprovId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_wprov_(&prov, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrPcadcId(int prov, fitsfile *fptr, int *status) {
    env::atBoundary("fyrPcadcId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        int lstatus = *status;
        withFileLock(fptr, [&] { fyr_pcadc_(&prov, &unit.number, &lstatus); });
        *status = lstatus;
    });
}

void fyrScadcId(int prov, const char *param, int *status) {
    env::atBoundary("fyrScadcId", status, [&] {
        CharArgument cparam(param);
        int lstatus = *status;
        withGlobalLock([&] { fyr_scadc_(&prov, cparam.data(), &lstatus, cparam.length()); });
        *status = lstatus;
    });
}

void fyrBt2ftId(fitsfile *fptr, const char *extnam, int extver, int extlevel, int *table,
                int *status) {
    env::atBoundary("fyrBt2ftId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        CharArgument cextnam(extnam);
        int lstatus = *status;
        withFileLock(fptr, [&] {
            fyr_bt2ft_(&unit.number, cextnam.data(), &extver, &extlevel, table, &lstatus,
                       cextnam.length());
        });
        *status = lstatus;
    });
}

void fyrFt2btId(int table, fitsfile *fptr, const char *extnam, int kelver, int mkchdu,
                int *status) {
    env::atBoundary("fyrFt2btId", status, [&] {
        CallUnit unit = unitOf(fptr, status);
        CharArgument cextnam(extnam);
        int lmkchdu = logical(mkchdu);
        int lstatus = *status;
        withFileLock(fptr, [&] {
            fyr_ft2bt_(&table, &unit.number, cextnam.data(), &kelver, &lmkchdu, &lstatus,
                       cextnam.length());
        });
        *status = lstatus;
    });
}

} // extern "C"
