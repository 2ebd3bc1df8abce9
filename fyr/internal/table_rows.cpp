// Row blocks built from a table and their DATASUM; see table_rows.h.
#include "table_rows.h"

#include "column_block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace fyr {

namespace {

std::uint32_t bigEndianWord(const unsigned char *bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) |
           (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// The big-endian bytes of `value` (an integer or floating type of 2, 4 or
// 8 bytes) at `to`.
template <class T> void putBigEndian(T value, unsigned char *to) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::little)
        std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(to, bytes, sizeof(T));
}

template <class T> bool undefined(T value) {
    return value != value || value == std::numeric_limits<T>::lowest();
}

// Elements of `nel` per cell: `rows` cells from `from` (stored rows) into
// the row block, one cell every `stride` bytes.
template <class T>
void putCells(const unsigned char *from, long long rows, int nel, unsigned char *to,
              long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride) {
        for (int k = 0; k < nel; ++k, from += sizeof(T)) {
            T value;
            std::memcpy(&value, from, sizeof(T));
            if constexpr (std::numeric_limits<T>::has_quiet_NaN) {
                if (undefined(value)) value = std::numeric_limits<T>::quiet_NaN();
            }
            putBigEndian(value, to + k * static_cast<long long>(sizeof(T)));
        }
    }
}

// `rows` cells of `nel` undefined elements.
template <class T> void putUndefined(long long rows, int nel, unsigned char *to, long long stride) {
    T value = std::numeric_limits<T>::has_quiet_NaN ? std::numeric_limits<T>::quiet_NaN() : T(0);
    for (long long row = 0; row < rows; ++row, to += stride)
        for (int k = 0; k < nel; ++k)
            putBigEndian(value, to + k * static_cast<long long>(sizeof(T)));
}

void putBytes(const unsigned char *from, long long rows, long long cellBytes, unsigned char *to,
              long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride, from += cellBytes)
        std::memcpy(to, from, static_cast<std::size_t>(cellBytes));
}

void putFill(int fill, long long rows, long long cellBytes, unsigned char *to, long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride)
        std::memset(to, fill, static_cast<std::size_t>(cellBytes));
}

template <class T>
void putTyped(const unsigned char *from, long long stored, long long missing, int nel,
              unsigned char *to, long long stride) {
    putCells<T>(from, stored, nel, to, stride);
    putUndefined<T>(missing, nel, to + stored * stride, stride);
}

} // namespace

void DataSum::takeByte(unsigned char byte) {
    pendingWord_ = (pendingWord_ << 8) | byte;
    if (++pendingCount_ == 4) {
        addWord(pendingWord_);
        pendingWord_ = 0;
        pendingCount_ = 0;
    }
}

void DataSum::add(const unsigned char *bytes, std::size_t count) {
    for (; pendingCount_ != 0 && count != 0; --count)
        takeByte(*bytes++);
    // Each word adds less than 2^32: a 64-bit sum holds 2^32 of them, and
    // folding it once per piece keeps it far from that.
    for (; count >= 4; count -= 4, bytes += 4)
        addWord(bigEndianWord(bytes));
    sum_ = (sum_ & 0xFFFFFFFFu) + (sum_ >> 32);
    for (; count != 0; --count)
        takeByte(*bytes++);
}

unsigned long DataSum::value() const {
    std::uint64_t sum = sum_;
    // A word begun is padded with zeros, as the unit's last record is.
    if (pendingCount_ != 0) sum += std::uint64_t{pendingWord_} << (8 * (4 - pendingCount_));
    while ((sum >> 32) != 0)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return static_cast<unsigned long>(sum);
}

TableRows::TableRows(const KelHeldColumns &held, const std::vector<bool> &direct) {
    for (int i = 0; i < held.ncol; ++i) {
        const KelColumnData &column = held.columns[i];
        long long element =
            column.type == KEL__STRINGTYPE ? column.clen : elementBytesOf(column.type);
        long long cellBytes = element * column.nel;
        placed_.push_back({&column, rowBytes_, cellBytes, direct[static_cast<std::size_t>(i)]});
        rowBytes_ += cellBytes;
    }
}

void TableRows::fill(long long first, long long count, unsigned char *block) const {
    for (const Placed &placed : placed_)
        fillColumn(placed, first, count, block + placed.offset);
}

void TableRows::fillColumn(const Placed &placed, long long first, long long count,
                           unsigned char *to) const {
    const KelColumnData &column = *placed.column;
    long long stored = std::clamp(column.rows - first, 0LL, count);
    long long missing = count - stored;
    const unsigned char *from =
        stored != 0 ? static_cast<const unsigned char *>(column.data) + first * placed.cellBytes
                    : nullptr;
    if (!placed.direct) {
        putFill(0, count, placed.cellBytes, to, rowBytes_);
        return;
    }
    switch (column.type) {
    case KEL__INTTYPE:
        putTyped<std::int32_t>(from, stored, missing, column.nel, to, rowBytes_);
        return;
    case KEL__SINTTYPE:
        putTyped<std::int16_t>(from, stored, missing, column.nel, to, rowBytes_);
        return;
    case KEL__FLOATTYPE:
        putTyped<float>(from, stored, missing, column.nel, to, rowBytes_);
        return;
    case KEL__DOUBLETYPE:
        putTyped<double>(from, stored, missing, column.nel, to, rowBytes_);
        return;
    }
    // Bytes and strings are written as they are stored.
    putBytes(from, stored, placed.cellBytes, to, rowBytes_);
    putFill(column.type == KEL__STRINGTYPE ? ' ' : 0, missing, placed.cellBytes,
            to + stored * rowBytes_, rowBytes_);
}

} // namespace fyr
