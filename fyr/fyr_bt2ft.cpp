// fyr_bt2ft: reads a binary-table extension, found by EXTNAME and EXTVER,
// into a new FitsTable.
//
// Given:
//   funit     int        unit of an open file
//   extnam    character  EXTNAME of the wanted extension
//   extver    int        EXTVER of the wanted extension, passed to CFITSIO as
//                        it is (0 takes any version)
//   extlevel  int        not used: the extension is found by name and version
// Returned:
//   table     int        the new FitsTable, which the caller annuls; 0 when
//                        none was made (also when there is no such extension)
// Given and returned:
//   status    int        inherited status; table is 0 when it is set on entry
//
// The table's header is the extension's header less its TSCALn and TZEROn
// cards; its columns hold the scaled values, each column read with one
// CFITSIO call for all its rows. Undefined float and double elements (NaN
// and infinities, which CFITSIO counts as undefined) become the most
// negative finite value of their type. The file is back on the HDU that was
// current on entry on every path once the search has been made.
//
// Reports:
//   no extension of that name and version: nothing; table 0, status 0.
//   a CFITSIO failure (a search stopped short by an HDU that CFITSIO cannot
//     read among them, note 7): the fyr_fioer chain under "FYR_BT2FT_ERR"
//     ("Failed to read a FITS binary table.") and nothing else.
//   "Keyword NAXIS2 not found in binary table header.", "Keyword ^K not
//     found in binary table header.", "Cannot determine the length of
//     fixed-length strings in column ^C.", "FYR_BT2FT: Unsupported data
//     type ^T (programming error).", a column too large for one memory
//     block, or a failure of the object library or the memory service; each
//     followed by "Failed to read a binary table from FITS extension ^X.".
//   A table returned with a non-zero status holds the columns read before
//   the failure; the caller annuls it as any other.
//
// Notes:
// 1. Element counts and sizes are 64-bit and checked: NAXIS2 x the cell
//    length reaches past 2^31 in real tables, and a wrapped size would give
//    a block shorter than what CFITSIO writes into it.
// 2. A scaled integer column (TSCALn not 1 or TZEROn not 0) whose scaled
//    values its own type cannot hold exactly is held in the narrowest type
//    that can: TZERO 32768 on 'I' gives 'J', 2147483648 on 'J' gives 'D',
//    -128 on 'B' gives 'I', and a TSCALn or TZEROn that is no whole number
//    gives 'D'. The table's TFORMn says so, so that fyr_ft2bt writes what the
//    table holds. Unscaled columns keep the type their TFORMn gives.
// 3. 32-bit columns are read with CFITSIO's int reader: its long reader
//    delivers C longs, which are 64-bit here.
// 4. String columns are read as their raw characters, with one byte read
//    of the whole column: CFITSIO's string reader wants a terminated string
//    per element and writes a terminator after each, which a block of
//    exactly clen characters per element has no room for. Each element is
//    then blank padded from its first NUL on, as the string reader would
//    give it; an element equal to the column's TNULLn (trailing blanks
//    aside) becomes blank, the null value a string reader is given.
// 5. When a column read fails, that column and those after it are not
//    stored: CFITSIO fills nothing once its status is set.
// 6. A column of zero elements (no rows, or empty cells) takes no memory
//    and is stored empty. The columns share one memory block, which grows
//    to the largest column read so far and is freed on return: at most one
//    column block exists at any time, and fresh memory is asked for a few
//    times rather than once per column.
// 7. The search by name stops, as if at the end of the file, at the first
//    HDU that CFITSIO cannot read. Only a search that reached the end of
//    the file says that there is no such extension; one stopped short by a
//    damaged HDU is a CFITSIO failure, reported as any other.
#include "fyr_routines.h"

#include "boundary.h"
#include "column_block.h"
#include "fitsio_units.h"
#include "hdu_moves.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/string_helpers.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using Name = fyr::ColumnName;

// ---- scaled integer columns (note 2) ----

