// Huge pages for large blocks; see huge_pages.h.
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kel {

namespace {

// The whole 2 MB pages within the `size` bytes at `memory`, when there are
// at least two; empty otherwise.
struct HugeRange {
    void *begin = nullptr;
    std::size_t size = 0;
};

HugeRange hugeRange(void *memory, std::size_t size) {
    constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
    if (memory == nullptr || size < 2 * HUGE_PAGE) return {};
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t begin = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    std::uintptr_t end = (start + size) / HUGE_PAGE * HUGE_PAGE;
    if (end <= begin) return {};
    return {reinterpret_cast<void *>(begin), end - begin};
}

} // namespace

void adviseHugePages(void *memory, std::size_t size) {
    HugeRange range = hugeRange(memory, size);
    if (range.size != 0) madvise(range.begin, range.size, MADV_HUGEPAGE);
}

void makeLargeBlockPresent(void *memory, std::size_t size) {
    HugeRange range = hugeRange(memory, size);
    if (range.size != 0) madvise(range.begin, range.size, MADV_POPULATE_WRITE);
}

} // namespace kel
