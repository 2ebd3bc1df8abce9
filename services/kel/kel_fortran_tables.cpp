// The object library's Fortran routines for FitsTables, with the
// conventions of kel_fortran.cpp. Column data move as Fortran arrays of
// the column's type, one routine per type:
//
//   KEL_FITSTABLE( HEADER, TABLE, STATUS )        a table from a header (0:
//                                                 an empty table)
//   KEL_GETTABLEHEADER( TABLE, FC, STATUS )       its whole header, a new FC
//   KEL_GETI( TABLE, ATTRIB, VALUE, STATUS )      NRow, NColumn, ColumnType(X)
//                                                 ... as kelGetI
//   KEL_COLUMNNAME( TABLE, ICOL, NAME, STATUS )
//   KEL_COLUMNUNIT( TABLE, COLUMN, UNIT, STATUS )
//   KEL_ADDCOLUMN( TABLE, NAME, TYPE, NDIM, DIMS, CLEN, UNIT, STATUS )
//   KEL_GETCOLUMNx( TABLE, COLUMN, SIZE, VALUES, NELEM, STATUS )
//   KEL_PUTCOLUMNx( TABLE, COLUMN, NELEM, VALUES, STATUS )
//     x = B (INTEGER(KIND=1)), W (INTEGER(KIND=2)), I (INTEGER), K
//     (INTEGER(KIND=8)), R (REAL), D (DOUBLE PRECISION), C (CHARACTER),
//     UK (unsigned 64-bit, INTEGER(KIND=8)), X (bits, INTEGER(KIND=1)),
//     CR (COMPLEX), CD (COMPLEX(KIND=8)), LB (logicals, INTEGER(KIND=1))
//   KEL_GETCOLUMNL( TABLE, COLUMN, SIZE, VALUES, DEF, NEL, STATUS )
//   KEL_PUTCOLUMNL( TABLE, COLUMN, NELEM, VALUES, DEF, STATUS )
//   KEL_SETTABLEHEADER( TABLE, HEADER, STATUS )   the ordinary cards from FC
//   KEL_SETTABLECARD( TABLE, CARD, STATUS )       one ordinary card
//   KEL_DELTABLECARD( TABLE, KEYWORD, NDEL, STATUS )
//
// Notes:
// 1. A get copies all NRow rows of the column, NELEM elements, into
//    VALUES(SIZE); a column of another type, or one with more elements
//    than SIZE, is reported and nothing is copied. Undefined REAL and
//    DOUBLE PRECISION elements come back as -HUGE(VALUES), the most
//    negative finite value of their type, as tables hold them.
// 2. A put replaces the column's data with VALUES(1:NELEM), whole rows.
// 3. A string column's elements are its strings: KEL_GETCOLUMNC gives each
//    blank padded or cut to LEN(VALUES); KEL_PUTCOLUMNC makes LEN(VALUES)
//    the column's string length.
// 4. An unsigned 64-bit column (KEL__UKINTTYPE) has no Fortran type of its
//    own: KEL_GETCOLUMNUK gives each element's 64 bits as an
//    INTEGER(KIND=8), so values from 2**63 up come back negative (the
//    value less 2**64), and KEL_PUTCOLUMNUK takes them so.
// 5. A bit column's elements are its bytes, packed as a file packs them
//    (the first bit the highest of its byte): a cell of ColumnLength bits
//    is (ColumnLength + 7) / 8 of them, and SIZE and NELEM count bytes.
// 6. A complex column's elements are (real, imaginary) pairs, as many a
//    cell as ColumnLength; undefined parts keep their bits (a NaN stays).
// 7. A logical element is true, false or undefined. KEL_GETCOLUMNL gives
//    DEF(I) .FALSE. and VALUES(I) .FALSE. for an undefined element, and
//    for any byte of a damaged file other than 'T', 'F' and 0;
//    KEL_PUTCOLUMNL writes 'T' or 'F' where DEF(I) is .TRUE., 0 where it
//    is .FALSE.. KEL_GETCOLUMNLB and KEL_PUTCOLUMNLB move the bytes
//    themselves, ICHAR('T'), ICHAR('F') or 0, unchanged.
// 8. KEL_DELTABLECARD returns in NDEL the cards it deleted (0 when none
//    matched, and on failure), the C function's value.
#include "fortran_texts.h"
#include "support/column_types.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <climits>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using kel::flagOf;
using kel::FortranLength;
using kel::fortranText;
using kel::padFortranText;

