// The column types a FitsTable holds data of, in one table for the object
// library, fyr's table routines and the tools (internal, not installed):
// what each type is called in a header, in memory, by CFITSIO and in a
// listing is a row of COLUMN_TYPES, and how one element of it is held and
// moved is its Element<code>. Code that handles elements reaches a type's
// Element through visitColumnType, the one place that turns a type code
// into a C++ type: a type is added by a row, its Element and the case that
// names it there.
#ifndef FYR_SERVICES_SUPPORT_COLUMN_TYPES_H
#define FYR_SERVICES_SUPPORT_COLUMN_TYPES_H

#include <fyrenv/kel.h>

#include <fitsio.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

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
// A string column's elements are moved as their characters, and so are
// the bytes of logical and bit columns (a bit column's `bytes` is that of
// eight of its elements). An unsigned 64-bit column is a K column of the
// file, its TZEROn of 2^63 part of how its elements are written; so the
// row of K comes first, for a file's column of TLONGLONG.
inline constexpr ColumnType COLUMN_TYPES[] = {
    {KEL__BYTETYPE,   'B', 1, TBYTE,   TBYTE,   "byte"},
    {KEL__SINTTYPE,   'I', 2, TSHORT,  TSHORT,  "int16"},
    {KEL__INTTYPE,    'J', 4, TLONG,   TINT,    "int32"},
    {KEL__FLOATTYPE,  'E', 4, TFLOAT,  TFLOAT,  "float"},
    {KEL__DOUBLETYPE, 'D', 8, TDOUBLE, TDOUBLE, "double"},
    {KEL__STRINGTYPE, 'A', 1, TSTRING, TBYTE,   "string"},
    {KEL__KINTTYPE,     'K', 8,  TLONGLONG,   TLONGLONG,   "int64"},
    {KEL__UKINTTYPE,    'K', 8,  TLONGLONG,   TULONGLONG,  "uint64"},
    {KEL__LOGICALTYPE,  'L', 1,  TLOGICAL,    TBYTE,       "logical"},
    {KEL__BITTYPE,      'X', 1,  TBIT,        TBYTE,       "bits"},
    {KEL__COMPLEXTYPE,  'C', 8,  TCOMPLEX,    TCOMPLEX,    "complex"},
    {KEL__DCOMPLEXTYPE, 'M', 16, TDBLCOMPLEX, TDBLCOMPLEX, "double complex"},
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

// The bytes of a cell of `nel` elements of type `type`, each a string of
// `clen` characters in a string column; a bit column's `nel` counts bits.
constexpr long long cellBytesOf(const ColumnType &type, long long nel, long long clen) {
    if (type.code == KEL__STRINGTYPE) return nel * clen;
    if (type.code == KEL__BITTYPE) return (nel + 7) / 8;
    return nel * type.bytes;
}

// ---- elements ----

template <class Bits> constexpr Bits byteSwapped(Bits bits) {
    if constexpr (sizeof(Bits) == 2) return __builtin_bswap16(bits);
    if constexpr (sizeof(Bits) == 4) return __builtin_bswap32(bits);
    if constexpr (sizeof(Bits) == 8) return __builtin_bswap64(bits);
}

// An element read from, or written as, its big-endian bytes, as a file
// holds every number.
template <class T> T fromBigEndian(const unsigned char *bytes) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(*bytes);
    } else {
        using Bits =
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        Bits bits;
        std::memcpy(&bits, bytes, sizeof bits);
        if constexpr (std::endian::native == std::endian::little) bits = byteSwapped(bits);
        return std::bit_cast<T>(bits);
    }
}

template <class T> void toBigEndian(T value, unsigned char *bytes) {
    if constexpr (sizeof(T) == 1) {
        *bytes = static_cast<unsigned char>(value);
    } else {
        using Bits =
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        auto bits = std::bit_cast<Bits>(value);
        if constexpr (std::endian::native == std::endian::little) bits = byteSwapped(bits);
        std::memcpy(bytes, &bits, sizeof bits);
    }
}

// The one rule for an undefined floating-point element of a table: a NaN,
// or the most negative finite value of its type, which is what the table
// reader stores for an undefined element. A file holds it as a NaN.
template <class T> constexpr bool isUndefinedValue(T value) {
    return value != value || value == std::numeric_limits<T>::lowest();
}

