// kelColumnSize, kelGetColumnData: the bytes of a column's data, and a copy
// of them out, its missing rows read as undefined; kelRowLength,
// kelGetRowData: the same of one row (of a variable-length column, of its
// own length).
//
// Given and returned as kel.h states; notes in fitstable.cpp (4 to 6).
#include "fitstable.h"
#include "objects.h"
#include "support/column_types.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using kel::Column;
using kel::elementBytes;
using kel::findColumn;
using kel::findTable;
using kel::FitsTable;
using kel::holdsData;
using kel::SharedStorage;

// Bytes of one element as the column is copied out; 0 for a column that
// holds no data.
std::size_t copiedElementBytes(const Column &column) {
    if (!holdsData(column.type) || column.variable) return 0;
    return column.type == KEL__STRINGTYPE ? static_cast<std::size_t>(column.clen)
                                          : static_cast<std::size_t>(elementBytes(column.type));
}

// Elements of all `rows` rows, false when the bytes would pass size_t.
bool columnExtent(const Column &column, long long rows, std::size_t *elements, std::size_t *bytes) {
    std::size_t count = 0;
    std::size_t total = 0;
    std::size_t elementSize = copiedElementBytes(column);
    std::size_t perCell =
        elementSize == 0 ? 0 : static_cast<std::size_t>(column.cellBytes) / elementSize;
    if (__builtin_mul_overflow(static_cast<std::size_t>(rows), perCell, &count) ||
        __builtin_mul_overflow(count, copiedElementBytes(column), &total))
        return false;
    *elements = count;
    *bytes = total;
    return true;
}

// Copies `count` numbers, undefined ones (isUndefinedValue) as `null`.
template <class T> void copyFloating(const T *from, T *to, std::size_t count, T null) {
    for (std::size_t i = 0; i < count; ++i) {
        T value = from[i];
        to[i] = env::isUndefinedValue(value) ? null : value;
    }
}

template <class T> void fillWith(void *to, std::size_t count, T value) {
    std::fill_n(static_cast<T *>(to), count, value);
}

// What a copy out of a column reads, taken under the lock and kept whole
// after it by its reference to the storage.
struct StoredColumn {
    int type = 0;
    std::size_t elementSize = 0;
    std::size_t bytes = 0;
    SharedStorage data;
};

StoredColumn storedColumn(const Column &column) {
    return StoredColumn{column.type, copiedElementBytes(column), column.bytes, column.data};
}

// The value given for an undefined float or double: the caller's.
template <class T> T nullOf(float fnull, double dnull) {
    if constexpr (std::is_same_v<T, float>) return fnull;
    return static_cast<T>(dnull);
}

// Copies elements [0, count) of `column` into `out`: the stored ones, then
// the undefined ones of the rows it lacks.
void copyOut(const StoredColumn &column, float fnull, double dnull, std::size_t count, void *out) {
    std::size_t elementSize = column.elementSize;
    std::size_t stored = std::min(count, column.bytes / std::max<std::size_t>(elementSize, 1));
    unsigned char *to = static_cast<unsigned char *>(out);
    const unsigned char *from = column.data.get();
    env::visitColumnType(column.type, [&](auto type) {
        using Held = typename decltype(type)::Traits;
        using Number = typename Held::Component;
        if constexpr (Held::asBytes) {
            if (stored != 0) std::memcpy(to, from, stored * elementSize);
            std::memset(to + stored * elementSize, Held::missingByte,
                        (count - stored) * elementSize);
        } else {
            std::size_t numbers = stored * Held::components;
            std::size_t missing = (count - stored) * Held::components;
            unsigned char *missingAt = to + stored * elementSize;
            if constexpr (Held::undefinedValues) {
                Number null = nullOf<Number>(fnull, dnull);
                if (stored != 0)
                    copyFloating(reinterpret_cast<const Number *>(from),
                                 reinterpret_cast<Number *>(to), numbers, null);
                fillWith<Number>(missingAt, missing, null);
            } else {
                if (stored != 0) std::memcpy(to, from, stored * elementSize);
                fillWith<Number>(missingAt, missing, Held::missing());
            }
        }
    });
}

// Whether row `row` (from 1) is one of the table's; otherwise a report.
bool rowInTable(const FitsTable &table, int row, const char *routine, int *status) {
    if (row >= 1 && row <= table.rows()) return true;
    setToken("ROUTINE", routine);
    setTokenInt("ROW", row);
    setToken("NROW", std::to_string(table.rows()).c_str());
    kel::report("^ROUTINE: there is no row ^ROW in a table of ^NROW rows.", status);
    return false;
}