namespace {

// The elements of a cell of `length` (ColumnLength) as a routine moves
// them: strings for a string column, otherwise values of `elementBytes`
// bytes (a bit column's packed bytes, a complex column's pairs).
long long cellElements(int type, int length, std::size_t elementBytes) {
    if (type == KEL__STRINGTYPE) return length;
    return env::cellBytesOf(*env::columnType(type), length, 0) /
           static_cast<long long>(elementBytes);
}

// The column's type and element count, or false after a report when its
// type is not `type` or its elements do not fit in `room`.
bool columnFits(int table, const std::string &column, int type, const char *routine, long long room,
                std::size_t elementBytes, long long *elements, int *status) {
    std::string typeAttribute = "ColumnType(" + column + ")";
    int held = kelGetI(table, typeAttribute.c_str(), status);
    int nrow = kelGetI(table, "NRow", status);
    std::string lengthAttribute = "ColumnLength(" + column + ")";
    int length = kelGetI(table, lengthAttribute.c_str(), status);
    if (*status != 0) return false;
    if (held != type) {
        setToken("ROUTINE", routine);
        setToken("NAME", column.c_str());
        setTokenInt("TYPE", held);
        setTokenInt("WANTED", type);
        *status = KEL__ERROR;
        reportError(" ",
                    "^ROUTINE: the column \"^NAME\" is of type ^TYPE, not of type ^WANTED that "
                    "this routine moves.",
                    status);
        return false;
    }
    *elements = static_cast<long long>(nrow) * cellElements(type, length, elementBytes);
    if (*elements > room) {
        setToken("ROUTINE", routine);
        setToken("NAME", column.c_str());
        setToken("COUNT", std::to_string(*elements).c_str());
        setToken("ROOM", std::to_string(room).c_str());
        *status = KEL__ERROR;
        reportError(" ",
                    "^ROUTINE: the column \"^NAME\" has ^COUNT elements, more than the room "
                    "for ^ROOM.",
                    status);
        return false;
    }
    return true;
}

void setCount(int *nelem, std::size_t count) {
    *nelem = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

template <class T>
void getColumn(const int *table, const char *column, FortranLength length, const int *size,
               T *values, int *nelem, int type, const char *routine, int *status) {
    *nelem = 0;
    if (*status != 0) return;
    std::string name = fortranText(column, length);
    long long elements = 0;
    if (!columnFits(*table, name, type, routine, *size, sizeof(T), &elements, status)) return;
    std::size_t copied = 0;
    kelGetColumnData(*table, name.c_str(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<double>::lowest(),
                     static_cast<std::size_t>(elements) * sizeof(T), values, &copied, status);
    setCount(nelem, copied);
}

// A put checks only the column's type: any number of whole rows may go.
template <class T>
void putColumn(const int *table, const char *column, FortranLength length, const int *nelem,
               const T *values, int type, const char *routine, int *status) {
    if (*status != 0) return;
    std::string name = fortranText(column, length);
    long long elements = 0;
    if (!columnFits(*table, name, type, routine, LLONG_MAX, sizeof(T), &elements, status)) return;
    std::size_t count = *nelem > 0 ? static_cast<std::size_t>(*nelem) : 0;
    kelPutColumnData(*table, name.c_str(), 0, count * sizeof(T), values, status);
}

// A logical element's byte as a Fortran LOGICAL and whether it is defined
// (note 7), and back.
void logicalOfByte(char byte, int *value, int *defined) {
    *value = byte == 'T' ? 1 : 0;
    *defined = byte == 'T' || byte == 'F' ? 1 : 0;
}
char byteOfLogical(const int *value, const int *defined) {
    if (flagOf(defined) == 0) return 0;
    return flagOf(value) != 0 ? 'T' : 'F';
}

} // namespace

extern "C" {

void kel_fitstable_(const int *header, int *table, int *status) {
    *table = kelFitsTable(*header, " ", status);
}

void kel_gettableheader_(const int *table, int *fc, int *status) {
    *fc = kelGetTableHeader(*table, status);
}

void kel_geti_(const int *table, const char *attrib, int *value, int *status,
               FortranLength length) {
    int got = kelGetI(*table, fortranText(attrib, length).c_str(), status);
    if (*status == 0) *value = got;
}

void kel_columnname_(const int *table, const int *icol, char *name, int *status,
                     FortranLength length) {
    char found[201] = "";
    kelColumnName(*table, *icol, found, status);
    if (*status == 0) padFortranText(name, found, length);
}

void kel_columnunit_(const int *table, const char *column, char *unit, int *status,
                     FortranLength lcolumn, FortranLength lunit) {
    std::string found(lunit + 1, '\0');
    kelColumnUnit(*table, fortranText(column, lcolumn).c_str(), found.data(),
                  env::textLength(lunit + 1), status);
    if (*status == 0) padFortranText(unit, found.c_str(), lunit);
}

void kel_addcolumn_(const int *table, const char *name, const int *type, const int *ndim,
                    const int *dims, const int *clen, const char *unit, int *status,
                    FortranLength lname, FortranLength lunit) {
    kelAddColumn(*table, fortranText(name, lname).c_str(), *type, *ndim, dims, *clen,
                 fortranText(unit, lunit).c_str(), status);
}

void kel_getcolumnb_(const int *table, const char *column, const int *size, int8_t *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__BYTETYPE, "KEL_GETCOLUMNB", status);
}
void kel_getcolumnw_(const int *table, const char *column, const int *size, int16_t *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__SINTTYPE, "KEL_GETCOLUMNW", status);
}
void kel_getcolumni_(const int *table, const char *column, const int *size, int32_t *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__INTTYPE, "KEL_GETCOLUMNI", status);
}
void kel_getcolumnk_(const int *table, const char *column, const int *size, int64_t *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__KINTTYPE, "KEL_GETCOLUMNK", status);
}
void kel_getcolumnr_(const int *table, const char *column, const int *size, float *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__FLOATTYPE, "KEL_GETCOLUMNR", status);
}
void kel_getcolumnd_(const int *table, const char *column, const int *size, double *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__DOUBLETYPE, "KEL_GETCOLUMND",
              status);
}

