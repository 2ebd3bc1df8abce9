// kelHoldColumns, kelReleaseColumns, kelHeldVariableRows: a FitsTable's
// column data held for reading in place, without the lock.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitstable.h"
#include "objects.h"

#include <algorithm>
#include <climits>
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
    // Of each column: whether it is of variable length, and its rows.
    std::vector<bool> variable;
    std::vector<std::shared_ptr<const kel::VariableRows>> variableRows;
};

std::unique_ptr<ColumnHold> holdOf(const FitsTable &table) {
    auto hold = std::make_unique<ColumnHold>();
    for (const Column &column : table.columns) {
        bool held = holdsData(column.type) && !column.variable && column.data != nullptr;
        hold->storage.push_back(held ? column.data : SharedStorage());
        bool variable = kel::holdsVariableRows(column);
        int nel = variable ? static_cast<int>(std::min<long long>(kel::longestRow(column), INT_MAX))
                           : column.nel;
        hold->columns.push_back({column.type, nel, column.clen,
                                 held ? static_cast<int>(column.rows) : 0,
                                 held ? column.data.get() : nullptr});
        hold->variable.push_back(variable);
        hold->variableRows.push_back(variable ? column.variableRows : nullptr);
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

int kelHeldVariableRows(const KelHeldColumns *held, int column, KelVariableColumn *rows) {
    *rows = KelVariableColumn{};
    if (held == nullptr || held->hold == nullptr || column < 1 || column > held->ncol) return 0;
    const auto *hold = static_cast<const ColumnHold *>(held->hold);
    auto index = static_cast<std::size_t>(column - 1);
    if (!hold->variable[index]) return 0;
    rows->type = hold->columns[index].type;
    if (const kel::VariableRows *stored = hold->variableRows[index].get()) {
        rows->rows = stored->rows;
        rows->extents = stored->extents.get();
        rows->elements = stored->elements.get();
    }
    return 1;
}

} // extern "C"