// The TFORM letter that holds every scaled value of an integer column of
// CFITSIO type `typecode` exactly; 0 when its own type does.
char holdingLetter(int typecode, double tscal, double tzero) {
    long double lowest = 0;
    long double highest = 0;
    char own = 0;
    switch (typecode) {
    case TBYTE:
        lowest = 0, highest = 255, own = 'B';
        break;
    case TSHORT:
        lowest = -32768, highest = 32767, own = 'I';
        break;
    case TLONG:
        lowest = -2147483648.0L, highest = 2147483647, own = 'J';
        break;
    default:
        return 0;
    }
    if (tscal == 1 && tzero == 0) return 0;
    if (tscal != std::trunc(tscal) || tzero != std::trunc(tzero)) return 'D';
    long double a = lowest * tscal + tzero;
    long double b = highest * tscal + tzero;
    long double low = std::min(a, b);
    long double high = std::max(a, b);
    char letter = 'D';
    if (low >= 0 && high <= 255) {
        letter = 'B';
    } else if (low >= -32768 && high <= 32767) {
        letter = 'I';
    } else if (low >= -2147483648.0L && high <= 2147483647) {
        letter = 'J';
    }
    return letter == own ? 0 : letter;
}

double scalingValue(fitsfile *file, const char *root, int icol, double otherwise) {
    std::string keyword = root + std::to_string(icol);
    double value = otherwise;
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_read_key_dbl(file, keyword.c_str(), &value, nullptr, &fstat);
    fits_clear_errmark();
    return fstat == FYR__FITSOK ? value : otherwise;
}

// Rewrites the TFORMn cards in `header` of the scaled integer columns that
// their own type cannot hold (note 2). What CFITSIO cannot tell is left to
// the column reads, which report it. The tolerated failures here and in
// scalingValue and blankNulls discard only CFITSIO's messages since their
// mark (cleared on every way out), never older ones that a caller may still
// report.
void widenScaledColumns(fitsfile *file, int header, int *status) {
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    int ncols = 0;
    fits_get_num_cols(file, &ncols, &fstat);
    for (int icol = 1; icol <= ncols && fstat == FYR__FITSOK && *status == 0; ++icol) {
        int typecode = 0;
        LONGLONG repeat = 0;
        LONGLONG width = 0;
        fits_get_coltypell(file, icol, &typecode, &repeat, &width, &fstat);
        if (fstat != FYR__FITSOK) break;
        char letter = holdingLetter(typecode, scalingValue(file, "TSCAL", icol, 1),
                                    scalingValue(file, "TZERO", icol, 0));
        if (letter == 0) continue;
        std::string keyword = "TFORM" + std::to_string(icol);
        std::string value("'");
        if (repeat != 1) value += std::to_string(repeat);
        value += letter;
        value += '\'';
        char card[FLEN_CARD] = "";
        fits_make_key(keyword.c_str(), value.data(), "data format of field (scaled values)", card,
                      &fstat);
        fyr::Card found;
        kelClear(header, "Card", status);
        if (fstat == FYR__FITSOK && kelFindFits(header, keyword.c_str(), found.data(), 0, status))
            kelPutFits(header, card, 1, status);
    }
    fits_clear_errmark();
}

// ---- the header and the columns ----

void removeScalingCards(int header, int *status) {
    fyr::Card card;
    for (const char *templt : {"TSCAL%d", "TZERO%d"}) {
        Name name(templt);
        kelClear(header, "Card", status);
        while (kelFindFits(header, name.c_str(), card.data(), 0, status))
            kelDelFits(header, status);
    }
}

// The length of each string of string column `icol`, from its TFORMn; 0
// after a report.
int stringLength(int header, int icol, int nel, int *status) {
    Name name;
    int position = 0;
    name.append("TFORM", position);
    putInteger(icol, name.data(), Name::size, &position);
    fyr::FixedText<30> tform;
    char value[31];
    if (!kelGetFitsS(header, name.c_str(), value, sizeof value, status)) {
        if (*status == 0) {
            *status = FYR__ERROR;
            setToken("K", std::string(name.used()).c_str());
            reportError(" ", "Keyword ^K not found in binary table header.", status);
        }
        return 0;
    }
    if (*status != 0) return 0;
    tform.assign(std::string_view(value, 30));
    std::size_t a = tform.whole().find('A');
    int delim = a == std::string_view::npos ? 0 : static_cast<int>(a) + 1;
    int repeat = 0;
    if (delim == 1) {
        repeat = 1;
    } else if (delim > 1) {
        int converted = 0;
        stringToInt(tform.data(), delim - 1, &repeat, &converted);
        if (converted != 0) repeat = 0;
    }
    int clen = nel > 0 ? repeat / nel : 0;
    if (clen < 1) {
        *status = FYR__ERROR;
        setTokenInt("C", icol);
        reportError(" ", "Cannot determine the length of fixed-length strings in column ^C.",
                    status);
        return 0;
    }
    return clen;
}