// The column's strings are fixed fields of its string length; each goes
// into an element of the caller's length.
void kel_getcolumnc_(const int *table, const char *column, const int *size, char *values,
                     int *nelem, int *status, FortranLength lcolumn, FortranLength lvalues) {
    *nelem = 0;
    if (*status != 0) return;
    std::string name = fortranText(column, lcolumn);
    long long elements = 0;
    if (!columnFits(*table, name, KEL__STRINGTYPE, "KEL_GETCOLUMNC", *size, 1, &elements, status))
        return;
    std::string lenAttribute = "ColumnLenC(" + name + ")";
    auto clen = static_cast<std::size_t>(kelGetI(*table, lenAttribute.c_str(), status));
    std::vector<char> strings(static_cast<std::size_t>(elements) * clen);
    std::size_t copied = 0;
    kelGetColumnData(*table, name.c_str(), 0, 0, strings.size(), strings.data(), &copied, status);
    if (*status != 0) return;
    for (std::size_t i = 0; i < copied; ++i)
        kel::putFortranText(std::string_view(strings.data() + i * clen, clen), values + i * lvalues,
                            lvalues);
    setCount(nelem, copied);
}

void kel_putcolumnb_(const int *table, const char *column, const int *nelem, const int8_t *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__BYTETYPE, "KEL_PUTCOLUMNB", status);
}
void kel_putcolumnw_(const int *table, const char *column, const int *nelem, const int16_t *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__SINTTYPE, "KEL_PUTCOLUMNW", status);
}
void kel_putcolumni_(const int *table, const char *column, const int *nelem, const int32_t *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__INTTYPE, "KEL_PUTCOLUMNI", status);
}
void kel_putcolumnk_(const int *table, const char *column, const int *nelem, const int64_t *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__KINTTYPE, "KEL_PUTCOLUMNK", status);
}
void kel_putcolumnr_(const int *table, const char *column, const int *nelem, const float *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__FLOATTYPE, "KEL_PUTCOLUMNR", status);
}
void kel_putcolumnd_(const int *table, const char *column, const int *nelem, const double *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__DOUBLETYPE, "KEL_PUTCOLUMND", status);
}

