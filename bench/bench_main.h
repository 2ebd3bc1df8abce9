// The frame every benchmark program runs in, written once: its options,
// its temporary folder, its runs through the median reporter, its failure
// report and its exit status.
#ifndef FYR_BENCH_BENCH_MAIN_H
#define FYR_BENCH_BENCH_MAIN_H

#include "median_reporter.h"

#include <functional>
#include <string>

namespace fyrbench {

// A fresh folder under the system's temporary folder ($TMPDIR, else
// /tmp), removed with all it holds when this goes.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// Throws, naming `what`, when a CFITSIO or fyr status is set.
void check(int status, const char *what);

// What a program does inside the frame. `setUp` makes its files in the
// folder it is given and registers its benchmarks; `report` prints its
// figures from the runs; `tearDown` (when given) closes what `setUp` left
// open, whether or not the runs succeeded.
struct Program {
    const char *name = "";
    // How the reporter keeps the runs (MedianReporter's byFunctionName).
    bool byFunctionName = false;
    std::function<void(const std::string &folder)> setUp;
    std::function<void(const MedianReporter &reporter)> report;
    std::function<void()> tearDown;
};

// The main() of a benchmark program: Google Benchmark's options read from
// the command line (exit status 1 for one it does not know), then
// `program`'s set-up, its benchmarks run through a MedianReporter and its
// report, in a temporary folder. A failure of any of them ends the run
// with "<name>: <what it says>" on standard error and exit status 1; the
// tear-down and the removal of the folder follow on every way out.
int runMain(int argc, char **argv, const Program &program);

} // namespace fyrbench

#endif
