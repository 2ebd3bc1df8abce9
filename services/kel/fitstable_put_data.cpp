// kelPutColumnData, kelNewColumnData, kelPutNewColumnData,
// kelFreeNewColumnData: a column's data replaced whole, by a copy of the
// caller's or by new storage the caller fills first; kelPutVariableRows,
// kelNewVariableRows and kelNewVariableElements: the same of the rows of a
// variable-length column.
//
// Given and returned as kel.h states; notes in fitstable.cpp.
#include "fitstable.h"
#include "objects.h"
#include <fyrenv/errors.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

using kel::cellBytesOf;
using kel::Column;
using kel::findColumn;
using kel::FitsTable;
using kel::holdsData;
using kel::newStorage;
using kel::shared;
using kel::SharedStorage;
using kel::Storage;

// What a put has checked, and the table it goes into, kept alive while the
// data are copied or filled without the lock: `size` bytes of whole rows of
// the column named `column` (its own name), strings of `clen` for a string
// column.
struct CheckedPut {
    std::shared_ptr<FitsTable> table;
    std::string column;
    int clen = 0;
    std::size_t size = 0;
    std::size_t rows = 0;
    long long cellBytes = 0;
};

// Reports `text` about `column`, with the tokens ROUTINE and NAME set.
void reportOnColumn(const char *routine, const Column &column, const char *text, int *status) {
    setToken("ROUTINE", routine);
    setToken("NAME", column.name.c_str());
    kel::report(text, status);
}

// The column named `column` when `size` bytes of strings of `clen` (for a
// string column) are data it can hold, as kelPutColumnData states, with
// what was checked in *put; null after a report naming `routine`.
Column *checkPut(int table, const char *column, int clen, size_t size, const char *routine,
                 CheckedPut *put, int *status) {
    std::shared_ptr<FitsTable> found = kel::sharedAs<FitsTable>(table, routine, status);
    Column *named = found ? findColumn(*found, column, routine, status) : nullptr;
    if (named == nullptr) return nullptr;
    auto refuse = [&](const char *text) -> Column * {
        reportOnColumn(routine, *named, text, status);
        return nullptr;
    };
    if (kel::holdsVariableRows(*named))
        return refuse("^ROUTINE: the column \"^NAME\" is of variable length: its rows are put "
                      "by kelPutVariableRows.");
    if (!holdsData(named->type) || named->variable) {
        setTokenInt("TYPE", named->type);
        return refuse("^ROUTINE: the column \"^NAME\" (type ^TYPE) cannot hold data.");
    }
    bool string = named->type == KEL__STRINGTYPE;
    if (string && clen < 1) {
        setTokenInt("CLEN", clen);
        return refuse("^ROUTINE: the strings of column \"^NAME\" cannot be ^CLEN characters long.");
    }
    // Both factors are ints: the product passes no long long.
    long long cellBytes = cellBytesOf(named->type, named->nel, clen);
    if (cellBytes > INT_MAX)
        return refuse("^ROUTINE: a cell of column \"^NAME\" would pass 2^31 bytes.");
    std::size_t rows = cellBytes == 0 ? 0 : size / static_cast<std::size_t>(cellBytes);
    if ((cellBytes == 0 && size != 0) ||
        (cellBytes != 0 && size % static_cast<std::size_t>(cellBytes) != 0) ||
        rows > static_cast<std::size_t>(INT_MAX)) {
        setToken("SIZE", std::to_string(size).c_str());
        setToken("CELL", std::to_string(cellBytes).c_str());
        return refuse("^ROUTINE: ^SIZE bytes are no whole number of rows (of at most "
                      "2147483647) for column \"^NAME\", whose cells have ^CELL bytes.");
    }
    *put = CheckedPut{std::move(found), named->name, clen, size, rows, cellBytes};
    return named;
}

// `size` bytes of new storage, not yet filled; null for no bytes.
Storage newColumnStorage(std::size_t size) {
    Storage storage;
    if (size != 0) {
        storage = newStorage(size);
        if (storage == nullptr) throw std::bad_alloc();
    }
    return storage;
}

