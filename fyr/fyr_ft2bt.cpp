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
//                      (statuses as fyrFt2bt, fyr.h)
//
// The extension's header is the table's (kelGetTableHeader) with EXTNAME
// set to `extnam`; its version, for the check of an existing extension, is
// the header's EXTVER or 1. The header is written whole first, CHECKSUM and
// DATASUM among it, then the rows, built in blocks of about a mebibyte
// from the columns' own storage and written block by block; then CHECKSUM
// and DATASUM get their values. The file is what one CFITSIO column writer
// call per column and fits_write_chksum would make of the table, bar the
// undefined elements of note 7.
//
// Reports:
//   "Cannot write a binary table to FITS extension ^N (version ^V):
//     extension already exists." when an extension of that name and version
//     is there (bar an accepted "WCS-TAB" one); the file is unchanged.
//   What a FITS header cannot carry (note 8), before the file is touched:
//     "The name of column ^N, ...", "The unit of column ^N, ...", "The
//     extension name, ...", "The table has ^N columns; a FITS binary table
//     holds at most 999." and "FYR_FT2BT: Unsupported data type ^T
//     (programming error)." for a column a table holds no data of.
//   "FYR_FT2BT: the table's columns and rows differ from its header
//     (programming error).", a column too large for one memory block, or a
//     failure of the object library, the memory service or fyr_fc2hd, or a
//     file open read-only (write_access.h); each followed by "Failed to
//     create a binary table in FITS extension ^X.".
//   a CFITSIO failure (a search stopped short by an HDU that CFITSIO cannot
//     read among them, note 6): the fyr_fioer chain under "FYR_FT2BT_ERR"
//     ("Failed to create a FITS binary table."); the file is unchanged.
//   After a failure while the data are written the new extension stays,
//   its CHECKSUM and DATASUM those of no data ('0000000000000000' and 0),
//   and is current whatever mkchdu says.
//
// Notes:
// 1. The new extension has exactly one EXTNAME, with the value `extnam`:
//    where the table's header has an EXTNAME card (every table fyr_bt2ft
//    reads does), that card takes the new value in its place, keeping its
//    comment; further EXTNAME cards are left out. Appending a second
//    EXTNAME would leave CFITSIO and other readers finding the extension
//    under the old name.
// 2. The columns are read through a hold (kelHoldColumns), without the
//    object library's lock, while the blocks are built.
// 3. CHECKSUM and DATASUM are put in before the data as fits_write_chksum
//    first puts them in: written after the data they could make the header
//    grow by a block and move all the data behind it. DATASUM is summed as
//    the blocks are made, and CHECKSUM made by fits_update_chksum for it, so
//    the data are not read back: the cards end as fits_write_chksum leaves
//    them.
// 4. A column that CFITSIO scales (TSCALn or TZEROn in the table's header,
//    which kelFitsTable keeps among its other cards) is left as zeros in
//    the blocks and then written with CFITSIO's column writer for all rows,
//    which applies the scaling; the checksums are then fits_write_chksum's,
//    which reads the data back.
// 5. The rows a column lacks (it holds fewer than NRow) are undefined:
//    NaN for floats and doubles, 0 for integers, blanks for strings.
// 6. CFITSIO's search by name stops, as at the end of the file, at the first
//    HDU that it cannot read, and fits_create_hdu appends behind the last
//    HDU it knows: the new extension would overwrite the damaged one. Only
//    a search that reached the end of the file lets the extension be made.
// 7. Undefined float and double elements (a NaN or the most negative finite
//    value, as the table counts them) are written as NaN, FITS's undefined
//    value for them, and a TNULLn card of a float or double column is left
//    out (FITS gives such columns none). Every other value is written to the
//    bit, -0.0 and subnormals too. An integer or string column's TNULLn is
//    written as the table's header carries it.
// 8. Every column name, unit and the EXTNAME must be a card's string value
//    of at most 68 printable ASCII characters (an apostrophe taking two),
//    and the table must have at most 999 columns of the types a table holds
//    data of; otherwise nothing is written, rather than a text cut or
//    blanked or a header a reader refuses.
// 9. The table's own CHECKSUM and DATASUM cards (a table read from a file
//    with checksums carries those of the HDU it came from) are left out:
//    they describe other bytes, and kept beside the new pair they would
//    make the copy fail verification, one more pair with every copy.
// 10. The check for an existing extension answers from the record of the
//     file's names (extension_names.h) while that can be trusted: an
//     append to a file of many HDUs then reads no header but the current
//     one and the last, rather than every header of the file.
// 11. The disk room of the whole new extension is reserved once, before
//     any of it is written (disk_room.h); the header's reservation that
//     fyr_fc2hd makes lies inside it and asks the disk nothing more.
// 12. Variable-length columns are written with a heap laid out anew after
//     the rows: each column's elements in turn (in column order), each
//     row's straight after the row before, without gaps, so that PCOUNT is
//     the bytes of their elements and THEAP needs no card. A row's
//     descriptor holds its length and place there (a row of no elements
//     points to byte 0). The heap is built in blocks like the rows, summed
//     into DATASUM in file order, and written through CFITSIO's buffers.
#include "fyr_routines.h"

