// fyr_ft2bt: writes a FitsTable as a new binary-table extension at the end
// of a file.
//
// Given:
//   table   int        identifier of the FitsTable; only read
//   funit   int        unit of a file open for writing
//   extnam  character  EXTNAME of the new extension
//   kelver  int        the version for which an existing "WCS-TAB"
//                      extension is taken as this table's
//   mkchdu  logical    true: the extension written (or accepted) is current
//                      on return; false: the HDU current on entry is
// Given and returned:
//   status  int        inherited status
//
// The extension's header is the table's (kelGetTableHeader) with EXTNAME
// set to `extnam`; its version, for the check of an existing extension, is
// the header's EXTVER or 1. Each column is copied out of the table into one
// block and written with one CFITSIO call for all rows; then CHECKSUM and
// DATASUM are written. Undefined float and double elements are written as
// -3.2326822e+38 and -1.7078084781191998e+308.
//
// Reports:
//   "Cannot write a binary table to FITS extension ^N (version ^V):
//     extension already exists." when an extension of that name and version
//     is there (bar an accepted "WCS-TAB" one); the file is unchanged.
//   "FYR_FT2BT: NELEM (^N) and TOTNEL (^T) differ (programming error).",
//   "FYR_FT2BT: Unsupported data type ^T (programming error).", a column
//     too large for one memory block, or a failure of the object library,
//     the memory service or fyr_fc2hd, or a file open read-only
//     (write_access.h); each followed by "Failed to create a binary table
//     in FITS extension ^X.".
//   a CFITSIO failure (a search stopped short by an HDU that CFITSIO cannot
//     read among them, note 6): the fyr_fioer chain under "FYR_FT2BT_ERR"
//     ("Failed to create a FITS binary table."); the file is unchanged.
//   After a failure in the column loop the new extension stays, without
//   checksum, and is current whatever mkchdu says.
//
// Notes:
// 1. The new extension has exactly one EXTNAME, with the value `extnam`:
//    where the table's header has an EXTNAME card (every table fyr_bt2ft
//    reads does), that card takes the new value in its place, keeping its
//    comment; further EXTNAME cards are left out. Appending a second
//    EXTNAME would leave CFITSIO and other readers finding the extension
//    under the old name.
// 2. Element counts and sizes are 64-bit and checked, as in fyr_bt2ft.
// 3. A column's type is checked before its data are copied out: a column
//    that cannot be written is not copied.
// 4. 32-bit columns are written with CFITSIO's int writer (its long writer
//    takes C longs, 64-bit here). String columns are written as their raw
//    characters with one byte write of the whole column: the table's
//    fixed-width fields are already what the file holds, and CFITSIO's
//    string writer would want a terminated string for each element.
// 5. A column of zero elements takes no memory and writes nothing. The
//    columns share one memory block that grows to the largest column so far,
//    as in fyr_bt2ft.
// 6. CFITSIO's search by name stops, as at the end of the file, at the first
//    HDU that it cannot read, and fits_create_hdu appends behind the last
//    HDU it knows: the new extension would overwrite the damaged one. Only
//    a search that reached the end of the file lets the extension be made.
#include "fyr_routines.h"

#include "boundary.h"
#include "column_block.h"
#include "disk_room.h"
#include "fitsio_units.h"
#include "hdu_moves.h"
#include "scoped.h"
#include "write_access.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <climits>
#include <string>