// Blanks from each element's first NUL on (note 4). Most columns hold no
// NUL at all, which one sweep of the whole column finds.
void padStrings(char *text, long long elements, int clen) {
    const char *end = text + elements * clen;
    const void *first = std::memchr(text, '\0', static_cast<std::size_t>(end - text));
    if (first == nullptr) return;
    long long skip = (static_cast<const char *>(first) - text) / clen;
    text += skip * clen;
    for (long long i = skip; i < elements; ++i, text += clen) {
        void *nul = std::memchr(text, '\0', static_cast<std::size_t>(clen));
        if (nul != nullptr)
            std::memset(nul, ' ', static_cast<std::size_t>(text + clen - static_cast<char *>(nul)));
    }
}

// Blanks the elements equal to TNULLn of string column `icol` (note 4).
void blankNulls(fitsfile *file, int icol, char *text, long long elements, int clen) {
    char value[FLEN_VALUE] = "";
    int fstat = FYR__FITSOK;
    fits_write_errmark();
    fits_read_key_str(file, ("TNULL" + std::to_string(icol)).c_str(), value, nullptr, &fstat);
    fits_clear_errmark();
    if (fstat != FYR__FITSOK) return;
    std::string_view null(value);
    null = null.substr(
        0, static_cast<std::size_t>(usedLength(null.data(), static_cast<int>(null.size()))));
    if (null.empty() || null.size() > static_cast<std::size_t>(clen)) return;
    for (long long i = 0; i < elements; ++i, text += clen) {
        std::string_view element(text, static_cast<std::size_t>(clen));
        if (element.substr(0, null.size()) == null &&
            element.find_first_not_of(' ', null.size()) == std::string_view::npos)
            std::memset(text, ' ', static_cast<std::size_t>(clen));
    }
}

struct Reader {
    fitsfile *file;
    int header;
    int table;
    int nrow;
    int *fstat;
    int *status;
    fyr::ColumnBlock block;

    void column(int icol) {
        auto [cname, ctype, nel] = fyr::columnFacts(table, icol, status);
        if (*status != 0) return;
        long long totnel = static_cast<long long>(nel) * nrow;

        long long elementBytes = fyr::elementBytesOf(ctype);
        if (elementBytes == 0) {
            *status = FYR__ERROR;
            setTokenInt("T", ctype);
            reportError(" ", "FYR_BT2FT: Unsupported data type ^T (programming error).", status);
            return;
        }
        int clen = 0;
        if (ctype == KEL__STRINGTYPE) {
            clen = stringLength(header, icol, nel, status);
            if (*status != 0) return;
            elementBytes = clen;
        }

        std::size_t size = 0;
        if (!fyr::columnBytes(totnel, elementBytes, &size)) {
            *status = FYR__ERROR;
            setTokenInt("C", icol);
            setToken("NROW", std::to_string(nrow).c_str());
            setToken("NEL", std::to_string(nel).c_str());
            setToken("BYTES", std::to_string(elementBytes).c_str());
            reportError(" ",
                        "Column ^C has ^NROW rows of ^NEL elements of ^BYTES bytes, more than one "
                        "memory block can hold.",
                        status);
            return;
        }
        if (!block.reserve(size, status)) return;
        void *buffer = size != 0 ? block.address() : nullptr;
        if (totnel != 0 && !read(icol, ctype, totnel, clen, buffer)) return;
        kelPutColumnData(table, cname.c_str(), clen, size, buffer, status);
    }