#include "boundary.h"
#include "cfitsio_private.h"
#include "column_types.h"
#include "internal/cfitsio_messages.h"
#include "internal/column_block.h"
#include "internal/disk_room.h"
#include "internal/extension_names.h"
#include "internal/fitsio_units.h"
#include "internal/hdu_moves.h"
#include "internal/table_limits.h"
#include "internal/table_rows.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// CFITSIO dates a checksum through gmtime, whose result is one buffer for
// the whole process: checksums are written one at a time, under the global
// lock, while the rest of a table is written by many threads at once. So
// are the times of the checksum cards that are put in and finished here.
void writeChecksum(fitsfile *file, int *fstat) {
    env::GlobalLock clock;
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

// A comment of fits_write_chksum's cards: `stem` and the time now, as it
// gives them.
std::string checksumComment(const char *stem, int *fstat) {
    char now[FLEN_VALUE] = "";
    int timeref = 0;
    env::GlobalLock clock;
    fits_get_system_time(now, &timeref, fstat);
    return std::string(stem) + now;
}

std::string checksumComment(int *fstat) {
    return checksumComment("HDU checksum updated ", fstat);
}

std::string datasumComment(int *fstat) {
    return checksumComment("data unit checksum updated ", fstat);
}

// The cards fits_write_chksum leaves for data whose sum is `datasum`,
// without reading the data again: DATASUM (its first card stays when the sum
// is 0, as there), then CHECKSUM made for the header and that sum.
void writeChecksums(fitsfile *file, unsigned long datasum, int *fstat) {
    if (datasum != 0)
        fits_modify_key_str(file, "DATASUM", std::to_string(datasum).c_str(),
                            datasumComment(fstat).c_str(), fstat);
    env::GlobalLock clock;
    fits_update_chksum(file, fstat);
}

// A hold of the table's columns (kelHoldColumns), ended on every way out.
class HeldColumns {
  public:
    HeldColumns(int table, int *status) { kelHoldColumns(table, &held_, status); }
    ~HeldColumns() { kelReleaseColumns(&held_); }
    HeldColumns(const HeldColumns &) = delete;
    HeldColumns &operator=(const HeldColumns &) = delete;
    const KelHeldColumns &get() const { return held_; }

  private:
    KelHeldColumns held_{};
};

// Deletes every card of `keyword` from `header`.
void dropCards(int header, const std::string &keyword, int *status) {
    fyr::Card card;
    kelClear(header, "Card", status);
    while (kelFindFits(header, keyword.c_str(), card.data(), 0, status))
        kelDelFits(header, status);
}

// Whether the elements of column type `type` are floating-point numbers
// (complex ones too).
bool floatingElements(int type) {
    bool floating = false;
    env::visitColumnType(type, [&](auto tag) {
        using Held = typename decltype(tag)::Traits;
        floating = std::is_floating_point_v<typename Held::Component>;
    });
    return floating;
}

// Deletes the TNULLn cards of the floating-point columns: NaN is their
// undefined value, and fitsverify refuses TNULLn on such a column.
void dropFloatNulls(int header, const KelHeldColumns &held, int *status) {
    for (int icol = 1; icol <= held.ncol; ++icol) {
        if (floatingElements(held.columns[icol - 1].type))
            dropCards(header, "TNULL" + std::to_string(icol), status);
    }
}

// Deletes the CHECKSUM and DATASUM cards a table carries from the HDU it
// was read from (note 9): the new extension gets its own pair.
void dropChecksums(int header, int *status) {
    dropCards(header, "CHECKSUM", status);
    dropCards(header, "DATASUM", status);
}

// The CHECKSUM and DATASUM cards as fits_write_chksum first writes them,
// put in before the data so that the header has its final size: writing
// them afterwards could make the header grow by a block and move all the
// data behind it.
void reserveChecksumCards(fitsfile *file, int *fstat) {
    fits_write_key_str(file, "CHECKSUM", "0000000000000000", checksumComment(fstat).c_str(), fstat);
    fits_write_key_str(file, "DATASUM", "         0", datasumComment(fstat).c_str(), fstat);
}

// Column `icol` written with CFITSIO's column writer, which applies the
// scaling (TSCALn, TZEROn) that the header gives it: one call for all rows.
void writeScaledColumn(fitsfile *file, int table, int icol, const KelColumnData &column,
                       fyr::ColumnBlock &block, int *fstat, int *status) {
    char cname[201];
    kelColumnName(table, icol, cname, status);
    std::size_t size = kelColumnSize(table, cname, status);
    if (*status == 0 && size > static_cast<std::size_t>(LONG_MAX)) {
        *status = FYR__ERROR;
        setTokenInt("C", icol);
        setToken("SIZE", std::to_string(size).c_str());
        reportError(" ", "Column ^C has ^SIZE bytes, more than one memory block can hold.", status);
    }
    if (!block.reserve(size, status)) return;
    void *buffer = size != 0 ? block.address() : nullptr;
    std::size_t totnel = 0;
    kelGetColumnData(table, cname, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<double>::quiet_NaN(), size, buffer, &totnel, status);
    if (*status != 0 || totnel == 0) return;
    LONGLONG n = static_cast<LONGLONG>(totnel);
    fits_write_col(file, env::columnType(column.type)->native, icol, 1, 1, n, buffer, fstat);
}

// 'P' or 'Q' for column `icol` of the current HDU (its header read) when
// its TFORMn makes it a variable-length column, else 0.
char variableColumn(fitsfile *file, int icol) {
    const tcolumn &column = fyr::cfitsio::column(file, icol);
    if (column.tdatatype >= 0) return 0;
    return std::strchr(column.tform, 'Q') != nullptr ? 'Q' : 'P';
}

std::vector<char> variableColumns(fitsfile *file, const KelHeldColumns &held) {
    std::vector<char> descriptors;
    for (int icol = 1; icol <= held.ncol; ++icol)
        descriptors.push_back(variableColumn(file, icol));
    return descriptors;
}

// Whether CFITSIO scales column `icol` of the current HDU (its header
// read): such a column is written through CFITSIO's column writer. String
// columns are never scaled, and the TZEROn of an unsigned 64-bit column is
// part of how its elements are written into the rows.
bool scaledColumn(fitsfile *file, int icol, const KelColumnData &column, int *fstat) {
    if (column.type == KEL__STRINGTYPE || column.type == KEL__UKINTTYPE ||
        variableColumn(file, icol) != 0)
        return false;
    double scale = 1;
    double zero = 0;
    fits_get_bcolparms(file, icol, nullptr, nullptr, nullptr, nullptr, &scale, &zero, nullptr,
                       nullptr, fstat);
    return scale != 1 || zero != 0;
}

// For each column of `held`, whether its cells go into the row blocks as
// they are stored: all but those that CFITSIO scales.
std::vector<bool> directColumns(fitsfile *file, const KelHeldColumns &held, int *fstat) {
    std::vector<bool> direct;
    for (int icol = 1; icol <= held.ncol; ++icol)
        direct.push_back(!scaledColumn(file, icol, held.columns[icol - 1], fstat));
    return direct;
}

// Whether the header CFITSIO has read describes the rows of `held` as
// `rows` lays them out; otherwise a report.
bool headerFitsRows(fitsfile *file, const fyr::TableRows &rows, const KelHeldColumns &held,
                    int *fstat, int *status) {
    long naxis1 = 0;
    long naxis2 = 0;
    LONGLONG pcount = 0;
    fits_read_key_lng(file, "NAXIS1", &naxis1, nullptr, fstat);
    fits_read_key_lng(file, "NAXIS2", &naxis2, nullptr, fstat);
    fits_read_key_lnglng(file, "PCOUNT", &pcount, nullptr, fstat);
    if (*fstat != FYR__FITSOK) return false;
    if (naxis1 == rows.rowBytes() && naxis2 == held.nrow && pcount == rows.heapBytes()) return true;
    *status = FYR__ERROR;
    reportError(" ",
                "FYR_FT2BT: the table's columns and rows differ from its header "
                "(programming error).",
                status);
    return false;
}

// The bytes of a row block: about a mebibyte of whole rows, at least one.
constexpr long long BLOCK_BYTES = 1 << 20;

// Writes all `nrow` rows block by block, each block summed into `sum`.
void writeRowBlocks(fitsfile *file, const fyr::TableRows &rows, long long nrow,
                    fyr::ColumnBlock &block, fyr::DataSum &sum, int *fstat, int *status) {
    long long perBlock = std::max(1LL, BLOCK_BYTES / std::max(1LL, rows.rowBytes()));
    if (rows.rowBytes() == 0 || nrow == 0 ||
        !block.reserve(static_cast<std::size_t>(perBlock * rows.rowBytes()), status))
        return;
    auto *bytes = static_cast<unsigned char *>(block.address());
    for (long long first = 0; first < nrow && *fstat == FYR__FITSOK; first += perBlock) {
        long long count = std::min(perBlock, nrow - first);
        rows.fill(first, count, bytes);
        sum.add(bytes, static_cast<std::size_t>(count * rows.rowBytes()));
        fits_write_tblbytes(file, first + 1, 1, count * rows.rowBytes(), bytes, fstat);
    }
}

// Writes the heap after the `nrow` rows, block by block, each block summed
// into `sum` (note 12).
void writeHeap(fitsfile *file, const fyr::TableRows &rows, long long nrow, fyr::ColumnBlock &block,
               fyr::DataSum &sum, int *fstat, int *status) {
    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, fstat);
    if (rows.heapBytes() == 0 || *fstat != FYR__FITSOK ||
        !block.reserve(static_cast<std::size_t>(BLOCK_BYTES), status))
        return;
    auto *bytes = static_cast<unsigned char *>(block.address());
    LONGLONG heapStart = dataStart + rows.rowBytes() * nrow;
    for (const fyr::TableRows::HeapColumn &column : rows.heapColumns()) {
        long long piece = std::max(1LL, BLOCK_BYTES / column.element) * column.element;
        for (long long at = 0; at < column.bytes && *fstat == FYR__FITSOK; at += piece) {
            long long count = std::min(piece, column.bytes - at);
            rows.fillHeap(column.start + at, count, bytes);
            sum.add(bytes, static_cast<std::size_t>(count));
            fyr::cfitsio::writeBytes(file, heapStart + column.start + at, count, bytes, fstat);
        }
    }
}