// Puts `stored` in place of the data of the column `put` checked, under
// the lock. Columns are never taken out of a table nor change their type or
// cell shape, so the column checked is found again as it was. The data it
// held are freed after the lock, by the last reader.
void putInPlace(const CheckedPut &put, SharedStorage stored, const char *routine, int *status) {
    SharedStorage replaced = kel::underLock(put.table, [&] {
        Column *named = findColumn(*put.table, put.column.c_str(), routine, status);
        if (named == nullptr) return SharedStorage();
        named->bytes = put.size;
        // Cells of no bytes say nothing of the rows: they keep the header's.
        if (put.cellBytes != 0) named->rows = static_cast<long long>(put.rows);
        if (named->type == KEL__STRINGTYPE) named->clen = put.clen;
        named->cellBytes = put.cellBytes;
        return std::exchange(named->data, std::move(stored));
    });
}

// The variable-length column named `column` when `nrow` rows can be put
// into it, with what was checked in *put; null after a report.
Column *checkVariablePut(int table, const char *column, int nrow, const char *routine,
                         CheckedPut *put, int *status) {
    std::shared_ptr<FitsTable> found = kel::sharedAs<FitsTable>(table, routine, status);
    Column *named = found ? kel::variableColumn(*found, column, routine, status) : nullptr;
    if (named == nullptr) return nullptr;
    if (nrow < 0) {
        setToken("ROUTINE", routine);
        setTokenInt("NROW", nrow);
        kel::report("^ROUTINE: ^NROW is no number of rows (0 to 2147483647).", status);
        return nullptr;
    }
    *put = CheckedPut{std::move(found), named->name, 0, 0, static_cast<std::size_t>(nrow), 0};
    return named;
}

// Puts `rows` in place of the rows of the column `put` checked, under the
// lock; the rows replaced are freed after it, by their last reader.
void putVariableInPlace(const CheckedPut &put, std::shared_ptr<const kel::VariableRows> rows,
                        const char *routine, int *status) {
    std::shared_ptr<const kel::VariableRows> replaced = kel::underLock(put.table, [&] {
        Column *named = findColumn(*put.table, put.column.c_str(), routine, status);
        if (named == nullptr) return std::shared_ptr<const kel::VariableRows>();
        named->rows = rows->rows;
        return std::exchange(named->variableRows, std::move(rows));
    });
}

} // namespace

// New storage for a column's data and what its put checked; the storage is
// the handle's alone until kelPutNewColumnData puts it in place.
struct KelNewColumn {
    CheckedPut put;
    Storage storage;
    // Rows of a variable-length column, in place of `storage`.
    std::unique_ptr<kel::VariableRowsBuilder> variable;
};

