// The columns of the tables that the table benchmarks read and write, J, I,
// B, E, D, 20A and 3E, so that bench_tables and bench_many_files measure
// the same table.
#ifndef FYR_BENCH_TABLE_COLUMNS_H
#define FYR_BENCH_TABLE_COLUMNS_H

#include <fitsio.h>

#include <array>

namespace fyrbench {

struct ColumnKind {
    const char *name;
    const char *tform;
    int datatype;  // CFITSIO's type of the native buffer
    long elements; // per row
    long bytes;    // per element
};

// The string column is read and written as its characters (TBYTE), 20 per
// row, as the table routines do.
constexpr std::array<ColumnKind, 7> COLUMNS = {{
    {"J32", "J", TINT, 1, 4},
    {"I16", "I", TSHORT, 1, 2},
    {"B8", "B", TBYTE, 1, 1},
    {"E32", "E", TFLOAT, 1, 4},
    {"D64", "D", TDOUBLE, 1, 8},
    {"S20", "20A", TBYTE, 20, 1},
    {"V3E", "3E", TFLOAT, 3, 4},
}};

// The types beyond those, for bench_tables --types=new: K, 4L, 16X, C, M.
// Each is moved as its numbers: a logical or 8 bits as a byte, a complex
// element as two numbers.
constexpr std::array<ColumnKind, 5> NEW_TYPE_COLUMNS = {{
    {"K64", "K", TLONGLONG, 1, 8},
    {"L4", "4L", TLOGICAL, 4, 1},
    {"X16", "16X", TBYTE, 2, 1},
    {"C64", "C", TFLOAT, 2, 4},
    {"M128", "M", TDOUBLE, 2, 8},
}};

} // namespace fyrbench

#endif
