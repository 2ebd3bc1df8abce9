// Progress on a terminal; see progress.h.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace tools {

namespace {

constexpr auto FIRST_SHOWN = std::chrono::seconds(1);
constexpr auto SHOWN_EVERY = std::chrono::milliseconds(250);

} // namespace

Progress::Progress(const char *tool, long long total, const char *what)
    : tool_(tool), what_(what), total_(total),
      terminal_(isatty(STDERR_FILENO) == 1 && isatty(STDOUT_FILENO) != 1),
      next_(Clock::now() + FIRST_SHOWN) {}

Progress::~Progress() {
    // Wipes the line: the cursor back, the rest of the line cleared.
    if (shown_) std::fputs("\r\x1b[K", stderr);
}

void Progress::show(long long done) {
    if (!terminal_ || Clock::now() < next_) return;
    std::fprintf(stderr, "\r%s: %lld of %lld %s", tool_.c_str(), done, total_, what_.c_str());
    std::fflush(stderr);
    shown_ = true;
    next_ = Clock::now() + SHOWN_EVERY;
}

} // namespace tools