// Writes the data of the new extension, whose header is complete, and its
// checksums (notes 3 and 4).
void writeData(fitsfile *file, int table, const KelHeldColumns &held, int *fstat, int *status) {
    fits_set_hdustruc(file, fstat);
    std::vector<bool> direct = directColumns(file, held, fstat);
    fyr::TableRows rows(held, direct, variableColumns(file, held));
    if (!headerFitsRows(file, rows, held, fstat, status)) return;
    fyr::ColumnBlock block;
    fyr::DataSum sum;
    writeRowBlocks(file, rows, held.nrow, block, sum, fstat, status);
    writeHeap(file, rows, held.nrow, block, sum, fstat, status);
    bool allDirect = std::all_of(direct.begin(), direct.end(), [](bool d) { return d; });
    for (int icol = 1; icol <= held.ncol && *status == 0 && *fstat == FYR__FITSOK; ++icol)
        if (!direct[static_cast<std::size_t>(icol - 1)])
            writeScaledColumn(file, table, icol, held.columns[icol - 1], block, fstat, status);
    if (*status != 0) return;
    if (allDirect)
        writeChecksums(file, sum.value(), fstat);
    else
        writeChecksum(file, fstat);
}

// Reserves the disk room of the whole new extension before anything of it
// is written (disk_room.h): on a full disk the call is refused with the
// file as it was, rather than leaving a half-written extension behind.
bool roomForExtension(fitsfile *file, int header, int *status) {
    int rowBytes = 0;
    int rows = 0;
    int64_t heap = 0;
    kelGetFitsI(header, "NAXIS1", &rowBytes, status);
    kelGetFitsI(header, "NAXIS2", &rows, status);
    kelGetFitsK(header, "PCOUNT", &heap, status);
    // Its EXTNAME and checksum cards besides.
    int cards = kelNCard(header, status) + 3;
    if (*status != 0) return false;
    LONGLONG bytes = fyr::newHduBytes(cards, static_cast<LONGLONG>(rowBytes) * rows + heap);
    return fyr::reserveRoomToGrow(file, bytes, "FYR_FT2BT", status);
}

