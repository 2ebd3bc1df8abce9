// Rows of a binary table into the columns of a FitsTable (column_fill.h).
//
// Notes:
// 1. The file's elements are big-endian. Each column is converted by a
//    loop made for its pair of types and its kind of scaling, so that the
//    choices are made once per column and block, not once per element.
// 2. The scaled value is the element times TSCALn plus TZEROn, in double
//    precision and then converted to the type held, as CFITSIO's readers
//    compute it: the values agree to the bit, but that a TSCALn alone keeps
//    the sign of -0.0, which adding a TZEROn of 0 would lose (as astropy
//    reads it). The types held are chosen so that no scaled value passes
//    them (fyr_bt2ft's note 2).
// 3. A float or double element is undefined when its exponent bits are
//    all set (NaN and the infinities), as CFITSIO's readers decide it.
#include "column_fill.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fyr {

namespace {

template <class T> T bigEndian(const unsigned char *bytes) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(*bytes);
    } else {
        using Bits =
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        Bits bits;
        std::memcpy(&bits, bytes, sizeof bits);
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(T) == 2) bits = __builtin_bswap16(bits);
            if constexpr (sizeof(T) == 4) bits = __builtin_bswap32(bits);
            if constexpr (sizeof(T) == 8) bits = __builtin_bswap64(bits);
        }
        return std::bit_cast<T>(bits);
    }
}

// One element of type From into type To; Scaled and WithUndefined are the
// column's kind of scaling and its TNULLn check (integers held as doubles).
template <class From, class To, bool Scaled, bool WithUndefined>
To converted(From value, const ColumnFill &column) {
    if constexpr (std::is_floating_point_v<From>) {
        if (!std::isfinite(value)) return std::numeric_limits<To>::lowest();
    } else if constexpr (WithUndefined) {
        if (static_cast<long long>(value) == column.undefined)
            return std::numeric_limits<To>::lowest();
    }
    if constexpr (Scaled) {
        // TZEROn 0 is not added, so that -0.0 stays -0.0 (note 2).
        double scaled = static_cast<double>(value);
        if (column.scale != 1) scaled *= column.scale;
        if (column.zero != 0) scaled += column.zero;
        return static_cast<To>(scaled);
    } else {
        return static_cast<To>(value);
    }
}

template <class From, class To, bool Scaled, bool WithUndefined>
void fillNumbers(const ColumnFill &column, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow) {
    To *to = reinterpret_cast<To *>(column.storage) + firstRow * column.elements;
    const unsigned char *cell = block + column.offset;
    for (long long row = 0; row < rows; ++row, cell += rowLength) {
        for (long long i = 0; i < column.elements; ++i)
            *to++ = converted<From, To, Scaled, WithUndefined>(
                bigEndian<From>(cell + i * static_cast<long long>(sizeof(From))), column);
    }
}

// Blanks each of the `count` strings at `text` from its first NUL on. Most
// columns hold no NUL at all, which one search of all of them finds.
void padFromNuls(char *text, std::size_t count, int stringLength) {
    auto length = static_cast<std::size_t>(stringLength);
    const void *first = std::memchr(text, '\0', count * length);
    if (first == nullptr) return;
    std::size_t skip = static_cast<std::size_t>(static_cast<const char *>(first) - text) / length;
    for (std::size_t i = skip; i < count; ++i) {
        char *string = text + i * length;
        void *nul = std::memchr(string, '\0', length);
        if (nul != nullptr)
            std::memset(nul, ' ',
                        static_cast<std::size_t>(string + length - static_cast<char *>(nul)));
    }
}

void fillStrings(const ColumnFill &column, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow) {
    auto elements = static_cast<std::size_t>(column.elements);
    char *start = reinterpret_cast<char *>(column.storage) + firstRow * column.elements;
    char *to = start;
    const unsigned char *cell = block + column.offset;
    for (long long row = 0; row < rows; ++row, cell += rowLength, to += elements)
        std::memcpy(to, cell, elements);
    padFromNuls(start,
                static_cast<std::size_t>(rows) * elements /
                    static_cast<std::size_t>(column.stringLength),
                column.stringLength);
}

template <class From, class To>
void fillAs(const ColumnFill &column, const unsigned char *block, long long rows,
            long long rowLength, long long firstRow) {
    bool scaled = column.scale != 1 || column.zero != 0;
    if (column.undefinedValue) {
        fillNumbers<From, To, true, true>(column, block, rows, rowLength, firstRow);
    } else if (scaled) {
        fillNumbers<From, To, true, false>(column, block, rows, rowLength, firstRow);
    } else {
        fillNumbers<From, To, false, false>(column, block, rows, rowLength, firstRow);
    }
}

template <class From>
void fillFrom(const ColumnFill &column, const unsigned char *block, long long rows,
              long long rowLength, long long firstRow) {
    switch (column.to->code) {
    case KEL__BYTETYPE:
        return fillAs<From, std::uint8_t>(column, block, rows, rowLength, firstRow);
    case KEL__SINTTYPE:
        return fillAs<From, std::int16_t>(column, block, rows, rowLength, firstRow);
    case KEL__INTTYPE:
        return fillAs<From, std::int32_t>(column, block, rows, rowLength, firstRow);
    case KEL__FLOATTYPE:
        return fillAs<From, float>(column, block, rows, rowLength, firstRow);
    case KEL__DOUBLETYPE:
        return fillAs<From, double>(column, block, rows, rowLength, firstRow);
    case KEL__STRINGTYPE:
        return;
    }
}

void fillColumn(const ColumnFill &column, const unsigned char *block, long long rows,
                long long rowLength, long long firstRow) {
    switch (column.from->code) {
    case KEL__BYTETYPE:
        return fillFrom<std::uint8_t>(column, block, rows, rowLength, firstRow);
    case KEL__SINTTYPE:
        return fillFrom<std::int16_t>(column, block, rows, rowLength, firstRow);
    case KEL__INTTYPE:
        return fillFrom<std::int32_t>(column, block, rows, rowLength, firstRow);
    case KEL__FLOATTYPE:
        return fillFrom<float>(column, block, rows, rowLength, firstRow);
    case KEL__DOUBLETYPE:
        return fillFrom<double>(column, block, rows, rowLength, firstRow);
    case KEL__STRINGTYPE:
        return fillStrings(column, block, rows, rowLength, firstRow);
    }
}

} // namespace

void fillColumns(const std::vector<ColumnFill> &columns, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow) {
    for (const ColumnFill &column : columns)
        if (column.storage != nullptr) fillColumn(column, block, rows, rowLength, firstRow);
}

} // namespace fyr
