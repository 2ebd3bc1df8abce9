// Rows of a binary table into the columns of a FitsTable (column_fill.h).
//
// Notes:
// 1. The file's elements are big-endian. Each column is converted by a
//    loop made for its pair of types and its kind of scaling, so that the
//    choices are made once per column and block, not once per element.
// 2. The scaled value is the element times TSCALn plus TZEROn, in double
//    precision and then converted to the type held, as CFITSIO's readers
//    compute it: the values agree to the bit, but that a TSCALn alone keeps
//    the sign of -0.0, which adding a TZEROn of 0 would lose (as astropy
//    reads it). The types held are chosen so that no scaled value passes
//    them (fyr_bt2ft's note 2).
// 3. A float or double element is undefined when its exponent bits are
//    all set (NaN and the infinities), as CFITSIO's readers decide it.
// 4. Cells of one number (a scalar column, a complex scalar's two) or of a
//    few bytes (logicals, bits) are the common case: their loops are made
//    for that count, so that a cell costs its copy, not a loop or a call.
#include "column_fill.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace fyr {

namespace {

template <long long N> using Count = std::integral_constant<long long, N>;

// Calls `f` with `count` as a Count when it is one of `Known`, which the
// loops are then made for (note 4), or else as it is.
template <long long... Known, class F> void withCount(long long count, F &&f) {
    bool known = ((count == Known && (f(Count<Known>{}), true)) || ...);
    if (!known) f(count);
}

// One number of type From into type To; Scaled and WithUndefined are the
// column's kind of scaling and its TNULLn check (integers held as doubles),
// MapUndefined whether a float that is no finite number is undefined.
template <class From, class To, bool Scaled, bool WithUndefined, bool MapUndefined>
To converted(From value, const ColumnFill &column) {
    if constexpr (std::is_floating_point_v<From> && MapUndefined) {
        if (!std::isfinite(value)) return std::numeric_limits<To>::lowest();
    } else if constexpr (WithUndefined) {
        if (static_cast<long long>(value) == column.undefined)
            return std::numeric_limits<To>::lowest();
    }
    if constexpr (Scaled) {
        // TZEROn 0 is not added, so that -0.0 stays -0.0 (note 2).
        double scaled = static_cast<double>(value);
        if (column.scale != 1) scaled *= column.scale;
        if (column.zero != 0) scaled += column.zero;
        return static_cast<To>(scaled);
    } else {
        return static_cast<To>(value);
    }
}

// The numbers of each cell, every element's components one after another.
template <class From, class To, bool Scaled, bool WithUndefined>
void fillNumbers(const ColumnFill &column, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow) {
    using FromNumber = typename From::Component;
    using ToNumber = typename To::Component;
    constexpr long long size = sizeof(FromNumber);
    withCount<1, 2>(column.elements * From::components, [&](auto numbers) {
        ToNumber *to = reinterpret_cast<ToNumber *>(column.storage) + firstRow * numbers;
        const unsigned char *cell = block + column.offset;
        for (long long row = 0; row < rows; ++row, cell += rowLength) {
            for (long long i = 0; i < numbers; ++i)
                *to++ =
                    converted<FromNumber, ToNumber, Scaled, WithUndefined, From::undefinedValues>(
                        From::decode(cell + i * size), column);
        }
    });
}

// Blanks each of the `count` strings at `text` from its first NUL on. Most
// columns hold no NUL at all, which one search of all of them finds.
void padFromNuls(char *text, std::size_t count, int stringLength) {
    auto length = static_cast<std::size_t>(stringLength);
    const void *first = std::memchr(text, '\0', count * length);
    if (first == nullptr) return;
    std::size_t skip = static_cast<std::size_t>(static_cast<const char *>(first) - text) / length;
    for (std::size_t i = skip; i < count; ++i) {
        char *string = text + i * length;
        void *nul = std::memchr(string, '\0', length);
        if (nul != nullptr)
            std::memset(nul, ' ',
                        static_cast<std::size_t>(string + length - static_cast<char *>(nul)));
    }
}

template <class Held>
void fillBytes(const ColumnFill &column, const unsigned char *block, long long rows,
               long long rowLength, long long firstRow) {
    unsigned char *start = column.storage + firstRow * column.elements;
    withCount<1, 2, 4, 8>(column.elements, [&](auto elements) {
        unsigned char *to = start;
        const unsigned char *cell = block + column.offset;
        for (long long row = 0; row < rows; ++row, cell += rowLength, to += elements)
            std::memcpy(to, cell, static_cast<std::size_t>(elements));
    });
    auto elements = static_cast<std::size_t>(column.elements);
    if constexpr (Held::blankFromNul)
        padFromNuls(reinterpret_cast<char *>(start),
                    static_cast<std::size_t>(rows) * elements /
                        static_cast<std::size_t>(column.stringLength),
                    column.stringLength);
}

template <class From, class To>
void fillAs(const ColumnFill &column, const unsigned char *block, long long rows,
            long long rowLength, long long firstRow) {
    bool scaled = column.scale != 1 || column.zero != 0;
    if (column.undefinedValue) {
        fillNumbers<From, To, true, true>(column, block, rows, rowLength, firstRow);
    } else if (scaled) {
        fillNumbers<From, To, true, false>(column, block, rows, rowLength, firstRow);
    } else {
        fillNumbers<From, To, false, false>(column, block, rows, rowLength, firstRow);
    }
}

// Elements held as their bytes are copied; numbers are converted into the
// type held, which has as many numbers in an element.
void fillColumn(const ColumnFill &column, const unsigned char *block, long long rows,
                long long rowLength, long long firstRow) {
    env::visitColumnType(column.from->code, [&](auto fromType) {
        using From = typename decltype(fromType)::Traits;
        if constexpr (From::asBytes) {
            fillBytes<From>(column, block, rows, rowLength, firstRow);
        } else {
            env::visitColumnType(column.to->code, [&](auto toType) {
                using To = typename decltype(toType)::Traits;
                if constexpr (!To::asBytes && To::components == From::components)
                    fillAs<From, To>(column, block, rows, rowLength, firstRow);
            });
        }
    });
}

} // namespace

void fillColumns(const std::vector<ColumnFill> &columns, const unsigned char *block, long long rows,
                 long long rowLength, long long firstRow) {
    for (const ColumnFill &column : columns)
        if (column.storage != nullptr) fillColumn(column, block, rows, rowLength, firstRow);
}

} // namespace fyr
