// Row blocks built from a table and their DATASUM; see table_rows.h.
#include "table_rows.h"

#include "column_block.h"
#include "column_types.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fyr {

namespace {

// Built from shifts, so the result does not depend on the machine's byte order: 00 00 01 02 gives
// 258. Each byte is widened before its shift because a byte of 0x80 or more, shifted by 24 as a
// plain int, would run into the sign bit.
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
    // A complex element counts as its separate numbers: 3 elements of 2 components are 6 numbers,
    // each tested and encoded alone.
    const long long numbers = static_cast<long long>(nel) * Held::components;
    for (long long row = 0; row < rows; ++row, to += stride) {
        for (long long k = 0; k < numbers; ++k, from += size) {
            Number value;
            // Copied rather than read through a cast pointer, since the held bytes need not be
            // aligned for Number.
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

// The source cells lie back to back while the target cells are `stride` bytes apart, so the two
// pointers advance by different steps.
void putBytes(const unsigned char *from, long long rows, long long cellBytes, unsigned char *to,
              long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride, from += cellBytes)
        std::memcpy(to, from, static_cast<std::size_t>(cellBytes));
}

// The padding bits of each of `rows` cells of `bits` bits written as zeros.
void clearPadding(long long rows, int bits, long long cellBytes, unsigned char *to,
                  long long stride) {
    if (bits % 8 == 0 || cellBytes == 0) return;
    // Bits fill a byte from its high end: for 11 bits, 11 % 8 = 3 and the mask is 0xE0, which
    // keeps the top three bits of the cell's second byte.
    auto kept = static_cast<unsigned char>(0xFF << (8 - bits % 8));
    for (long long row = 0; row < rows; ++row, to += stride)
        to[cellBytes - 1] &= kept;
}

void putFill(int fill, long long rows, long long cellBytes, unsigned char *to, long long stride) {
    for (long long row = 0; row < rows; ++row, to += stride)
        std::memset(to, fill, static_cast<std::size_t>(cellBytes));
}

} // namespace

// Gathers bytes, the first one highest, until four make a word. What is left over stays pending
// for the next call of add or for value.
void DataSum::takeByte(unsigned char byte) {
    pendingWord_ = (pendingWord_ << 8) | byte;
    if (++pendingCount_ == 4) {
        addWord(pendingWord_);
        pendingWord_ = 0;
        pendingCount_ = 0;
    }
}

// Pieces may be cut anywhere: a word begun by the last call is completed first, then whole words
// are summed, then the rest is left pending. Pieces of 6 and 2 bytes therefore give the same sum
// as one of 8.
void DataSum::add(const unsigned char *bytes, std::size_t count) {
    for (; pendingCount_ != 0 && count != 0; --count)
        takeByte(*bytes++);
    // Each word adds less than 2^32: a 64-bit sum holds 2^32 of them, and
    // folding it once per piece keeps it far from that.
    for (; count >= 4; count -= 4, bytes += 4)
        addWord(bigEndianWord(bytes));
    // Adding the carries back in at the low end is the ones' complement sum that DATASUM uses, so
    // folding early does not change the final value.
    sum_ = (sum_ & 0xFFFFFFFFu) + (sum_ >> 32);
    for (; count != 0; --count)
        takeByte(*bytes++);
}

// Works on a copy of the sum and leaves the pending bytes alone, so more can be added afterwards.
// With 12 34 pending, the word added is 0x12340000.
unsigned long DataSum::value() const {
    std::uint64_t sum = sum_;
    // A word begun is padded with zeros, as the unit's last record is.
    if (pendingCount_ != 0) sum += std::uint64_t{pendingWord_} << (8 * (4 - pendingCount_));
    // One fold can carry again: 0x1FFFFFFFF becomes 0x100000000, and only the second fold brings
    // it to 1.
    while ((sum >> 32) != 0)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return static_cast<unsigned long>(sum);
}

// The bytes of the elements of all rows of a held variable-length column,
// which lie one after another.
long long elementBytesOf(const KelVariableColumn &rows) {
    // Without rows there is no last extent to read.
    if (rows.rows == 0) return 0;
    const KelRowExtent &last = rows.extents[rows.rows - 1];
    return last.offset + env::cellBytesOf(*env::columnType(rows.type), last.length, 1);
}

// Lays the columns out side by side, each offset being the sum of the widths before it: cells of
// 8, 2 and 16 bytes start at 0, 8 and 10 in a row of 26. Variable-length columns also get
// consecutive stretches of the heap. The hold's column array is pointed to, not copied, so it must
// outlive this object.
TableRows::TableRows(const KelHeldColumns &held, const std::vector<bool> &direct,
                     const std::vector<char> &descriptors) {
    for (int i = 0; i < held.ncol; ++i) {
        const KelColumnData &column = held.columns[i];
        const env::ColumnType *type = env::columnType(column.type);
        auto index = static_cast<std::size_t>(i);
        Placed placed{&column, rowBytes_, 0, direct[index], descriptors[index], {}, 0};
        if (placed.descriptor != 0) {
            kelHeldVariableRows(&held, i + 1, &placed.rows);
            placed.cellBytes = placed.descriptor == 'Q' ? 16 : 8;
            // Taken before the column's own bytes are added, so its elements begin where the
            // previous column's end.
            placed.heapStart = heapBytes_;
            heapBytes_ += elementBytesOf(placed.rows);
        } else if (type != nullptr) {
            placed.cellBytes = env::cellBytesOf(*type, column.nel, column.clen);
        }
        placed_.push_back(placed);
        rowBytes_ += placed.cellBytes;
    }
    // A second pass, because heapPlaced_ keeps pointers into placed_, and a later push_back there
    // could move its elements and leave them dangling.
    for (const Placed &placed : placed_) {
        if (placed.descriptor == 0) continue;
        long long bytes = elementBytesOf(placed.rows);
        const env::ColumnType *type = env::columnType(placed.rows.type);
        // Strings and bits are copied as bytes, so their heap stretch is counted in single bytes;
        // for other types this is the size by which fillHeap turns bytes into elements.
        long long element = type->code == KEL__STRINGTYPE || type->code == KEL__BITTYPE
                                ? 1
                                : static_cast<long long>(type->bytes);
        heap_.push_back({placed.heapStart, bytes, element});
        heapPlaced_.push_back(&placed);
    }
}

// `first` counts from 0. The block is filled column by column, and needs room for `count` whole
// rows of rowBytes_ bytes.
void TableRows::fill(long long first, long long count, unsigned char *block) const {
    for (const Placed &placed : placed_)
        fillColumn(placed, first, count, block + placed.offset);
}

void TableRows::fillDescriptors(const Placed &placed, long long first, long long count,
                                unsigned char *to) const {
    for (long long row = first; row < first + count; ++row, to += rowBytes_) {
        // A row past the column's own rows keeps this empty extent and is written as length 0,
        // offset 0.
        KelRowExtent extent{0, 0};
        if (row < placed.rows.rows) extent = placed.rows.extents[row];
        // Extents count from the column's first element, descriptors from the heap's start: with
        // heapStart 80, an extent at 16 is written as 96. An empty row points at 0.
        long long offset = extent.length != 0 ? placed.heapStart + extent.offset : 0;
        if (placed.descriptor == 'Q') {
            env::toBigEndian<std::int64_t>(extent.length, to);
            env::toBigEndian<std::int64_t>(offset, to + 8);
        } else {
            env::toBigEndian(static_cast<std::uint32_t>(extent.length), to);
            env::toBigEndian(static_cast<std::uint32_t>(offset), to + 4);
        }
    }
}

// The bytes asked for must lie within one column's stretch; with stretches 0 to 79 and 80 to 119,
// a request for 70 to 89 matches neither and leaves the block untouched. For numeric types the
// range must also begin and end between elements.
void TableRows::fillHeap(long long first, long long count, unsigned char *block) const {
    for (std::size_t i = 0; i < heap_.size(); ++i) {
        const HeapColumn &column = heap_[i];
        if (first < column.start || first + count > column.start + column.bytes) continue;
        const KelVariableColumn &rows = heapPlaced_[i]->rows;
        long long from = first - column.start;
        const unsigned char *elements = static_cast<const unsigned char *>(rows.elements) + from;
        env::visitColumnType(rows.type, [&](auto type) {
            using Held = typename decltype(type)::Traits;
            if constexpr (Held::asBytes) {
                std::memcpy(block, elements, static_cast<std::size_t>(count));
                if constexpr (Held::packedBits) {
                    // The last byte of each row that ends in these bytes.
                    const KelRowExtent *extents = rows.extents;
                    // Finds the first row that starts after `from`; the one before it holds that
                    // byte. Of rows sharing an offset this is the last, and the ones before it are
                    // empty.
                    const KelRowExtent *row = std::upper_bound(
                        extents, extents + rows.rows, from,
                        [](long long at, const KelRowExtent &e) { return at < e.offset; });
                    if (row != extents) --row;
                    for (; row != extents + rows.rows && row->offset < from + count; ++row) {
                        long long end = row->offset + (row->length + 7) / 8;
                        // A row may run over several pieces, and only the piece with its last byte
                        // masks it. A row of 11 bits at offset 4 ends in byte 5, which is block[1]
                        // when `from` is 4.
                        if (row->length % 8 != 0 && end - 1 >= from && end - 1 < from + count)
                            block[end - 1 - from] &=
                                static_cast<unsigned char>(0xFF << (8 - row->length % 8));
                    }
                }
            } else {
                // The rows lie without gaps, so the whole piece is encoded as one long cell and
                // the stride is not used to reach another.
                putCells<Held>(elements, 1, static_cast<int>(count / column.element), block, count);
            }
        });
        return;
    }
}

void TableRows::fillColumn(const Placed &placed, long long first, long long count,
                           unsigned char *to) const {
    if (placed.descriptor != 0) {
        fillDescriptors(placed, first, count, to);
        return;
    }
    const KelColumnData &column = *placed.column;
    // With 10 stored rows, first 8 and count 5, 2 rows are stored and 3 missing. Past the column's
    // end the difference is negative and is clamped to 0.
    long long stored = std::clamp(column.rows - first, 0LL, count);
    long long missing = count - stored;
    const unsigned char *from =
        stored != 0 ? static_cast<const unsigned char *>(column.data) + first * placed.cellBytes
                    : nullptr;
    // A column not marked direct still takes its full width, as zero bytes, so the columns after
    // it keep their offsets.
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
