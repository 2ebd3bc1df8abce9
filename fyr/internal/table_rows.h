// Row blocks built from a table's columns (a hold of kelHoldColumns), and
// the DATASUM of the bytes as they are made.
//
// A row block is the bytes of whole rows as the file holds them: the
// columns of a row one after another, each element big-endian, strings as
// their characters. Writing a table as row blocks (fits_write_tblbytes)
// writes each 2880-byte record of its data once; CFITSIO's column writers
// read, change and write back every record once per column.
#ifndef FYR_TABLE_ROWS_H
#define FYR_TABLE_ROWS_H

#include <fyrenv/kel.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fyr {

// The 32-bit ones' complement sum of a data unit, as fits_write_chksum
// computes it for DATASUM: big-endian 32-bit words, carries folded back in,
// the unit padded with zeros (as CFITSIO fills a table's last record).
// Bytes may come in pieces of any size.
class DataSum {
  public:
    void add(const unsigned char *bytes, std::size_t count);
    unsigned long value() const;

  private:
    void addWord(std::uint32_t word) { sum_ += word; }
    void takeByte(unsigned char byte);
    std::uint64_t sum_ = 0;
    // The bytes of a word begun in an earlier piece, the first one highest.
    std::uint32_t pendingWord_ = 0;
    int pendingCount_ = 0;
};

class TableRows {
  public:
    // The rows of `held` (which must outlive this). A column whose
    // `direct` entry is false is left as zeros, for CFITSIO's column writer
    // to fill in afterwards. `descriptors` gives for each column 'P' or 'Q'
    // for a variable-length column, the descriptors its TFORMn names, and 0
    // for any other.
    TableRows(const KelHeldColumns &held, const std::vector<bool> &direct,
              const std::vector<char> &descriptors);

    long long rowBytes() const { return rowBytes_; }

    // The heap after the rows: the elements of each variable-length column,
    // column after column, each column's rows one after another. A row's
    // descriptor in the rows points to its place there.
    struct HeapColumn {
        long long start;   // of the column's elements in the heap
        long long bytes;   // of its elements
        long long element; // bytes of one element: a piece of the heap
                           // starts and ends on one
    };
    const std::vector<HeapColumn> &heapColumns() const { return heap_; }
    long long heapBytes() const { return heapBytes_; }

    // Bytes [first, first + count) of the heap into `block`: big-endian
    // elements as the rows' are, undefined floats as NaN, the padding bits
    // of each row of a bit column zero. The bytes lie in one heap column
    // and start and end on one of its elements.
    void fillHeap(long long first, long long count, unsigned char *block) const;

    // The bytes of rows [first, first + count) (from 0) into `block`, which
    // has count x rowBytes() of them. Undefined float and double elements
    // (a NaN, or the most negative finite value, as the table counts them)
    // become the quiet NaN, and the rows a column lacks are undefined:
    // NaNs, zeros for integers, blanks for strings.
    void fill(long long first, long long count, unsigned char *block) const;

  private:
    struct Placed {
        const KelColumnData *column;
        long long offset;    // of its cell in a row
        long long cellBytes; // of one cell
        bool direct;
        char descriptor;        // 'P' or 'Q' of a variable-length column, else 0
        KelVariableColumn rows; // of a variable-length column
        long long heapStart;    // of its elements in the heap
    };
    void fillColumn(const Placed &placed, long long first, long long count,
                    unsigned char *block) const;
    void fillDescriptors(const Placed &placed, long long first, long long count,
                         unsigned char *to) const;
    std::vector<Placed> placed_;
    long long rowBytes_ = 0;
    std::vector<HeapColumn> heap_;
    std::vector<const Placed *> heapPlaced_; // the column of each of heap_
    long long heapBytes_ = 0;
};

} // namespace fyr

#endif
