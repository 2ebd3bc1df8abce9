// fyr_bthdu: reads the binary table of an HDU chosen by its number, all its
// rows or some of them, into a new FitsTable.
//
// Given:
//   funit   int  unit of an open file
//   hdunum  int  number of the HDU (1 is the primary HDU, as CFITSIO counts);
//                0 takes the HDU that is current
//   first   int  the first row to read, from 1
//   count   int  the number of rows to read from `first` on; negative: every
//                row from `first` to the last
// Returned:
//   table   int  the new FitsTable, which the caller annuls; 0 when none
//                was made
// Given and returned:
//   status  int  inherited status; table is 0 when it is set on entry
//                (statuses as fyrBthdu, fyr.h)
//
// The table is the one fyr_bt2ft makes of the same HDU (its notes say what
// the header and the columns hold), less the rows outside the range: its
// row 1 is the file's row `first`, and its header's NAXIS2 counts the rows
// read. The file is back on the HDU that was current on entry on every
// path once the move has been made.
//
// Reports (each but the last followed by "Failed to read the binary table
// of HDU ^N.", ^N the HDU's number, the current one's for 0):
//   "FYR_BTHDU: ^N is no HDU number: HDUs are numbered from 1, and 0 is the
//     current one." (the file is not touched)
//   "FYR_BTHDU: The file has no HDU ^N: it has ^COUNT."
//   "FYR_BTHDU: HDU ^N is ^KIND, not a binary table." (^KIND "the primary
//     array", "an image extension" or "an ASCII table extension")
//   "FYR_BTHDU: The table of HDU ^N has ^NROW rows: the rows read cannot
//     start at row ^FIRST." (first below 1 or past the row after the last)
//   "FYR_BTHDU: The table of HDU ^N has ^NROW rows: rows ^FIRST to ^LAST
//     are not all there."
//   a failure of the table read as fyr_bt2ft reports it, followed by the
//     same closing line; a CFITSIO failure (an HDU on the way that CFITSIO
//     cannot read among them): the fyr_fioer chain under "FYR_BTHDU_ERR"
//     ("Failed to read a FITS binary table.") and nothing else.
//   A table returned with a non-zero status holds the columns before the
//   one that failed; the caller annuls it as any other.
//
// Notes:
// 1. A range is never cut short in silence: one that reaches past the last
//    row is refused, and nothing is read. Row `first` may be the row after
//    the last one when no row is asked for (count 0, or negative), which
//    gives a table of the columns without rows.
// 2. The move to the HDU reads the headers on the way as the moves of
//    hdu_moves.h do, refusing one that CFITSIO cannot read safely; a file
//    that ends before HDU `hdunum` is the "no HDU" report, one that holds
//    an unreadable HDU before it a CFITSIO failure.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/table_read.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <string>

namespace {

constexpr int CURRENT_HDU = 0;

const char *kindOfHdu(int hdutype, int hdu) {
    if (hdu == 1) return "the primary array";
    return hdutype == ASCII_TBL ? "an ASCII table extension" : "an image extension";
}

void refuse(const char *text, int *status) {
    *status = FYR__ERROR;
    reportError(" ", text, status);
}

// Makes HDU `hdu` current, a binary table; false when it is none, after a
// report, or with a CFITSIO failure in *fstat (note 2).
bool moveToTable(fitsfile *file, int hdu, int *fstat, int *status) {
    int hdutype = 0;
    fyr::moveToHdu(file, hdu, &hdutype, fstat);
    if (*fstat == END_OF_FILE || *fstat == BAD_HDU_NUM) {
        fits_clear_errmsg();
        *fstat = fyr::unreadableHdu(file);
        if (*fstat != FYR__FITSOK) return false;
        setTokenInt("N", hdu);
        setTokenInt("COUNT", fyr::hduCount(file));
        refuse("FYR_BTHDU: The file has no HDU ^N: it has ^COUNT.", status);
        return false;
    }
    fits_get_hdu_type(file, &hdutype, fstat);
    if (*fstat != FYR__FITSOK || hdutype == BINARY_TBL) return *fstat == FYR__FITSOK;
    setTokenInt("N", hdu);
    setToken("KIND", kindOfHdu(hdutype, hdu));
    refuse("FYR_BTHDU: HDU ^N is ^KIND, not a binary table.", status);
    return false;
}

// Whether rows `rows` of the current HDU's table are all there (note 1);
// false after a report, or with a CFITSIO failure in *fstat.
bool rowsAreThere(fitsfile *file, int hdu, fyr::RowRange rows, int *fstat, int *status) {
    LONGLONG nrow = 0;
    fits_get_num_rowsll(file, &nrow, fstat);
    if (*fstat != FYR__FITSOK) return false;
    long long last = rows.count < 0 ? nrow : rows.first + rows.count - 1;
    if (rows.first >= 1 && rows.first <= nrow + 1 && last <= nrow) return true;
    setTokenInt("N", hdu);
    setToken("NROW", std::to_string(nrow).c_str());
    setToken("FIRST", std::to_string(rows.first).c_str());
    if (rows.first < 1 || rows.first > nrow + 1) {
        refuse("FYR_BTHDU: The table of HDU ^N has ^NROW rows: the rows read cannot start at row "
               "^FIRST.",
               status);
    } else {
        setToken("LAST", std::to_string(last).c_str());
        refuse("FYR_BTHDU: The table of HDU ^N has ^NROW rows: rows ^FIRST to ^LAST are not all "
               "there.",
               status);
    }
    return false;
}

void readTable(int funit, int hdunum, fyr::RowRange rows, int *table, int *status) {
    env::ObjectContext context(status);
    int fstat = FYR__FITSOK;
    int hdu = hdunum;
    if (hdunum < 0) {
        setTokenInt("N", hdunum);
        refuse("FYR_BTHDU: ^N is no HDU number: HDUs are numbered from 1, and 0 is the current "
               "one.",
               status);
    } else if (fitsfile *file = fyr::fileOfUnit(funit, "FYR_BTHDU", status)) {
        int ihdu0 = 0;
        fits_get_hdu_num(file, &ihdu0);
        if (hdunum == CURRENT_HDU) hdu = ihdu0;
        if (moveToTable(file, hdu, &fstat, status) && rowsAreThere(file, hdu, rows, &fstat, status))
            *table = fyr::readCurrentTable(file, funit, rows, &fstat, status);
        int fstat2 = FYR__FITSOK;
        int hdutype = 0;
        fits_movabs_hdu(file, ihdu0, &hdutype, &fstat2);
    }

    if (fstat > 0 && *status == 0) {
        fyr::fioer(fstat, "FYR_BTHDU_ERR", " ", "Failed to read a FITS binary table.", status);
    } else if (*status != 0) {
        setTokenInt("N", hdu);
        reportError(" ", "Failed to read the binary table of HDU ^N.", status);
    }
    if (*table != 0) kelExport(*table, status);
}

} // namespace

extern "C" void fyr_bthdu_(const int *funit, const int *hdunum, const int *first, const int *count,
                           int *table, int *status) {
    *table = 0;
    if (*status != 0) return;
    env::atBoundary("FYR_BTHDU", status, [&] {
        readTable(*funit, *hdunum, fyr::RowRange{*first, *count}, table, status);
    });
    // An unforeseen failure stops the body before the export, and the end
    // of the object context has then released the table.
    int unset = 0;
    if (*table != 0 && !kelIsValid(*table, &unset)) *table = 0;
}
