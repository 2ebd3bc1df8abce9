// The global lock and C string conversion; see bridge.h.
#include "support/boundary.h"
#include <fyrenv/bridge.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::recursive_mutex globalLock;
}

extern "C" {

// std::mutex reports a failure of the system's lock as an exception; it
// cannot happen to a valid mutex locked once per thread, and would be kept
// as a failure for the thread's next status-carrying call.
void bridgeLock(void) {
    env::atBoundary("bridgeLock", [] { globalLock.lock(); });
}

void bridgeUnlock(void) {
    globalLock.unlock();
}

char *bridgeCharArgument(const char *cstring, int *length) {
    bool blank = cstring == nullptr || *cstring == '\0';
    std::size_t count = blank ? 1 : std::strlen(cstring);
    // Room for a terminator that is not part of the argument: debuggers and
    // tests may print it as a C string.
    char *argument = static_cast<char *>(std::malloc(count + 1));
    if (argument == nullptr) return nullptr;
    std::memcpy(argument, blank ? " " : cstring, count);
    argument[count] = '\0';
    *length = static_cast<int>(count);
    return argument;
}

void bridgeFreeCharArgument(char *argument) {
    std::free(argument);
}

} // extern "C"