// A Fortran array of CHARACTER(LEN=n) is n-character fields end to end,
// the very layout of a string column of length n.
void kel_putcolumnc_(const int *table, const char *column, const int *nelem, const char *values,
                     int *status, FortranLength lcolumn, FortranLength lvalues) {
    if (*status != 0) return;
    std::string name = fortranText(column, lcolumn);
    long long elements = 0;
    if (!columnFits(*table, name, KEL__STRINGTYPE, "KEL_PUTCOLUMNC", LLONG_MAX, 1, &elements,
                    status))
        return;
    std::size_t count = *nelem > 0 ? static_cast<std::size_t>(*nelem) : 0;
    kelPutColumnData(*table, name.c_str(), env::textLength(lvalues), count * lvalues, values,
                     status);
}

void kel_getcolumnuk_(const int *table, const char *column, const int *size, int64_t *values,
                      int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__UKINTTYPE, "KEL_GETCOLUMNUK",
              status);
}
void kel_getcolumnx_(const int *table, const char *column, const int *size, int8_t *values,
                     int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__BITTYPE, "KEL_GETCOLUMNX", status);
}
void kel_getcolumncr_(const int *table, const char *column, const int *size,
                      std::complex<float> *values, int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__COMPLEXTYPE, "KEL_GETCOLUMNCR",
              status);
}
void kel_getcolumncd_(const int *table, const char *column, const int *size,
                      std::complex<double> *values, int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__DCOMPLEXTYPE, "KEL_GETCOLUMNCD",
              status);
}
void kel_getcolumnlb_(const int *table, const char *column, const int *size, int8_t *values,
                      int *nelem, int *status, FortranLength length) {
    getColumn(table, column, length, size, values, nelem, KEL__LOGICALTYPE, "KEL_GETCOLUMNLB",
              status);
}

void kel_putcolumnuk_(const int *table, const char *column, const int *nelem, const int64_t *values,
                      int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__UKINTTYPE, "KEL_PUTCOLUMNUK", status);
}
void kel_putcolumnx_(const int *table, const char *column, const int *nelem, const int8_t *values,
                     int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__BITTYPE, "KEL_PUTCOLUMNX", status);
}
void kel_putcolumncr_(const int *table, const char *column, const int *nelem,
                      const std::complex<float> *values, int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__COMPLEXTYPE, "KEL_PUTCOLUMNCR", status);
}
void kel_putcolumncd_(const int *table, const char *column, const int *nelem,
                      const std::complex<double> *values, int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__DCOMPLEXTYPE, "KEL_PUTCOLUMNCD", status);
}
void kel_putcolumnlb_(const int *table, const char *column, const int *nelem, const int8_t *values,
                      int *status, FortranLength length) {
    putColumn(table, column, length, nelem, values, KEL__LOGICALTYPE, "KEL_PUTCOLUMNLB", status);
}

// The bytes a logical column holds, each turned into a value and a flag
// (note 7).
void kel_getcolumnl_(const int *table, const char *column, const int *size, int *values,
                     int *defined, int *nelem, int *status, FortranLength length) {
    *nelem = 0;
    if (*status != 0) return;
    std::vector<int8_t> bytes(*size > 0 ? static_cast<std::size_t>(*size) : 0);
    int copied = 0;
    getColumn(table, column, length, size, bytes.data(), &copied, KEL__LOGICALTYPE,
              "KEL_GETCOLUMNL", status);
    if (*status != 0) return;
    for (int i = 0; i < copied; ++i)
        logicalOfByte(static_cast<char>(bytes[static_cast<std::size_t>(i)]), values + i,
                      defined + i);
    *nelem = copied;
}

void kel_putcolumnl_(const int *table, const char *column, const int *nelem, const int *values,
                     const int *defined, int *status, FortranLength length) {
    if (*status != 0) return;
    std::vector<int8_t> bytes(*nelem > 0 ? static_cast<std::size_t>(*nelem) : 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<int8_t>(byteOfLogical(values + i, defined + i));
    putColumn(table, column, length, nelem, bytes.data(), KEL__LOGICALTYPE, "KEL_PUTCOLUMNL",
              status);
}

void kel_settableheader_(const int *table, const int *header, int *status) {
    kelSetTableHeader(*table, *header, status);
}

void kel_settablecard_(const int *table, const char *card, int *status, FortranLength length) {
    kelSetTableCard(*table, fortranText(card, length).c_str(), status);
}

void kel_deltablecard_(const int *table, const char *keyword, int *ndel, int *status,
                       FortranLength length) {
    *ndel = kelDelTableCard(*table, fortranText(keyword, length).c_str(), status);
}

} // extern "C"