namespace {

// CFITSIO dates a checksum through gmtime, whose result is one buffer for
// the whole process: checksums are written one at a time, under the global
// lock, while the rest of a table is written by many threads at once.
void writeChecksum(fitsfile *file, int *fstat) {
    fyr::GlobalLock clock;
    fits_write_chksum(file, fstat);
}

// Keeps the first EXTNAME card of `header` and deletes any others; true
// when there was one (note 1).
bool keepOneExtname(int header, int *status) {
    fyr::Card card;
    kelClear(header, "Card", status);
    bool found = kelFindFits(header, "EXTNAME", card.data(), 1, status) != 0;
    while (kelFindFits(header, "EXTNAME", card.data(), 0, status))
        kelDelFits(header, status);
    return found;
}

void writeExtname(fitsfile *file, const std::string &extnam, bool inHeader, int *fstat) {
    if (*fstat != FYR__FITSOK) return;
    if (inHeader) {
        // "&" keeps the card's comment. A card that did not reach the header
        // is written anew, its failure's messages (and no older) discarded.
        fits_write_errmark();
        fits_modify_key_str(file, "EXTNAME", extnam.c_str(), "&", fstat);
        // Another failure keeps its messages for the report; CFITSIO's
        // message reader passes over the mark.
        if (*fstat != KEY_NO_EXIST) {
            if (*fstat == FYR__FITSOK) fits_clear_errmark();
            return;
        }
        *fstat = FYR__FITSOK;
        fits_clear_errmark();
    }
    fits_write_key_str(file, "EXTNAME", extnam.c_str(), " ", fstat);
}

struct Writer {
    fitsfile *file;
    int table;
    int nrow;
    int *fstat;
    int *status;
    fyr::ColumnBlock block;

    void column(int icol) {
        auto [cname, ctype, nel] = fyr::columnFacts(table, icol, status);
        if (*status != 0) return;
        long long totnel = static_cast<long long>(nel) * nrow;
        if (fyr::elementBytesOf(ctype) == 0) {
            *status = FYR__ERROR;
            setTokenInt("T", ctype);
            reportError(" ", "FYR_FT2BT: Unsupported data type ^T (programming error).", status);
            return;
        }

        std::size_t size = kelColumnSize(table, cname.c_str(), status);
        if (*status == 0 && size > static_cast<std::size_t>(LONG_MAX)) {
            *status = FYR__ERROR;
            setTokenInt("C", icol);
            setToken("SIZE", std::to_string(size).c_str());
            reportError(" ", "Column ^C has ^SIZE bytes, more than one memory block can hold.",
                        status);
        }
        if (*status == 0) block.reserve(size, status);
        void *buffer = size != 0 ? block.address() : nullptr;
        std::size_t nelem = 0;
        kelGetColumnData(table, cname.c_str(), -3.2326822e+38f, -1.7078084781191998e+308, size,
                         buffer, &nelem, status);
        if (*status == 0 && static_cast<long long>(nelem) != totnel) {
            *status = FYR__ERROR;
            setToken("N", std::to_string(nelem).c_str());
            setToken("T", std::to_string(totnel).c_str());
            reportError(" ", "FYR_FT2BT: NELEM (^N) and TOTNEL (^T) differ (programming error).",
                        status);
        }
        if (*status == 0 && totnel != 0) write(icol, ctype, totnel, size, buffer);
    }

