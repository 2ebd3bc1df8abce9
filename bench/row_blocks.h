// Plain CFITSIO's fastest way with a benchmark table of table_columns.h
// (COLUMNS, or the array given as the template argument `Kinds`, so that
// the code is made for its columns as a plain program for its table would
// be):
// its rows moved as blocks of bytes (fits_read_tblbytes and
// fits_write_tblbytes), each column swapped and transposed by hand between
// a block and native arrays, one per column, as fyr moves a table.
#ifndef FYR_BENCH_ROW_BLOCKS_H
#define FYR_BENCH_ROW_BLOCKS_H

#include "table_columns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fyrbench {

// The bytes of one row of the table as the file holds it.
template <const auto &Kinds = COLUMNS> long rowLength() {
    long length = 0;
    for (const ColumnKind &kind : Kinds)
        length += kind.elements * kind.bytes;
    return length;
}

// The rows of a block of about a mebibyte, as fyr's table routines take.
template <const auto &Kinds = COLUMNS> long blockRows() {
    return std::max(1L, (1L << 20) / rowLength<Kinds>());
}

// `f` called with a value of the unsigned integer type of `bytes` bytes (1,
// 2, 4 or 8): the bits that one element of a column is moved as.
template <class F> void withBitsOf(long bytes, F &&f) {
    switch (bytes) {
    case 1:
        return f(std::uint8_t{});
    case 2:
        return f(std::uint16_t{});
    case 4:
        return f(std::uint32_t{});
    case 8:
        return f(std::uint64_t{});
    }
}

// `bits` with its bytes in the other order.
template <class Bits> Bits byteSwapped(Bits bits) {
    if constexpr (sizeof(Bits) == 2) return __builtin_bswap16(bits);
    if constexpr (sizeof(Bits) == 4) return __builtin_bswap32(bits);
    if constexpr (sizeof(Bits) == 8) return __builtin_bswap64(bits);
    return bits;
}

// One column's elements of `count` rows of `rowLength` bytes at `rows`,
// big-endian, into `to` in native order.
template <class Bits>
void transposed(const unsigned char *rows, long count, long rowLength, long elements,
                unsigned char *to) {
    for (long row = 0; row < count; ++row, rows += rowLength) {
        for (long i = 0; i < elements; ++i, to += sizeof(Bits)) {
            Bits bits;
            std::memcpy(&bits, rows + i * static_cast<long>(sizeof(Bits)), sizeof bits);
            bits = byteSwapped(bits);
            std::memcpy(to, &bits, sizeof bits);
        }
    }
}

// `count` rows of one column's native elements at `from` into rows of
// `rowLength` bytes at `rows`, big-endian: the other way of transposed.
template <class Bits>
void interleaved(const unsigned char *from, long count, long rowLength, long elements,
                 unsigned char *rows) {
    for (long row = 0; row < count; ++row, rows += rowLength) {
        for (long i = 0; i < elements; ++i, from += sizeof(Bits)) {
            Bits bits;
            std::memcpy(&bits, from, sizeof bits);
            bits = byteSwapped(bits);
            std::memcpy(rows + i * static_cast<long>(sizeof(Bits)), &bits, sizeof bits);
        }
    }
}

// Rows [first, first + count) (from 0) of `block`, as the file holds them,
// into the native arrays `columns` (one per column of Kinds, all rows).
template <const auto &Kinds = COLUMNS>
void rowsToColumns(const unsigned char *block, long first, long count,
                   unsigned char *const *columns) {
    long length = rowLength<Kinds>();
    long offset = 0;
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        const ColumnKind &kind = Kinds[i];
        unsigned char *to = columns[i] + first * kind.elements * kind.bytes;
        withBitsOf(kind.bytes, [&](auto bits) {
            transposed<decltype(bits)>(block + offset, count, length, kind.elements, to);
        });
        offset += kind.elements * kind.bytes;
    }
}

// Rows [first, first + count) of the native arrays `columns` into `block`
// as the file holds them: the other way of rowsToColumns.
template <const auto &Kinds = COLUMNS>
void columnsToRows(const unsigned char *const *columns, long first, long count,
                   unsigned char *block) {
    long length = rowLength<Kinds>();
    long offset = 0;
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        const ColumnKind &kind = Kinds[i];
        const unsigned char *from = columns[i] + first * kind.elements * kind.bytes;
        withBitsOf(kind.bytes, [&](auto bits) {
            interleaved<decltype(bits)>(from, count, length, kind.elements, block + offset);
        });
        offset += kind.elements * kind.bytes;
    }
}

} // namespace fyrbench

#endif
