// Checks of standard output; see standard_output.h.
#include "standard_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

// The reason of the first failed write, kept since errno moves on.
int firstFailure = 0;

void noteFailure() {
    if (firstFailure == 0) firstFailure = errno != 0 ? errno : EIO;
}

} // namespace

bool standardOutputIsOpen(const char *tool) {
    if (fcntl(fileno(stdout), F_GETFD) != -1) return true;
    std::fprintf(stderr, "%s: standard output is closed.\n", tool);
    return false;
}

bool standardOutputFailed() {
    if (std::ferror(stdout) == 0) return false;
    noteFailure();
    return true;
}

bool finishStandardOutput(const char *tool) {
    errno = 0;
    if (std::fflush(stdout) != 0) noteFailure();
    if (!standardOutputFailed() && firstFailure == 0) return true;
    std::fprintf(stderr, "%s: cannot write standard output: %s.\n", tool,
                 std::strerror(firstFailure));
    return false;
}

} // namespace tools
