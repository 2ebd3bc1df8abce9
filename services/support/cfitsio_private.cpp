// CFITSIO's internals, behind one wall; see cfitsio_private.h.
#include "cfitsio_private.h"

// CFITSIO's private header declares its functions without C linkage.
extern "C" {
#include <fitsio2.h>
}

#include <cstdlib>
#include <cstring>
#include <string>

namespace fyr::cfitsio {

const void *sharedFile(const fitsfile *file) {
    return file->Fptr;
}

LONGLONG logicalFileSize(const fitsfile *file) {
    return file->Fptr->logfilesize;
}

int hdusRead(const fitsfile *file) {
    return file->Fptr->maxhdu + 1;
}

int handlesOnFile(const fitsfile *file) {
    return file->Fptr->open_count;
}

const LONGLONG *hduStarts(const fitsfile *file) {
    return file->Fptr->headstart;
}

bool replaceFileName(fitsfile *file, const char *name) {
    // CFITSIO frees the name with free() at the close.
    char *copy = static_cast<char *>(std::malloc(std::strlen(name) + 1));
    if (copy == nullptr) return false;
    std::strcpy(copy, name);
    std::free(file->Fptr->filename);
    file->Fptr->filename = copy;
    return true;
}

int handlesSharing(const fitsfile *file) {
    return file->Fptr->open_count;
}

void setWriteAccess(fitsfile *file, bool writable) {
    file->Fptr->writemode = writable ? READWRITE : READONLY;
}

int columnCount(const fitsfile *file) {
    return file->Fptr->tfield;
}

const tcolumn &column(const fitsfile *file, int icol) {
    return file->Fptr->tableptr[icol - 1];
}

LONGLONG rowLength(const fitsfile *file) {
    return file->Fptr->rowlength;
}

void readBytes(fitsfile *file, LONGLONG at, LONGLONG count, void *into, int *status) {
    ffmbyt(file, at, REPORT_EOF, status);
    ffgbyt(file, count, into, status);
}

int parseOutputName(const char *url, char *urlType, char *outFile, char *templateFile,
                    char *compression, int *status) {
    std::string copy(url);
    return ffourl(copy.data(), urlType, outFile, templateFile, compression, status);
}

int textToInteger(const char *text, LONGLONG *value, int *status) {
    return ffc2jj(text, value, status);
}

int textToReal(const char *text, double *value, int *status) {
    return ffc2dd(text, value, status);
}

int textToLogical(const char *text, int *value, int *status) {
    return ffc2ll(text, value, status);
}

int integerToText(LONGLONG value, char *text, int *status) {
    return ffi2c(value, text, status);
}

} // namespace fyr::cfitsio
