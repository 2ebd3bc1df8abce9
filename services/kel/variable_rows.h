// Internal to the Kel object library: the rows of a variable-length column
// of a FitsTable, each of its own length, and the storage they are built in
// (kelNewVariableRows, kelNewVariableElements, kelPutVariableRows).
//
// A column's rows are two blocks: an extent for each row ({byte offset of
// its first element from the start of the elements, its elements}), and
// the elements of all rows end to end in row order, native byte order.
// A row of a bit column of n bits takes (n + 7) / 8 bytes, of a string
// column n characters. That is the elements and 16 bytes a row.
#ifndef FYR_SERVICES_KEL_VARIABLE_ROWS_H
#define FYR_SERVICES_KEL_VARIABLE_ROWS_H

#include <fyrenv/kel.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kel {

// Malloc'd memory, freed with free().
struct FreeMalloced {
    void operator()(void *memory) const;
};

// The rows of a variable-length column once in place: never changed, only
// replaced whole, so that a copy out or a hold may read them unlocked.
struct VariableRows {
    int type = 0;
    int rows = 0;
    std::unique_ptr<KelRowExtent[], FreeMalloced> extents;
    std::unique_ptr<unsigned char[], FreeMalloced> elements; // null for none
    std::size_t bytes = 0;                                   // of the elements
    long long maxLength = 0;                                 // of any row
};

// The bytes of a row of `length` elements of column type `type`.
long long variableRowBytes(int type, long long length);

// Rows being built: the extents first (the caller sets each length and
// may use each offset as it likes meanwhile), then storage for the
// elements those lengths give, then, once filled, the rows in place.
class VariableRowsBuilder {
  public:
    // For `rows` rows of type `type`; throws std::bad_alloc when memory
    // runs out.
    VariableRowsBuilder(int type, int rows);

    KelRowExtent *extents() { return rows_->extents.get(); }
    int rows() const { return rows_->rows; }
    bool hasElements() const { return elementsMade_; }
    // Of the elements made.
    std::size_t bytes() const { return rows_->bytes; }

    // Storage for the elements of the lengths set (null for none), or
    // null after a report naming `routine` about `name`: a negative length,
    // or more bytes than memory can address. Throws std::bad_alloc when
    // memory runs out.
    void *makeElements(const char *routine, const char *name, int *status);

    // The rows, their offsets set from the lengths; the builder is spent.
    std::shared_ptr<const VariableRows> finish();

  private:
    std::unique_ptr<VariableRows> rows_;
    bool elementsMade_ = false;
};

} // namespace kel

#endif
