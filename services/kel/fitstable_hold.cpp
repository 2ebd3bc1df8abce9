// kelHoldColumns, kelReleaseColumns: a FitsTable's column data held for
// reading in place, without the lock.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitstable.h"
#include "objects.h"

#include <memory>
#include <vector>

namespace {

using kel::Column;
using kel::findTable;
using kel::FitsTable;
using kel::holdsData;
using kel::SharedStorage;

// What a hold keeps: a reference to each column's storage, and what it
// gives of each.
struct ColumnHold {
    std::vector<SharedStorage> storage;
    std::vector<KelColumnData> columns;
};

std::unique_ptr<ColumnHold> holdOf(const FitsTable &table) {
    auto hold = std::make_unique<ColumnHold>();
    for (const Column &column : table.columns) {
        bool held = holdsData(column.type) && !column.variable && column.data != nullptr;
        hold->storage.push_back(held ? column.data : SharedStorage());
        hold->columns.push_back({column.type, column.nel, column.clen,
                                 held ? static_cast<int>(column.rows) : 0,
                                 held ? column.data.get() : nullptr});
    }
    return hold;
}

} // namespace

extern "C" {

void kelHoldColumns(int table, KelHeldColumns *held, int *status) {
    *held = KelHeldColumns{};
    if (*status != 0) return;
    kel::guarded("kelHoldColumns", status, [&] {
        FitsTable *found = findTable(table, "kelHoldColumns", status);
        if (found == nullptr) return;
        std::unique_ptr<ColumnHold> hold = holdOf(*found);
        held->nrow = static_cast<int>(found->rows());
        held->ncol = static_cast<int>(hold->columns.size());
        held->columns = hold->columns.data();
        held->hold = hold.release();
    });
}

void kelReleaseColumns(KelHeldColumns *held) {
    delete static_cast<ColumnHold *>(held->hold);
    *held = KelHeldColumns{};
}

} // extern "C"