extern "C" {

void kelPutColumnData(int table, const char *column, int clen, size_t size, const void *data,
                      int *status) {
    if (*status != 0) return;
    kel::inSteps("kelPutColumnData", status, [&] {
        CheckedPut put;
        if (!kel::underLock([&] {
                Column *named =
                    checkPut(table, column, clen, size, "kelPutColumnData", &put, status);
                if (named != nullptr && size != 0 && data == nullptr)
                    reportOnColumn("kelPutColumnData", *named,
                                   "^ROUTINE: no data were given for column \"^NAME\".", status);
                return *status == 0;
            }))
            return;
        Storage copy = newColumnStorage(size);
        if (size != 0) std::memcpy(copy.get(), data, size);
        putInPlace(put, shared(std::move(copy)), "kelPutColumnData", status);
    });
}

KelNewColumn *kelNewColumnData(int table, const char *column, int clen, size_t size, void **storage,
                               int *status) {
    *storage = nullptr;
    if (*status != 0) return nullptr;
    return kel::inSteps("kelNewColumnData", status, [&]() -> KelNewColumn * {
        auto made = std::make_unique<KelNewColumn>();
        if (!kel::underLock([&] {
                return checkPut(table, column, clen, size, "kelNewColumnData", &made->put,
                                status) != nullptr;
            }))
            return nullptr;
        made->storage = newColumnStorage(size);
        *storage = made->storage.get();
        return made.release();
    });
}

void kelPutNewColumnData(KelNewColumn *data, int *status) {
    if (data == nullptr) return;
    std::unique_ptr<KelNewColumn> ended(data);
    kel::inSteps("kelPutNewColumnData", status, [&] {
        if (ended->variable == nullptr) {
            putInPlace(ended->put, shared(std::move(ended->storage)), "kelPutNewColumnData",
                       status);
        } else if (ended->variable->hasElements()) {
            putVariableInPlace(ended->put, ended->variable->finish(), "kelPutNewColumnData",
                               status);
        } else if (*status == 0) {
            setToken("NAME", ended->put.column.c_str());
            kel::report("kelPutNewColumnData: the rows of column \"^NAME\" were given no "
                        "elements (kelNewVariableElements).",
                        status);
        }
    });
}

void kelFreeNewColumnData(KelNewColumn *data) {
    delete data;
}

KelNewColumn *kelNewVariableRows(int table, const char *column, int nrow, KelRowExtent **extents,
                                 int *status) {
    *extents = nullptr;
    if (*status != 0) return nullptr;
    return kel::inSteps("kelNewVariableRows", status, [&]() -> KelNewColumn * {
        auto made = std::make_unique<KelNewColumn>();
        int type = 0;
        if (!kel::underLock([&] {
                Column *named =
                    checkVariablePut(table, column, nrow, "kelNewVariableRows", &made->put, status);
                if (named != nullptr) type = named->type;
                return named != nullptr;
            }))
            return nullptr;
        made->variable = std::make_unique<kel::VariableRowsBuilder>(type, nrow);
        *extents = made->variable->extents();
        return made.release();
    });
}

void *kelNewVariableElements(KelNewColumn *data, int *status) {
    if (*status != 0) return nullptr;
    return kel::inSteps("kelNewVariableElements", status, [&]() -> void * {
        if (data == nullptr || data->variable == nullptr || data->variable->hasElements()) {
            kel::report("kelNewVariableElements: the handle is not one of new variable-length "
                        "rows, or has its elements already.",
                        status);
            return nullptr;
        }
        return data->variable->makeElements("kelNewVariableElements", data->put.column.c_str(),
                                            status);
    });
}

void kelPutVariableRows(int table, const char *column, int nrow, const int64_t *lengths,
                        size_t size, const void *data, int *status) {
    if (*status != 0) return;
    kel::inSteps("kelPutVariableRows", status, [&] {
        CheckedPut put;
        int type = 0;
        if (!kel::underLock([&] {
                Column *named =
                    checkVariablePut(table, column, nrow, "kelPutVariableRows", &put, status);
                if (named != nullptr) type = named->type;
                if (named != nullptr &&
                    ((nrow != 0 && lengths == nullptr) || (size != 0 && data == nullptr)))
                    reportOnColumn("kelPutVariableRows", *named,
                                   "^ROUTINE: no data were given for column \"^NAME\".", status);
                return *status == 0;
            }))
            return;
        kel::VariableRowsBuilder rows(type, nrow);
        for (int row = 0; row < nrow; ++row)
            rows.extents()[row].length = lengths[row];
        void *storage = rows.makeElements("kelPutVariableRows", put.column.c_str(), status);
        if (*status != 0) return;
        if (size != rows.bytes()) {
            setToken("SIZE", std::to_string(size).c_str());
            setToken("BYTES", std::to_string(rows.bytes()).c_str());
            setToken("NAME", put.column.c_str());
            kel::report("kelPutVariableRows: ^SIZE bytes are not the ^BYTES bytes of the "
                        "elements of the rows given for column \"^NAME\".",
                        status);
            return;
        }
        if (size != 0) std::memcpy(storage, data, size);
        putVariableInPlace(put, rows.finish(), "kelPutVariableRows", status);
    });
}

} // extern "C"