// Elements of numbers: `components` numbers of type C each (two for a
// complex element), each big-endian in a file. `undefinedValues`: the
// numbers follow isUndefinedValue, so that the table holds an undefined
// one as the most negative finite value and a file as a NaN.
// `Offset` is added to each number (bits flipped) on its way to and from
// a file, so that an unsigned number is held as the signed one written.
// (`Offset` is given as the bits of an integer: a number template
// argument of floating type is not taken by every compiler.)
template <class C, int N = 1, std::uint64_t Offset = 0> struct Numbers {
    using Component = C;
    static constexpr int components = N;
    static constexpr bool asBytes = false;
    static constexpr bool undefinedValues = std::is_floating_point_v<C> && N == 1;
    static C decode(const unsigned char *bytes) {
        if constexpr (Offset != 0) return fromBigEndian<C>(bytes) ^ static_cast<C>(Offset);
        return fromBigEndian<C>(bytes);
    }
    static void encode(C value, unsigned char *bytes) {
        if constexpr (Offset != 0) value ^= static_cast<C>(Offset);
        toBigEndian(value, bytes);
    }
    // What a row that a column lacks holds: NaN, or 0 for integers.
    static constexpr C missing() {
        if constexpr (std::is_floating_point_v<C>) return std::numeric_limits<C>::quiet_NaN();
        return C(0);
    }
};

// Elements that a file and a table hold as the same bytes; a row that a
// column lacks holds `Missing` in every byte. `BlankFromNul`: a string
// read from a file is blank from its first NUL on, as CFITSIO's string
// reader gives it.
// `PackedBits`: the elements are bits, and those that pad a cell's last
// byte are written as zeros.
template <unsigned char Missing, bool BlankFromNul = false, bool PackedBits = false> struct Bytes {
    using Component = unsigned char;
    static constexpr int components = 1;
    static constexpr bool asBytes = true;
    static constexpr bool undefinedValues = false;
    static constexpr unsigned char missingByte = Missing;
    static constexpr bool blankFromNul = BlankFromNul;
    static constexpr bool packedBits = PackedBits;
};

template <int Code> struct Element;
template <> struct Element<KEL__BYTETYPE> : Numbers<std::uint8_t> {};
template <> struct Element<KEL__SINTTYPE> : Numbers<std::int16_t> {};
template <> struct Element<KEL__INTTYPE> : Numbers<std::int32_t> {};
template <> struct Element<KEL__FLOATTYPE> : Numbers<float> {};
template <> struct Element<KEL__DOUBLETYPE> : Numbers<double> {};
// Characters: a blank string is what a missing row holds.
template <> struct Element<KEL__STRINGTYPE> : Bytes<' ', true> {};
template <> struct Element<KEL__KINTTYPE> : Numbers<std::int64_t> {};
template <> struct Element<KEL__UKINTTYPE> : Numbers<std::uint64_t, 1, std::uint64_t{1} << 63> {};
// 'T', 'F', or 0 for an undefined element, kept as the file has it.
template <> struct Element<KEL__LOGICALTYPE> : Bytes<0> {};
template <> struct Element<KEL__BITTYPE> : Bytes<0, false, true> {};
// A complex element keeps its bits, NaNs too: FITS gives it no undefined
// value of its own.
template <> struct Element<KEL__COMPLEXTYPE> : Numbers<float, 2> {};
template <> struct Element<KEL__DCOMPLEXTYPE> : Numbers<double, 2> {};

// What a visitor of visitColumnType is given: the type code and its
// Element, as `typename decltype(tag)::Traits`.
template <int Code> struct TypeTag {
    static constexpr int code = Code;
    using Traits = Element<Code>;
};

// Calls `visitor(TypeTag<code>{})` for the type `code`; false, without a
// call, for a type that holds no data.
template <class Visitor> bool visitColumnType(int code, Visitor &&visitor) {
    switch (code) {
    case KEL__BYTETYPE:
        visitor(TypeTag<KEL__BYTETYPE>{});
        return true;
    case KEL__SINTTYPE:
        visitor(TypeTag<KEL__SINTTYPE>{});
        return true;
    case KEL__INTTYPE:
        visitor(TypeTag<KEL__INTTYPE>{});
        return true;
    case KEL__FLOATTYPE:
        visitor(TypeTag<KEL__FLOATTYPE>{});
        return true;
    case KEL__DOUBLETYPE:
        visitor(TypeTag<KEL__DOUBLETYPE>{});
        return true;
    case KEL__STRINGTYPE:
        visitor(TypeTag<KEL__STRINGTYPE>{});
        return true;
    case KEL__KINTTYPE:
        visitor(TypeTag<KEL__KINTTYPE>{});
        return true;
    case KEL__UKINTTYPE:
        visitor(TypeTag<KEL__UKINTTYPE>{});
        return true;
    case KEL__LOGICALTYPE:
        visitor(TypeTag<KEL__LOGICALTYPE>{});
        return true;
    case KEL__BITTYPE:
        visitor(TypeTag<KEL__BITTYPE>{});
        return true;
    case KEL__COMPLEXTYPE:
        visitor(TypeTag<KEL__COMPLEXTYPE>{});
        return true;
    case KEL__DCOMPLEXTYPE:
        visitor(TypeTag<KEL__DCOMPLEXTYPE>{});
        return true;
    }
    return false;
}

} // namespace env

#endif
