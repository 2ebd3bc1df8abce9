// What the table routines share for moving one column: the 50-character
// name texts of its attributes, the column buffer (a block from the memory
// service, held for one column and freed on every way out), and the
// checked arithmetic that sizes it.
#ifndef FYR_COLUMN_BLOCK_H
#define FYR_COLUMN_BLOCK_H

#include "text.h"
#include <fyrenv/memory_service.h>

#include <climits>
#include <cstddef>

namespace fyr {

// A column name and the attribute names built from it; what does not fit
// is cut.
using ColumnName = FixedText<50>;

// `prefix` followed by `cname` and ")": "ColumnType(FLUX)". Passed to the
// object library as it stands, since trailing blanks do not count there.
inline ColumnName attributeName(std::string_view prefix, const ColumnName &cname) {
    ColumnName name;
    int position = 0;
    name.append(prefix, position);
    name.append(cname.used(), position);
    name.append(")", position);
    return name;
}

// A block of `size` bytes, or none at all for 0 bytes: an empty column
// needs no memory, and asking for none cannot fail.
class ColumnBlock {
  public:
    ColumnBlock(std::size_t size, int *status) {
        if (size != 0) allocateMemory(static_cast<long>(size), &block_, status);
    }
    ~ColumnBlock() {
        int ignored = 0;
        freeMemory(&block_, &ignored);
    }
    ColumnBlock(const ColumnBlock &) = delete;
    ColumnBlock &operator=(const ColumnBlock &) = delete;
    // Null for an empty block.
    void *address() const { return blockAddress(block_); }

  private:
    MemoryBlock *block_ = nullptr;
};

// `elements` x `elementBytes` in *bytes, or false when that passes what one
// memory block can hold (LONG_MAX bytes): a size that wrapped would give a
// short block for CFITSIO to overrun.
inline bool columnBytes(long long elements, long long elementBytes, std::size_t *bytes) {
    long long product = 0;
    if (elements < 0 || elementBytes < 0 ||
        __builtin_mul_overflow(elements, elementBytes, &product) || product > LONG_MAX)
        return false;
    *bytes = static_cast<std::size_t>(product);
    return true;
}

} // namespace fyr

#endif
