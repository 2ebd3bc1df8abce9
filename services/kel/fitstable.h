// Internal to the Kel object library: the FitsTable object, its columns and
// their storage, shared by the units of the table (fitstable.cpp holds the
// notes on what a table keeps):
//   fitstable.cpp            storage of a column's data, finding a table and
//                            a column
//   fitstable_read.cpp       kelFitsTable: a header read into columns
//   fitstable_write.cpp      kelGetTableHeader: the header made for them
//   fitstable_attributes.cpp kelGetI, kelColumnName, kelColumnUnit
//   fitstable_add_column.cpp kelAddColumn, kelAddVariableColumn
//   fitstable_get_data.cpp   kelColumnSize, kelGetColumnData, kelRowLength,
//                            kelGetRowData
//   fitstable_put_data.cpp   kelPutColumnData, kelNewColumnData and its pair,
//                            kelPutVariableRows, kelNewVariableRows,
//                            kelNewVariableElements
//   fitstable_hold.cpp       kelHoldColumns, kelReleaseColumns,
//                            kelHeldVariableRows
//   variable_rows.cpp        the rows of a variable-length column
//   table_header.cpp         the edits of a table's header
#ifndef FYR_SERVICES_KEL_FITSTABLE_H
#define FYR_SERVICES_KEL_FITSTABLE_H

#include "block_cache.h"
#include "cards.h"
#include "fitschan.h"
#include "objects.h"
#include "strings/string_views.h"
#include "support/column_types.h"
#include "variable_rows.h"
#include <fyrenv/kel.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// Column storage: malloc'd memory, given back through the calling thread's
// cache of large blocks (block_cache.h).
struct FreeMemory {
    void operator()(unsigned char *memory) const { releaseBlock(memory); }
};
using Storage = std::unique_ptr<unsigned char[], FreeMemory>;
// A column's storage once in place: never changed, only replaced whole, so
// a copy out, or a hold (kelHoldColumns), may read it without the lock
// (objects.h).
using SharedStorage = std::shared_ptr<const unsigned char>;

inline SharedStorage shared(Storage storage) {
    unsigned char *memory = storage.release();
    return SharedStorage(memory, FreeMemory());
}

// `size` bytes of uninitialised storage, or null when memory runs out: a
// block the calling thread freed, when one fits (block_cache.h), else new
// memory, which for a column of megabytes is made present at once, since
// every byte of it is written next (huge_pages.h).
Storage newStorage(std::size_t size);

struct Column {
    std::string name;
    std::string unit;
    int type = KEL__BADTYPE;
    int nel = 1;  // elements (strings, for a string column) per cell
    int clen = 0; // string length; 0 for other columns
    bool hasShape = false;
    std::vector<int> shape; // TDIMn axes (a string column's without its first)
    bool rawForm = false;   // strings written as 'rAw'
    bool variable = false;  // a variable-length array (rows of their own lengths)
    char descriptor = 'P';  // of a variable-length array: 'P' or 'Q'
    long long tformMax = 0; // the most elements of a row that its TFORMn gives
    std::shared_ptr<const kel::VariableRows> variableRows; // null: none put
    std::string tform; // as given, for the columns that hold no data
    std::string tdim;  // as given, likewise
    long long cellBytes = 0;
    SharedStorage data;
    std::size_t bytes = 0;
    long long rows = 0;
};

inline bool holdsData(int type) {
    return env::columnType(type) != nullptr;
}

// Whether `column` holds rows of their own lengths (variable_rows.h).
inline bool holdsVariableRows(const Column &column) {
    return column.variable && holdsData(column.type);
}

// The most elements of a row of a variable-length column: of the rows put,
// or as its TFORMn gives it while none are.
inline long long longestRow(const Column &column) {
    return column.variableRows ? column.variableRows->maxLength : column.tformMax;
}

// Bytes per element of a column type that holds data (a string: one char;
// a bit column: eight bits).
inline int elementBytes(int type) {
    return env::columnType(type)->bytes;
}

// Bytes of a cell of `nel` elements (strings of `clen`) of a type that
// holds data.
inline long long cellBytesOf(int type, long long nel, long long clen) {
    return env::cellBytesOf(*env::columnType(type), nel, clen);
}

class FitsTable : public kel::Object {
  public:
    static constexpr kel::ObjectClass kind = kel::ObjectClass::FitsTable;
    FitsTable() : Object(kind) {}

    std::vector<Column> columns;
    std::vector<Card> otherCards;

    Column *find(std::string_view name) {
        for (Column &column : columns)
            if (env::equalIgnoringCase(column.name, name)) return &column;
        return nullptr;
    }
    long long rows() const {
        long long most = 0;
        for (const Column &column : columns)
            most = std::max(most, column.rows);
        return most;
    }
};

// The FitsTable `table`, or null after a report naming `routine`.
FitsTable *findTable(int table, const char *routine, int *status);

// The column of `table` named `name` (trimmed; case is ignored), or null
// after a report naming `routine`.
Column *findColumn(FitsTable &table, const char *name, const char *routine, int *status);

// The variable-length column of `table` named `name`, or null after a
// report naming `routine` (of a column not there or not of variable length).
Column *variableColumn(FitsTable &table, const char *name, const char *routine, int *status);

// The product of `axes`, false when it passes an int.
bool axesProduct(const std::vector<int> &axes, std::size_t from, int *product);

// Whether `keyword` (upper case) names a card that a table makes itself
// from its columns and rows, which kelFitsTable reads the columns from and
// does not keep, and kelGetTableHeader makes afresh: XTENSION, BITPIX,
// NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS, THEAP, END, TTYPEn, TFORMn, TDIMn
// and TUNITn.
bool isTableMadeKeyword(std::string_view keyword);

// The ordinary cards of FitsTable `table` (those kelGetTableHeader gives
// after the ones it makes), for the caller to change, with the cards the
// table makes for its columns and rows put into `made`; null after a
// report naming `routine`. The caller holds the library's lock.
std::vector<Card> *tableCards(int table, FitsChan &made, const char *routine, int *status);

} // namespace kel

#endif
