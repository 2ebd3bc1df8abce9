// Huge pages for large blocks; see huge_pages.h.
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kel {

void adviseHugePages(void *memory, std::size_t size) {
    constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
    if (memory == nullptr || size < 2 * HUGE_PAGE) return;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t begin = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    std::uintptr_t end = (start + size) / HUGE_PAGE * HUGE_PAGE;
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace kel