    // One CFITSIO call for the whole column; false when it failed.
    bool read(int icol, int ctype, long long totnel, int clen, void *buffer) {
        int anyf = 0;
        switch (ctype) {
        case KEL__INTTYPE:
            fits_read_col_int(file, icol, 1, 1, totnel, 0, static_cast<int *>(buffer), &anyf,
                              fstat);
            break;
        case KEL__SINTTYPE:
            fits_read_col_sht(file, icol, 1, 1, totnel, 0, static_cast<short *>(buffer), &anyf,
                              fstat);
            break;
        case KEL__BYTETYPE:
            fits_read_col_byt(file, icol, 1, 1, totnel, 0, static_cast<unsigned char *>(buffer),
                              &anyf, fstat);
            break;
        case KEL__DOUBLETYPE:
            fits_read_col_dbl(file, icol, 1, 1, totnel, -1.7976931348623157e+308,
                              static_cast<double *>(buffer), &anyf, fstat);
            break;
        case KEL__FLOATTYPE:
            fits_read_col_flt(file, icol, 1, 1, totnel, -3.4028234663852886e+38f,
                              static_cast<float *>(buffer), &anyf, fstat);
            break;
        case KEL__STRINGTYPE:
            fits_read_col_byt(file, icol, 1, 1, totnel * clen, 0,
                              static_cast<unsigned char *>(buffer), &anyf, fstat);
            if (*fstat == FYR__FITSOK) {
                padStrings(static_cast<char *>(buffer), totnel, clen);
                blankNulls(file, icol, static_cast<char *>(buffer), totnel, clen);
            }
            break;
        }
        return *fstat == FYR__FITSOK;
    }
};

// The table of the extension that is current: its header less the scaling
// cards, then its columns one by one; 0 when none could be made.
int buildTable(fitsfile *file, int funit, int *fstat, int *status) {
    int header = kelFitsChan(nullptr, nullptr, " ", status);
    fyr_hd2fc_(&funit, &header, status);
    if (*status == 0) widenScaledColumns(file, header, status);
    removeScalingCards(header, status);

    int nrow = 0;
    if (!kelGetFitsI(header, "NAXIS2", &nrow, status) && *status == 0) {
        *status = FYR__ERROR;
        reportError(" ", "Keyword NAXIS2 not found in binary table header.", status);
    }
    int table = kelFitsTable(header, " ", status);
    int ncol = kelGetI(table, "NColumn", status);
    Reader reader{file, header, table, nrow, fstat, status, {}};
    for (int icol = 1; icol <= ncol && *status == 0 && *fstat == FYR__FITSOK; ++icol)
        reader.column(icol);
    kelAnnul(header, status);
    return table;
}

void readTable(int funit, const fyr::CharArg &extnam, int extver, int *table, int *status) {
    fyr::ObjectContext context(status);
    int fstat = FYR__FITSOK;
    if (fitsfile *file = fyr::fileOfUnit(funit, "FYR_BT2FT", status)) {
        int ihdu0 = 0;
        fits_get_hdu_num(file, &ihdu0);
        std::string name = extnam.usedString();
        fyr::moveToNamedHdu(file, BINARY_TBL, name.data(), extver, &fstat);
        if (fstat == BAD_HDU_NUM) {
            fits_clear_errmsg();
            fstat = fyr::unreadableHdu(file);
        } else if (fstat == FYR__FITSOK) {
            *table = buildTable(file, funit, &fstat, status);
        }
        int fstat2 = FYR__FITSOK;
        int hdutype = 0;
        fits_movabs_hdu(file, ihdu0, &hdutype, &fstat2);
    }

    if (fstat > 0 && *status == 0) {
        fyr::fioer(fstat, "FYR_BT2FT_ERR", " ", "Failed to read a FITS binary table.", status);
    } else if (*status != 0) {
        setToken("X", extnam.usedString().c_str());
        reportError(" ", "Failed to read a binary table from FITS extension ^X.", status);
    }
    if (*table != 0) kelExport(*table, status);
}

} // namespace

extern "C" void fyr_bt2ft_(const int *funit, const char *extnam, const int *extver,
                           const int * /*extlevel*/, int *table, int *status,
                           fyr::FortranLength extnamLength) {
    *table = 0;
    if (*status != 0) return;
    fyr::atBoundary("FYR_BT2FT", status, [&] {
        readTable(*funit, fyr::CharArg(extnam, extnamLength), *extver, table, status);
    });
    // An unforeseen failure stops the body before the export, and the end
    // of the object context has then released the table.
    int unset = 0;
    if (*table != 0 && !kelIsValid(*table, &unset)) *table = 0;
}
