// The rows of a variable-length column (variable_rows.h).
#include "variable_rows.h"

#include "huge_pages.h"
#include "objects.h"
#include "support/column_types.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

namespace kel {

void FreeMalloced::operator()(void *memory) const {
    std::free(memory);
}

// `type` must be one that columnType knows, since its result is dereferenced unchecked.
// makeElements takes a negative result as a size too large.
long long variableRowBytes(int type, long long length) {
    return env::cellBytesOf(*env::columnType(type), length, 1);
}

VariableRowsBuilder::VariableRowsBuilder(int type, int rows)
    : rows_(std::make_unique<VariableRows>()) {
    rows_->type = type;
    rows_->rows = std::max(rows, 0);
    std::size_t size = static_cast<std::size_t>(rows_->rows) * sizeof(KelRowExtent);
    if (size != 0) {
        // Zeroed extents make a row whose length is never set an empty row. With no rows, or a
        // negative count, the pointer stays null.
        rows_->extents.reset(static_cast<KelRowExtent *>(std::calloc(1, size)));
        if (rows_->extents == nullptr) throw std::bad_alloc();
    }
}

void *VariableRowsBuilder::makeElements(const char *routine, const char *name, int *status) {
    std::size_t total = 0;
    long long longest = 0;
    for (int row = 0; row < rows_->rows; ++row) {
        long long length = rows_->extents[row].length;
        if (length < 0) {
            setToken("ROUTINE", routine);
            setToken("NAME", name);
            setTokenInt("ROW", row + 1);
            setToken("LENGTH", std::to_string(length).c_str());
            report("^ROUTINE: row ^ROW of column \"^NAME\" has a negative length (^LENGTH).",
                   status);
            return nullptr;
        }
        long long bytes = 0;
        // The order matters: the length is bounded before its bytes are worked out, and a negative
        // size is caught before the cast to size_t would make it huge.
        if (length > (1LL << 60) || (bytes = variableRowBytes(rows_->type, length)) < 0 ||
            __builtin_add_overflow(total, static_cast<std::size_t>(bytes), &total) ||
            total > static_cast<std::size_t>(PTRDIFF_MAX)) {
            setToken("ROUTINE", routine);
            setToken("NAME", name);
            report("^ROUTINE: the rows of column \"^NAME\" have more elements than memory "
                   "can address.",
                   status);
            return nullptr;
        }
        longest = std::max(longest, length);
    }
    // Set only once every row has passed, so a refused length leaves both fields as they were.
    rows_->bytes = total;
    rows_->maxLength = longest;
    if (total != 0) {
        rows_->elements.reset(static_cast<unsigned char *>(std::malloc(total)));
        if (rows_->elements == nullptr) throw std::bad_alloc();
        makeLargeBlockPresent(rows_->elements.get(), total);
    }
    // Set even when the total is 0 and the pointer returned is null, so hasElements() tells empty
    // rows from storage not yet made.
    elementsMade_ = true;
    return rows_->elements.get();
}

// The lengths must still be those makeElements measured, as the sums are not checked again here.
// Bit rows of 9 and 3 elements take 2 and 1 bytes, so their offsets are 0 and 2; whatever the
// caller kept in `offset` is overwritten.
std::shared_ptr<const VariableRows> VariableRowsBuilder::finish() {
    long long offset = 0;
    for (int row = 0; row < rows_->rows; ++row) {
        KelRowExtent &extent = rows_->extents[row];
        extent.offset = offset;
        offset += variableRowBytes(rows_->type, extent.length);
    }
    // After release() `rows_` is null, so no other method may be called on the builder.
    return std::shared_ptr<const VariableRows>(rows_.release());
}

} // namespace kel