    void write(int icol, int ctype, long long totnel, std::size_t size, void *buffer) {
        switch (ctype) {
        case KEL__INTTYPE:
            fits_write_col_int(file, icol, 1, 1, totnel, static_cast<int *>(buffer), fstat);
            break;
        case KEL__SINTTYPE:
            fits_write_col_sht(file, icol, 1, 1, totnel, static_cast<short *>(buffer), fstat);
            break;
        case KEL__BYTETYPE:
            fits_write_col_byt(file, icol, 1, 1, totnel, static_cast<unsigned char *>(buffer),
                               fstat);
            break;
        case KEL__DOUBLETYPE:
            fits_write_col_dbl(file, icol, 1, 1, totnel, static_cast<double *>(buffer), fstat);
            break;
        case KEL__FLOATTYPE:
            fits_write_col_flt(file, icol, 1, 1, totnel, static_cast<float *>(buffer), fstat);
            break;
        case KEL__STRINGTYPE:
            // clen = size / totnel characters per string; all of them at once.
            fits_write_col_byt(file, icol, 1, 1, static_cast<LONGLONG>(size / totnel * totnel),
                               static_cast<unsigned char *>(buffer), fstat);
            break;
        }
    }
};

// Reserves the disk room of the whole new extension before anything of it
// is written (disk_room.h): on a full disk the call is refused with the
// file as it was, rather than leaving a half-written extension behind.
bool roomForExtension(fitsfile *file, int header, int *status) {
    int rowBytes = 0;
    int rows = 0;
    kelGetFitsI(header, "NAXIS1", &rowBytes, status);
    kelGetFitsI(header, "NAXIS2", &rows, status);
    int cards = kelNCard(header, status);
    if (*status != 0) return false;
    LONGLONG bytes = fyr::newHduBytes(cards, static_cast<LONGLONG>(rowBytes) * rows);
    return fyr::reserveRoomToGrow(file, bytes, "FYR_FT2BT", status);
}

void writeTable(int table, int funit, const fyr::CharArg &extnam, int kelver, bool mkchdu,
                int *status) {
    int fstat = FYR__FITSOK;
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_FT2BT", status);
    if (file != nullptr && !fyr::openForWriting(file, "FYR_FT2BT", status)) file = nullptr;
    if (file != nullptr) {
        int ihdu0 = 0;
        int hdutype = 0;
        fits_get_hdu_num(file, &ihdu0);
        int header = kelGetTableHeader(table, status);
        int extver = 0;
        if (!kelGetFitsI(header, "EXTVER", &extver, status)) extver = 1;

        std::string name = extnam.usedString();
        bool accepted = false;
        fyr::moveToNamedHdu(file, BINARY_TBL, name.data(), extver, &fstat);
        if (fstat == BAD_HDU_NUM) {
            fits_clear_errmsg();
            fstat = fyr::unreadableHdu(file);
        } else if (fstat == FYR__FITSOK && *status == 0) {
            if (extnam.used() == "WCS-TAB" && kelver == extver) {
                kelAnnul(header, status);
                accepted = true;
            } else {
                *status = FYR__ERROR;
                setToken("N", name.c_str());
                setTokenInt("V", extver);
                reportError(" ",
                            "Cannot write a binary table to FITS extension ^N (version ^V): "
                            "extension already exists.",
                            status);
            }
        }

        bool columnsDone = accepted;
        if (!accepted) {
            if (*status != 0 || fstat != FYR__FITSOK) {
                kelAnnul(header, status);
                // The search may have made the extension found current.
                fits_movabs_hdu(file, ihdu0, &hdutype, &fstat);
            } else {
                // The search walked every HDU to the end of the file, so
                // CFITSIO knows where it ends: where fits_create_hdu
                // appends (note 6).
                bool hadExtname = keepOneExtname(header, status);
                // Without the room nothing of the extension is made, and
                // the HDU current now is left untouched.
                bool room = roomForExtension(file, header, status);
                if (room) fits_create_hdu(file, &fstat);
                if (room && fstat == FYR__FITSOK) {
                    int clear = 1;
                    fyr_fc2hd_(&header, &clear, &funit, status);
                }
                kelAnnul(header, status);
                if (room) writeExtname(file, name, hadExtname, &fstat);
                if (room && fstat == FYR__FITSOK) {
                    int nrow = kelGetI(table, "NRow", status);
                    int ncol = kelGetI(table, "NColumn", status);
                    Writer writer{file, table, nrow, &fstat, status, {}};
                    columnsDone = true;
                    for (int icol = 1; icol <= ncol && columnsDone; ++icol) {
                        writer.column(icol);
                        columnsDone = *status == 0 && fstat == FYR__FITSOK;
                    }
                }
            }
        }
        if (columnsDone) {
            writeChecksum(file, &fstat);
            if (!mkchdu) fits_movabs_hdu(file, ihdu0, &hdutype, &fstat);
        }
    }

    if (fstat > 0 && *status == 0) {
        fyr::fioer(fstat, "FYR_FT2BT_ERR", " ", "Failed to create a FITS binary table.", status);
    } else if (*status != 0) {
        setToken("X", extnam.usedString().c_str());
        reportError(" ", "Failed to create a binary table in FITS extension ^X.", status);
    }
}

} // namespace

extern "C" void fyr_ft2bt_(const int *table, const int *funit, const char *extnam,
                           const int *kelver, const int *mkchdu, int *status,
                           fyr::FortranLength extnamLength) {
    if (*status != 0) return;
    fyr::atBoundary("FYR_FT2BT", status, [&] {
        writeTable(*table, *funit, fyr::CharArg(extnam, extnamLength), *kelver, *mkchdu != 0,
                   status);
    });
}
