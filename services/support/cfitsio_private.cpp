// CFITSIO's internals, behind one wall; see cfitsio_private.h.
#include "cfitsio_private.h"

// CFITSIO's private header declares its functions without C linkage.
extern "C" {
#include <fitsio2.h>
}

#include <algorithm>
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

void writeHeaderCards(fitsfile *file, const char *cards, long count, int *status) {
    if (*status > 0 || count <= 0) return;
    // fits_write_record's own first step: the handle's HDU made current.
    if (file->HDUposition != file->Fptr->curhdu)
        ffmahd(file, file->HDUposition + 1, nullptr, status);
    if (*status > 0) return;
    constexpr LONGLONG CARD_BYTES = 80;
    constexpr LONGLONG BLOCK_BYTES = 2880;
    FITSfile *shared = file->Fptr;
    LONGLONG bytes = count * CARD_BYTES;
    // A header whose data have a place keeps its END card's 80 bytes free;
    // fits_write_record adds a block of blanks each time the cards reach
    // them, so the blocks those calls would add are added here at once. A
    // new HDU's header (no data start yet) grows without blocks until its
    // structure is defined.
    if (shared->datastart != DATA_UNDEFINED) {
        LONGLONG room = shared->datastart - shared->headend - CARD_BYTES;
        if (bytes > room)
            ffiblk(file, static_cast<long>((bytes - room + BLOCK_BYTES - 1) / BLOCK_BYTES), 0,
                   status);
    }
    // A block at a time, so that every byte passes through CFITSIO's
    // buffers as fits_write_record's do and reaches the disk when they are
    // written out: CFITSIO writes a longer run straight to the file.
    // The header's end moves only when all of them are written, so that
    // after a failure the cards can be written again from where they began.
    for (LONGLONG done = 0; done < bytes && *status <= 0; done += BLOCK_BYTES) {
        ffmbyt(file, shared->headend + done, IGNORE_EOF, status);
        ffpbyt(file, std::min(bytes - done, BLOCK_BYTES), const_cast<char *>(cards + done), status);
    }
    if (*status <= 0) shared->headend += bytes;
}

void writeBytes(fitsfile *file, LONGLONG at, LONGLONG count, const void *from, int *status) {
    ffmbyt(file, at, IGNORE_EOF, status);
    ffpbyt(file, count, const_cast<void *>(from), status);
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
