// Internal to the Kel object library: large blocks of column storage kept
// for reuse, one cache for each thread.
//
// A program that reads and writes table after table frees a table's
// column storage and soon asks for as much again. Given back to malloc,
// the megabytes often go back to the kernel (the heap's top is trimmed, or
// a block mapped on its own is unmapped) and come again as fresh pages: a
// page fault for every 4 kB, and heap growths and trims that take the
// process's memory map for writing, so that every other thread's page
// faults wait behind them. Threads of one process then scale worse than as
// many processes. A freed block kept by the thread that freed it, and given
// again to its next request of about that size, is memory already present:
// no fault, no change to the memory map, no lock.
//
// Blocks come from malloc and go to free in the end. A thread keeps at
// most BLOCK_CACHE_BYTES of them (the newest); its blocks are freed when
// it ends.
#ifndef FYR_SERVICES_KEL_BLOCK_CACHE_H
#define FYR_SERVICES_KEL_BLOCK_CACHE_H

#include <cstddef>

namespace kel {

// Blocks smaller than this are freed at once (malloc keeps them cheaply).
constexpr std::size_t SMALLEST_CACHED_BLOCK = std::size_t{64} << 10;
// The most bytes of blocks one thread keeps.
constexpr std::size_t BLOCK_CACHE_BYTES = std::size_t{64} << 20;

// A block of at least `size` bytes that the calling thread freed through
// releaseBlock, and at most twice as large (so a small request holds no
// large block); null when it keeps none that fits. Its bytes are as they
// were left.
unsigned char *cachedBlock(std::size_t size) noexcept;

// Gives `block` (from malloc, or null) back: kept by the calling thread
// when it is large enough and the thread's cache has room for it (the
// oldest blocks freed to make room), else freed.
void releaseBlock(unsigned char *block) noexcept;

} // namespace kel

#endif