// Where row `row` (from 1, of the table) of a variable-length column lies:
// no elements for a row past those put.
KelRowExtent extentOf(const Column &column, int row) {
    const kel::VariableRows *rows = column.variableRows.get();
    if (rows == nullptr || row > rows->rows) return KelRowExtent{0, 0};
    return rows->extents[row - 1];
}

} // namespace

extern "C" {

size_t kelColumnSize(int table, const char *column, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelColumnSize", status, [&]() -> std::size_t {
        FitsTable *found = findTable(table, "kelColumnSize", status);
        Column *named = found ? findColumn(*found, column, "kelColumnSize", status) : nullptr;
        if (named == nullptr) return 0;
        std::size_t elements = 0;
        std::size_t bytes = 0;
        if (columnExtent(*named, found->rows(), &elements, &bytes)) return bytes;
        setToken("NAME", named->name.c_str());
        kel::report("kelColumnSize: the column \"^NAME\" has more bytes than memory can address.",
                    status);
        return 0;
    });
}

void kelGetColumnData(int table, const char *column, float fnull, double dnull, size_t size,
                      void *data, size_t *nelem, int *status) {
    if (*status != 0) return;
    kel::inSteps("kelGetColumnData", status, [&] {
        *nelem = 0;
        StoredColumn stored;
        std::size_t count = 0;
        kel::underLock([&] {
            FitsTable *found = findTable(table, "kelGetColumnData", status);
            Column *named =
                found ? findColumn(*found, column, "kelGetColumnData", status) : nullptr;
            if (named == nullptr) return;
            std::size_t elements = 0;
            std::size_t bytes = 0;
            std::size_t elementSize = copiedElementBytes(*named);
            if (elementSize == 0) return;
            if (!columnExtent(*named, found->rows(), &elements, &bytes)) {
                setToken("NAME", named->name.c_str());
                kel::report("kelGetColumnData: the column \"^NAME\" has more bytes than memory "
                            "can address.",
                            status);
                return;
            }
            count = std::min(elements, size / elementSize);
            stored = storedColumn(*named);
        });
        if (count != 0) copyOut(stored, fnull, dnull, count, data);
        *nelem = count;
    });
}

int64_t kelRowLength(int table, const char *column, int row, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelRowLength", status, [&]() -> int64_t {
        FitsTable *found = findTable(table, "kelRowLength", status);
        Column *named = found ? findColumn(*found, column, "kelRowLength", status) : nullptr;
        if (named == nullptr || !rowInTable(*found, row, "kelRowLength", status)) return 0;
        return kel::holdsVariableRows(*named) ? extentOf(*named, row).length : named->nel;
    });
}

void kelGetRowData(int table, const char *column, int row, float fnull, double dnull, size_t size,
                   void *data, int64_t *nelem, int *status) {
    if (*status != 0) return;
    kel::inSteps("kelGetRowData", status, [&] {
        *nelem = 0;
        StoredColumn stored;
        KelRowExtent extent{0, 0};
        kel::underLock([&] {
            FitsTable *found = findTable(table, "kelGetRowData", status);
            Column *named =
                found ? kel::variableColumn(*found, column, "kelGetRowData", status) : nullptr;
            if (named == nullptr || !rowInTable(*found, row, "kelGetRowData", status)) return;
            extent = extentOf(*named, row);
            if (extent.length == 0) return;
            const unsigned char *first = named->variableRows->elements.get() + extent.offset;
            stored.type = named->type;
            stored.elementSize = static_cast<std::size_t>(elementBytes(named->type));
            stored.bytes =
                static_cast<std::size_t>(kel::variableRowBytes(named->type, extent.length));
            stored.data = SharedStorage(named->variableRows, first);
        });
        if (stored.bytes == 0) return;
        // A bit column's elements are copied as whole bytes of bits.
        std::size_t count = std::min(stored.bytes / stored.elementSize, size / stored.elementSize);
        if (count != 0) copyOut(stored, fnull, dnull, count, data);
        *nelem = stored.type == KEL__BITTYPE
                     ? std::min<int64_t>(extent.length, static_cast<int64_t>(count) * 8)
                     : static_cast<int64_t>(count);
    });
}

} // extern "C"
