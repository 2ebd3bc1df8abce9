#include "internal/cfitsio_messages.h"

#include <atomic>

namespace fyr {

namespace {

// The routines inside CFITSIO now, and how many have entered so far: a
// routine that found none inside as it began, and finds the count of
// entries unchanged but for its own, was alone all along.
std::atomic<long> inside{0};
std::atomic<unsigned long> entries{0};

struct ThreadCall {
    int depth = 0;
    bool alone = false;
    unsigned long entry = 0;
};
thread_local ThreadCall current;

} // namespace

CfitsioCall::CfitsioCall() {
    if (current.depth++ > 0) return;
    current.entry = entries.fetch_add(1) + 1;
    current.alone = inside.fetch_add(1) == 0;
}

CfitsioCall::~CfitsioCall() {
    if (--current.depth == 0) inside.fetch_sub(1);
}

bool cfitsioMessagesAreOwn() {
    if (current.depth == 0) return inside.load() == 0;
    return current.alone && entries.load() == current.entry;
}

} // namespace fyr