// Appends the table as a new extension of `file` with the header `header`
// (annulled here) and EXTNAME `name`, its data and checksums; true when the
// extension is complete. What FITS cannot carry of the table is refused
// before the file is touched.
bool appendExtension(fitsfile *file, int funit, int table, int header, const std::string &name,
                     int *fstat, int *status) {
    HeldColumns held(table, status);
    bool hadExtname = keepOneExtname(header, status);
    dropFloatNulls(header, held.get(), status);
    dropChecksums(header, status);
    // The room of the whole extension, reserved once: fyr_fc2hd finds its
    // header's inside it (note 11).
    const fyr::ReservationScope reserved;
    bool room = fyr::tableFitsInHeader(table, held.get(), name, status) &&
                roomForExtension(file, header, status);
    // Without the room nothing of the extension is made, and the HDU current
    // now is left untouched. fits_create_hdu appends behind the last HDU,
    // reading every header on its way there: moving there at once is what
    // keeps an append to a file of many HDUs cheap.
    if (room) {
        int hdutype = 0;
        int last = fyr::recordedHdus(file);
        fits_movabs_hdu(file, last > 0 ? last : fyr::hduCount(file), &hdutype, fstat);
        fits_create_hdu(file, fstat);
    }
    if (room && *fstat == FYR__FITSOK) {
        int clear = 1;
        fyr_fc2hd_(&header, &clear, &funit, status);
    }
    kelAnnul(header, status);
    if (!room) return false;
    writeExtname(file, name, hadExtname, fstat);
    if (*status != 0) return false;
    reserveChecksumCards(file, fstat);
    writeData(file, table, held.get(), fstat, status);
    bool complete = *status == 0 && *fstat == FYR__FITSOK;
    if (complete) fyr::recordAppendedExtension(file);
    return complete;
}

