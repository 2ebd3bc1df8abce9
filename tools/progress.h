// Progress of long work, shown on standard error while it is a terminal.
#ifndef FYR_TOOLS_PROGRESS_H
#define FYR_TOOLS_PROGRESS_H

#include <chrono>
#include <string>

namespace tools {

// "tool: done of total what" on one line of standard error, rewritten at
// most a few times a second and wiped when the work ends. Shown only while
// standard error is a terminal and standard output is not (a listing on
// the terminal shows its own progress, and the two would mix), so logs and
// pipes see no trace; nothing for work that ends within the first second.
class Progress {
  public:
    Progress(const char *tool, long long total, const char *what);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void show(long long done);

  private:
    using Clock = std::chrono::steady_clock;
    std::string tool_;
    std::string what_;
    long long total_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point next_;
};

} // namespace tools

#endif
