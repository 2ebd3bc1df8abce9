// Internal to the Kel object library: page faults of large blocks.
//
// A block of megabytes filled once (a column of a table, the cards of a
// large header) costs mostly its page faults when it is fresh memory: one
// per 4 kB page. Asking the kernel for huge pages for the whole 2 MB pages
// inside the block makes that one fault per 2 MB, and making a block's
// pages present in one call makes it none. Nothing is rounded up, so no
// memory is wasted.
#ifndef FYR_SERVICES_KEL_HUGE_PAGES_H
#define FYR_SERVICES_KEL_HUGE_PAGES_H

#include <cstddef>

namespace kel {

// Advises huge pages for the 2 MB pages within the `size` bytes at
// `memory`, when there are at least two. Advice only: a kernel without
// huge pages refuses it, and that is fine.
void adviseHugePages(void *memory, std::size_t size);

// Makes the pages of the same 2 MB stretches of a block present at once,
// in one call, where a first touch of each 4 kB page would fault on its
// own: for a block that is filled whole right away (a column of a table).
// No huge pages are asked for: with the kernel's defragmentation on
// request, a fault on memory so advised may wait for it to make a huge page
// free, and a 10-million-row table read then took from 0.3 to 1.6 s on a
// quiet machine; filled this way it takes 0.33 s every time. A kernel
// without the call refuses it, and the pages then come at their first
// touch.
void makeLargeBlockPresent(void *memory, std::size_t size);

} // namespace kel

#endif