// Whether the file holds an extension of the name and version, made
// current when it does: the record of the file's names answers when it
// can be trusted (extension_names.h), else CFITSIO's search, which fills
// the record again when it met the end of the file (note 6).
bool extensionExists(fitsfile *file, const std::string &name, int extver, int *fstat) {
    int hdu = fyr::recordedExtension(file, BINARY_TBL, name, extver);
    if (hdu > 0) {
        int hdutype = 0;
        fits_movabs_hdu(file, hdu, &hdutype, fstat);
        return *fstat == FYR__FITSOK;
    }
    if (hdu == 0) return false;
    fyr::moveToNamedHdu(file, BINARY_TBL, name.data(), extver, fstat);
    if (*fstat != BAD_HDU_NUM) return *fstat == FYR__FITSOK;
    fits_clear_errmsg();
    *fstat = fyr::unreadableHdu(file);
    if (*fstat == FYR__FITSOK) fyr::recordExtensions(file);
    return false;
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
        if (extensionExists(file, name, extver, &fstat) && *status == 0) {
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

        bool complete = accepted;
        if (accepted) {
            writeChecksum(file, &fstat);
        } else {
            if (*status != 0 || fstat != FYR__FITSOK) {
                kelAnnul(header, status);
                // The search may have made the extension found current.
                fits_movabs_hdu(file, ihdu0, &hdutype, &fstat);
            } else {
                // The search walked every HDU to the end of the file, so
                // CFITSIO knows where it ends: where fits_create_hdu
                // appends (note 6).
                complete = appendExtension(file, funit, table, header, name, &fstat, status);
            }
        }
        if (complete && !mkchdu) fits_movabs_hdu(file, ihdu0, &hdutype, &fstat);
        if (*status == 0 && fstat == FYR__FITSOK)
            fyr::recordFileAsLeft(file);
        else
            fyr::forgetExtensions(file);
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
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_FT2BT", status, [&] {
        const env::ObjectHold hold(*table);
        writeTable(*table, *funit, fyr::CharArg(extnam, extnamLength), *kelver, *mkchdu != 0,
                   status);
    });
}
