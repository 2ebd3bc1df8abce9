// CFITSIO's internals, in the one place the library reaches them: the
// fields of its shared file structure and the routines it declares only in
// its private header. Each function says what public call it stands in for
// and why none serves. Everything else in the library and its tests uses
// CFITSIO's public API only; a new use of an internal belongs here, with
// the same account.
//
// The fields read here have the layout of the CFITSIO whose headers the
// library is compiled against; fyr_open and fyr_new refuse a library of
// another major or minor version at run time (cfitsio_version.h).
#ifndef FYR_INTERNAL_CFITSIO_PRIVATE_H
#define FYR_INTERNAL_CFITSIO_PRIVATE_H

#include <fitsio.h>

namespace fyr::cfitsio {

// The file structure every handle of one file shares (the Fptr): handles
// opened on one file in one process share it, so it names the file.
// fits_file_name gives only the name, which two handles may spell apart.
const void *sharedFile(const fitsfile *file);

// How long CFITSIO holds the file to be, written or not: public calls give
// only the HDU addresses, not the bytes still in its buffers.
LONGLONG logicalFileSize(const fitsfile *file);

// How many HDUs CFITSIO has read the headers of (HDUs 1 to this number);
// fits_get_num_hdus reads every remaining header to answer.
int hdusRead(const fitsfile *file);

// How many handles are open on the file's shared structure (fits_reopen_file,
// or fits_open_file of a file open already, adds one). Nothing public
// tells.
int handlesOnFile(const fitsfile *file);

// Where each HDU whose header CFITSIO has read starts, from HDU 1: hdusRead
// entries, then the end of the last of them. fits_get_hduaddrll gives the
// current HDU's only; another's would take a move there, which reads its
// header again.
const LONGLONG *hduStarts(const fitsfile *file);

// Replaces the file name CFITSIO keeps for `file` (what fits_file_name
// returns) by a copy of `name`; false, nothing changed, when no memory.
// No public call renames an open file.
bool replaceFileName(fitsfile *file, const char *name);

// The current HDU's columns as CFITSIO parsed them (number `icol` from 1,
// no more than columnCount) and the bytes of one of its rows. The public
// fits_get_coltype and fits_get_bcolparms give each value through a
// rounding or a text, not the byte offsets and scales the rows need.
int columnCount(const fitsfile *file);
const tcolumn &column(const fitsfile *file, int icol);
LONGLONG rowLength(const fitsfile *file);

// Reads `count` bytes from byte `at` of the file, through CFITSIO's buffers:
// the one raw reader, which needs no HDU structure to lie there (headers
// are read here before CFITSIO parses them). Not public: fits_read_tblbytes
// reads only a table's rows.
void readBytes(fitsfile *file, LONGLONG at, LONGLONG count, void *into, int *status);

// How many handles share the file structure of `file`: 1 for a handle
// that no other open of the file in the process shares. Not public.
int handlesSharing(const fitsfile *file);

// Holds back, or gives again, the write access of a file open for writing:
// CFITSIO rewrites the fill bytes of each HDU that such a file leaves, so
// a walk over its headers with write access changes HDUs no one asked to
// write. Only for a handle that no other shares (handlesSharing 1), whose
// buffers hold nothing written. No public call changes a file's mode.
void setWriteAccess(fitsfile *file, bool writable);

// CFITSIO's parser of output file names, the one its create uses
// (ffourl), so that a name is read as the create will read it. Each output
// buffer holds FLEN_FILENAME characters. Not public.
int parseOutputName(const char *url, char *urlType, char *outFile, char *templateFile,
                    char *compression, int *status);

} // namespace fyr::cfitsio

#endif
