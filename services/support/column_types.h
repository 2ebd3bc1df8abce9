// The column types a FitsTable holds data of, in one table for the object
// library, fyr's table routines and the tools (internal, not installed):
// what each type is called in a header, in memory, by CFITSIO and in a
// listing is a row here, and everything else that depends on a type is
// derived from its row. The one thing a row cannot say is the C++ type of
// an element, which the code that moves elements chooses by the type code.
#ifndef FYR_SERVICES_SUPPORT_COLUMN_TYPES_H
#define FYR_SERVICES_SUPPORT_COLUMN_TYPES_H

#include <fyrenv/kel.h>

#include <fitsio.h>

namespace env {

struct ColumnType {
    int code;         // the table's type code, KEL__...TYPE
    char letter;      // its TFORMn letter
    int bytes;        // of one element (of one character, for strings)
    int datatype;     // CFITSIO's type of a column of it in a file
    int native;       // CFITSIO's type of a native buffer of its elements
    const char *name; // as a listing names the type
};

// clang-format off
// A J column's file type, TLONG, would name a C long; its elements are ints.
// A string column's elements are moved as their characters.
inline constexpr ColumnType COLUMN_TYPES[] = {
    {KEL__BYTETYPE,   'B', 1, TBYTE,   TBYTE,   "byte"},
    {KEL__SINTTYPE,   'I', 2, TSHORT,  TSHORT,  "int16"},
    {KEL__INTTYPE,    'J', 4, TLONG,   TINT,    "int32"},
    {KEL__FLOATTYPE,  'E', 4, TFLOAT,  TFLOAT,  "float"},
    {KEL__DOUBLETYPE, 'D', 8, TDOUBLE, TDOUBLE, "double"},
    {KEL__STRINGTYPE, 'A', 1, TSTRING, TBYTE,   "string"},
};
// clang-format on

// The row of type code `code`; null for a type that holds no data.
constexpr const ColumnType *columnType(int code) {
    for (const ColumnType &type : COLUMN_TYPES)
        if (type.code == code) return &type;
    return nullptr;
}

// The row of a file's column of CFITSIO type `datatype` (as
// fits_get_coltype gives it); null for one a table does not hold.
constexpr const ColumnType *columnTypeOfDatatype(int datatype) {
    for (const ColumnType &type : COLUMN_TYPES)
        if (type.datatype == datatype) return &type;
    return nullptr;
}

} // namespace env

#endif
