// What a routine may leave behind: live objects of the object library and
// blocks of the memory service, counted before and after.
#ifndef FYR_TESTS_SUPPORT_LIVE_OBJECTS_H
#define FYR_TESTS_SUPPORT_LIVE_OBJECTS_H

#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>

namespace fyrtest {

// The number of live object identifiers. Identifiers are handed out in
// increasing order, so every live one lies below a fresh probe's.
inline int liveObjects() {
    int status = 0;
    int probe = kelKeyMap(" ", &status);
    kelAnnul(probe, &status);
    int live = 0;
    for (int id = 1; id < probe; ++id)
        live += kelIsValid(id, &status);
    return live;
}

// Live objects and memory blocks, compared as a whole.
struct Resources {
    int objects = liveObjects();
    long blocks = blocksInUse();
    bool operator==(const Resources &) const = default;
};

} // namespace fyrtest

#endif
