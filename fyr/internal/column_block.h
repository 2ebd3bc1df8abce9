// What the table routines share for moving columns: the texts of column
// names and of the attributes named after them, the column buffer (a block from the memory
// service) and the checked arithmetic that sizes it.
#ifndef FYR_COLUMN_BLOCK_H
#define FYR_COLUMN_BLOCK_H

#include "column_types.h"
#include "text.h"
#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>

#include <climits>
#include <cstddef>

namespace fyr {

// A column name: the 68 characters a TTYPEn value holds, which is also
// the most a FitsTable accepts.
using ColumnName = FixedText<68>;

// An attribute named after a column: the longest prefix, "ColumnVariable(",
// a whole column name and ")", so that no name is ever cut.
using AttributeName = FixedText<15 + ColumnName::size + 1>;

// `prefix` followed by `cname` and ")": "ColumnType(FLUX)". Passed to the
// object library as it stands, since trailing blanks do not count there.
inline AttributeName attributeName(std::string_view prefix, const ColumnName &cname) {
    AttributeName name;
    int position = 0;
    name.append(prefix, position);
    name.append(cname.used(), position);
    name.append(")", position);
    return name;
}

// What the table says of column `icol`: its name, its type code and the
// number of elements in a cell.
struct ColumnFacts {
    ColumnName name;
    int type = 0;
    int length = 0;
};

inline ColumnFacts columnFacts(int table, int icol, int *status) {
    ColumnFacts facts;
    char given[201];
    kelColumnName(table, icol, given, status);
    facts.name.assign(std::string_view(given, 200));
    facts.type = kelGetI(table, attributeName("ColumnType(", facts.name).c_str(), status);
    facts.length = kelGetI(table, attributeName("ColumnLength(", facts.name).c_str(), status);
    return facts;
}

// The bytes of one element of a column of type `ctype` (of one character
// for strings, whose length the table gives); 0 for a type the table
// routines do not move.
inline long long elementBytesOf(int ctype) {
    const env::ColumnType *held = env::columnType(ctype);
    return held != nullptr ? held->bytes : 0;
}

// The block that the columns of one call are moved through, one after
// another: it grows to the largest column so far and is reused, so that a
// table of many columns asks for memory (and touches fresh pages) a few
// times, not once per column. An empty column needs no memory at all, and
// asking for none cannot fail. Freed on every way out.
class ColumnBlock {
  public:
    ColumnBlock() = default;
    ~ColumnBlock() { release(); }
    ColumnBlock(const ColumnBlock &) = delete;
    ColumnBlock &operator=(const ColumnBlock &) = delete;

    // Room for `size` bytes; false after the memory service's report.
    bool reserve(std::size_t size, int *status) {
        if (size <= size_) return *status == 0;
        release();
        allocateMemory(static_cast<long>(size), &block_, status);
        if (block_ != nullptr) size_ = size;
        return *status == 0;
    }
    // Null while nothing has been reserved.
    void *address() const { return blockAddress(block_); }

  private:
    void release() {
        int ignored = 0;
        freeMemory(&block_, &ignored);
        size_ = 0;
    }
    MemoryBlock *block_ = nullptr;
    std::size_t size_ = 0;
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
