// Variable-length columns from the rows and the heap; see variable_fill.h.
//
// Notes:
// 1. A 'P' descriptor is two unsigned 32-bit numbers, as CFITSIO reads
//    them; a 'Q' descriptor two signed 64-bit ones, whose negative values
//    are refused.
// 2. The rows are checked whole before any element is read: every row of
//    elements lies inside the heap (a row of none may point anywhere).
// 3. A run of rows whose elements follow one another in the heap, as they
//    do in a heap that one writer laid out, is read straight into the
//    column's storage with one read and converted there in place; a short
//    run is copied from the window of the heap last read, so that rows
//    scattered over the heap or interleaved with other columns' read the
//    heap in large blocks too.
#include "variable_fill.h"

#include "cfitsio_private.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace fyr {

namespace {

// A run of at least this many bytes is read straight into the storage.
constexpr LONGLONG DIRECT_BYTES = 1 << 16;
// The bytes of the heap read at once into the window.
constexpr LONGLONG WINDOW_BYTES = 1 << 20;

// The descriptor of a cell: its length and heap offset (note 1).
KelRowExtent descriptorOf(const unsigned char *cell, bool quad) {
    if (quad)
        return {env::fromBigEndian<std::int64_t>(cell + 8), env::fromBigEndian<std::int64_t>(cell)};
    return {env::fromBigEndian<std::uint32_t>(cell + 4), env::fromBigEndian<std::uint32_t>(cell)};
}

long long rowBytes(const env::ColumnType &type, long long length) {
    return env::cellBytesOf(type, length, 1);
}

void reportRow(const VariableFill &column, long long row, const KelRowExtent &extent,
               const HeapPlace &heap, const char *text, int *status) {
    *status = FYR__ERROR;
    setToken("R", std::to_string(row).c_str());
    setTokenInt("C", column.icol);
    setToken("NAME", column.name.c_str());
    setToken("LENGTH", std::to_string(extent.length).c_str());
    // Each extent holds the heap offset in its `offset` until it is read.
    setToken("OFFSET", std::to_string(extent.offset).c_str());
    setToken("HEAP", std::to_string(heap.size).c_str());
    reportError(" ", text, status);
}

// Whether every row of `column` lies inside the heap (note 2); otherwise a
// report of the first that does not.
bool rowsInsideHeap(const VariableFill &column, long long rows, long long skipped,
                    const HeapPlace &heap, int *status) {
    for (long long row = 0; row < rows; ++row) {
        const KelRowExtent &extent = column.extents[row];
        if (extent.length < 0) {
            reportRow(column, skipped + row + 1, extent, heap,
                      "Row ^R of column ^C (^NAME) has a negative length (^LENGTH).", status);
            return false;
        }
        if (extent.length == 0) continue;
        long long bytes = 0;
        bool inside = extent.length <= heap.size * 8 &&
                      (bytes = rowBytes(*column.type, extent.length)) <= heap.size &&
                      extent.offset >= 0 && extent.offset <= heap.size - bytes;
        if (!inside) {
            reportRow(column, skipped + row + 1, extent, heap,
                      "Row ^R of column ^C (^NAME) points outside the table's heap: ^LENGTH "
                      "elements from byte ^OFFSET of a heap of ^HEAP bytes.",
                      status);
            return false;
        }
    }
    return true;
}

// The `bytes` bytes at `at`, big-endian elements of the file, made the
// elements the table holds, in place; `lengths` of the rows they are.
template <class Held>
void toHeld(unsigned char *at, std::size_t bytes, const KelRowExtent *rows, long long count) {
    if constexpr (Held::asBytes) {
        if constexpr (Held::blankFromNul) {
            // Each row is one string, blank from its first NUL on.
            for (long long row = 0; row < count; ++row) {
                auto length = static_cast<std::size_t>(rows[row].length);
                void *nul = std::memchr(at, '\0', length);
                if (nul != nullptr)
                    std::memset(
                        nul, ' ',
                        static_cast<std::size_t>(at + length - static_cast<unsigned char *>(nul)));
                at += length;
            }
        }
    } else {
        using Number = typename Held::Component;
        constexpr std::size_t size = sizeof(Number);
        for (std::size_t i = 0; i < bytes; i += size) {
            Number value = Held::decode(at + i);
            if constexpr (Held::undefinedValues) {
                if (!std::isfinite(value)) value = std::numeric_limits<Number>::lowest();
            }
            std::memcpy(at + i, &value, size);
        }
    }
}

void toHeldElements(const env::ColumnType &type, unsigned char *at, std::size_t bytes,
                    const KelRowExtent *rows, long long count) {
    env::visitColumnType(type.code, [&](auto tag) {
        toHeld<typename decltype(tag)::Traits>(at, bytes, rows, count);
    });
}

} // namespace

