// CFITSIO's internals, in the one place fyr and its services reach them:
// the fields of its shared file structure and the routines it declares only
// in its private header. Each function says what public call it stands in
// for and why none serves. Everything else in both libraries, the tools
// and the tests uses CFITSIO's public API only; a new use of an internal
// belongs here, with the same account.
//
// One object library (fyr_cfitsio_private, services/CMakeLists.txt) is
// compiled once and linked into libfyrenv, into libfyr_quor and into the
// programs that move between HDUs themselves; neither library exports it
// (fyrenv.map, libfyr_quor.map).
//
// The fields read here have the layout of the CFITSIO whose headers the
// library is compiled against; fyr_open and fyr_new refuse a library of
// another major or minor version at run time (fyr/internal/cfitsio_version.h).
#ifndef FYR_SERVICES_SUPPORT_CFITSIO_PRIVATE_H
#define FYR_SERVICES_SUPPORT_CFITSIO_PRIVATE_H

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

// Writes `count` bytes from `from` at byte `at` of the file, through
// CFITSIO's buffers, as fits_write_col writes a table's heap. Not public:
// fits_write_tblbytes writes only a table's rows, and the heap's one public
// writer, fits_write_col, appends one row's elements a call.
void writeBytes(fitsfile *file, LONGLONG at, LONGLONG count, const void *from, int *status);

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

// CFITSIO's converters between a card's value text and a value: an integer
// (ffc2jj), a real (ffc2dd), a logical (ffc2ll), and an integer's text of at
// most FLEN_VALUE characters (ffi2c). They are what its own keyword readers
// and writers use, so a FitsChan's card reads and is written as CFITSIO
// would read and write it; the public calls (fits_read_key,
// fits_write_key) work only on a keyword of an open file, not on a card in
// memory. Each sets *status and leaves a message on CFITSIO's stack when the
// text is no such value.
int textToInteger(const char *text, LONGLONG *value, int *status);
int textToReal(const char *text, double *value, int *status);
int textToLogical(const char *text, int *value, int *status);
int integerToText(LONGLONG value, char *text, int *status);

// Writes `count` cards of 80 bytes each, end to end in `cards`, at the end
// of the current header, where `count` calls of fits_write_record would
// write them once each card is in the form that call gives it (keyword
// upper-cased, accepted by fits_test_keyword, printable): the header grows
// by the same whole blocks, filled alike, at once, the cards pass through
// CFITSIO's buffers as theirs do, and the file and CFITSIO's state of the
// HDU end as after those calls. Nothing is written
// when `*status` is positive; after a failure the caller cannot tell how
// many cards reached the header. Not public: fits_write_record takes one
// card a call, each its own move, copy and checks.
void writeHeaderCards(fitsfile *file, const char *cards, long count, int *status);

} // namespace fyr::cfitsio

#endif
