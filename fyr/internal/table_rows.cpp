// Row blocks built from a table and their DATASUM; see table_rows.h.
#include "table_rows.h"

#include "column_block.h"
#include "column_types.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fyr {

namespace {

std::uint32_t bigEndianWord(const unsigned char *bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) |
           (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// Cells of `nel` elements: `rows` cells from `from` (stored rows) into the
// row block, one cell every `stride` bytes; undefined values as NaN.
template <class Held>
void putCells(const unsigned char *from, long long rows, int nel, unsigned char *to,
              long long stride) {
    using Number = typename Held::Component;
    constexpr long long size = sizeof(Number);
    const long long numbers = static_cast<long long>(nel) * Held::components;
    for (long long row = 0; row < rows; ++row, to += stride) {
        for (long long k = 0; k < numbers; ++k, from += size) {
            Number value;
            std::memcpy(&value, from, sizeof value);
            if constexpr (Held::undefinedValues) {
                if (env::isUndefinedValue(value)) value = std::numeric_limits<Number>::quiet_NaN();
            }
            Held::encode(value, to + k * size);
        }
    }
}

// `rows` cells of `nel` elements of a row that a column lacks.
template <class Held>
void putMissing(long long rows, int nel, unsigned char *to, long long stride) {
    using Number = typename Held::Component;
    constexpr long long size = sizeof(Number);
    const long long numbers = static_cast<long long>(nel) * Held::components;
    for (long long row = 0; row < rows; ++row, to += stride)
        for (long long k = 0; k < numbers; ++k)
            Held::encode(Held::missing(), to + k * size);
}

void putBytes(const unsigned char *from, long long rows, long long cellBytes, unsigned char *to,
              long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride, from += cellBytes)
        std::memcpy(to, from, static_cast<std::size_t>(cellBytes));
}

// The padding bits of each of `rows` cells of `bits` bits written as zeros.
void clearPadding(long long rows, int bits, long long cellBytes, unsigned char *to,
                  long long stride) {
    if (bits % 8 == 0 || cellBytes == 0) return;
    auto kept = static_cast<unsigned char>(0xFF << (8 - bits % 8));
    for (long long row = 0; row < rows; ++row, to += stride)
        to[cellBytes - 1] &= kept;
}

void putFill(int fill, long long rows, long long cellBytes, unsigned char *to, long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride)
        std::memset(to, fill, static_cast<std::size_t>(cellBytes));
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
        const env::ColumnType *type = env::columnType(column.type);
        long long cellBytes =
            type != nullptr ? env::cellBytesOf(*type, column.nel, column.clen) : 0;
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
    env::visitColumnType(column.type, [&](auto type) {
        using Held = typename decltype(type)::Traits;
        unsigned char *missingRows = to + stored * rowBytes_;
        if constexpr (Held::asBytes) {
            putBytes(from, stored, placed.cellBytes, to, rowBytes_);
            if constexpr (Held::packedBits)
                clearPadding(stored, column.nel, placed.cellBytes, to, rowBytes_);
            putFill(Held::missingByte, missing, placed.cellBytes, missingRows, rowBytes_);
        } else {
            putCells<Held>(from, stored, column.nel, to, rowBytes_);
            putMissing<Held>(missing, column.nel, missingRows, rowBytes_);
        }
    });
}

} // namespace fyr