void fillDescriptors(const std::vector<VariableFill> &columns, const unsigned char *block,
                     long long rows, long long rowLength, long long firstRow) {
    for (const VariableFill &column : columns) {
        const unsigned char *cell = block + column.offset;
        KelRowExtent *extent = column.extents + firstRow;
        for (long long row = 0; row < rows; ++row, cell += rowLength)
            *extent++ = descriptorOf(cell, column.quad);
    }
}

bool heapOf(fitsfile *file, HeapPlace *heap, int *fstat, int *status) {
    LONGLONG naxis1 = 0;
    LONGLONG naxis2 = 0;
    LONGLONG pcount = 0;
    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    fits_read_key_lnglng(file, "NAXIS1", &naxis1, nullptr, fstat);
    fits_read_key_lnglng(file, "NAXIS2", &naxis2, nullptr, fstat);
    fits_read_key_lnglng(file, "PCOUNT", &pcount, nullptr, fstat);
    LONGLONG theap = naxis1 * naxis2;
    if (*fstat == FYR__FITSOK) {
        fits_write_errmark();
        int absent = FYR__FITSOK;
        if (fits_read_key_lnglng(file, "THEAP", &theap, nullptr, &absent) != FYR__FITSOK)
            theap = naxis1 * naxis2;
        fits_clear_errmark();
    }
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, fstat);
    if (*fstat != FYR__FITSOK) return false;
    // The heap runs from THEAP to the end of the PCOUNT bytes after the rows.
    heap->start = dataStart + theap;
    heap->size = std::max<LONGLONG>(naxis1 * naxis2 + pcount - theap, 0);
    LONGLONG fileSize = cfitsio::logicalFileSize(file);
    if (heap->start + heap->size <= fileSize) return true;
    *status = FYR__ERROR;
    setToken("HEAP", std::to_string(heap->size).c_str());
    setToken("START", std::to_string(heap->start).c_str());
    setToken("SIZE", std::to_string(fileSize).c_str());
    reportError(" ",
                "The table's heap of ^HEAP bytes from byte ^START runs past the end of the file, "
                "which has ^SIZE bytes.",
                status);
    return false;
}

const unsigned char *HeapWindow::bytes(fitsfile *file, const HeapPlace &heap, LONGLONG offset,
                                       LONGLONG count, int *fstat) {
    if (offset < from_ || offset + count > to_) {
        LONGLONG size = std::min(std::max(count, WINDOW_BYTES), heap.size - offset);
        if (buffer_.size() < static_cast<std::size_t>(size))
            buffer_.resize(static_cast<std::size_t>(size));
        cfitsio::readBytes(file, heap.start + offset, size, buffer_.data(), fstat);
        if (*fstat != FYR__FITSOK) {
            from_ = to_ = 0;
            return nullptr;
        }
        from_ = offset;
        to_ = offset + size;
    }
    return buffer_.data() + (offset - from_);
}

bool readVariableRows(fitsfile *file, const HeapPlace &heap, const VariableFill &column,
                      long long rows, long long skipped, HeapWindow &window, int *fstat,
                      int *status) {
    if (!rowsInsideHeap(column, rows, skipped, heap, status)) return false;
    auto *storage = static_cast<unsigned char *>(kelNewVariableElements(column.column, status));
    if (*status != 0) return false;
    const env::ColumnType &type = *column.type;
    unsigned char *to = storage;
    for (long long first = 0; first < rows && *fstat == FYR__FITSOK;) {
        // The run of rows from `first` whose elements follow one another in
        // the heap (note 3); rows of no elements join any run.
        LONGLONG start = -1;
        LONGLONG bytes = 0;
        long long end = first;
        for (; end < rows; ++end) {
            const KelRowExtent &extent = column.extents[end];
            if (extent.length == 0) continue;
            if (start >= 0 && extent.offset != start + bytes) break;
            if (start < 0) start = extent.offset;
            bytes += rowBytes(type, extent.length);
        }
        if (bytes >= DIRECT_BYTES) {
            cfitsio::readBytes(file, heap.start + start, bytes, to, fstat);
        } else if (bytes != 0) {
            const unsigned char *from = window.bytes(file, heap, start, bytes, fstat);
            if (from != nullptr) std::memcpy(to, from, static_cast<std::size_t>(bytes));
        }
        if (*fstat != FYR__FITSOK) break;
        toHeldElements(type, to, static_cast<std::size_t>(bytes), column.extents + first,
                       end - first);
        to += bytes;
        first = end;
    }
    return *fstat == FYR__FITSOK;
}

} // namespace fyr
