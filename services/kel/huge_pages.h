// Internal to the Kel object library: huge pages for large blocks.
//
// A block of megabytes filled once (a column of a table, the cards of a
// large header) costs mostly its page faults when it is fresh memory: one
// per 4 kB page. Asking the kernel for huge pages for the whole 2 MB pages
// inside the block makes that one fault per 2 MB. Nothing is rounded up,
// so no memory is wasted.
#ifndef FYR_SERVICES_KEL_HUGE_PAGES_H
#define FYR_SERVICES_KEL_HUGE_PAGES_H

#include <cstddef>

namespace kel {

// Advises huge pages for the 2 MB pages within the `size` bytes at
// `memory`, when there are at least two. Advice only: a kernel without
// huge pages refuses it, and that is fine.
void adviseHugePages(void *memory, std::size_t size);

} // namespace kel

#endif
