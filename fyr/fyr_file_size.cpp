// fyrFileSize: the size of an open file as CFITSIO holds it; see fyr.h.
#include <fyr.h>

#include "cbinding.h"
#include "cfitsio_private.h"

extern "C" LONGLONG fyrFileSize(fitsfile *fptr) {
    if (fptr == nullptr) return -1;
    LONGLONG size = -1;
    fyr::cbinding::withFileLock(fptr, [&] { size = fyr::cfitsio::logicalFileSize(fptr); });
    return size;
}
