// The frame of the benchmark programs (bench_main.h).
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fyrbench {

TemporaryFolder::TemporaryFolder()
    : path_((std::filesystem::temp_directory_path() / "fyr-bench-XXXXXX").string()) {
    // mkdtemp overwrites the six X's in path_ itself, so path_ names the real folder only after
    // this call. A throw here skips the destructor, so nothing is removed.
    if (mkdtemp(path_.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, since a filesystem_error leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

void check(int status, const char *what) {
    if (status != 0) throw std::runtime_error(std::string("failed: ") + what);
}

namespace {

// Runs a program's tear-down, when it has one, at the end of its scope.
class TearDown {
  public:
    explicit TearDown(const std::function<void()> &tearDown) : tearDown_(tearDown) {}
    ~TearDown() {
        // The function must not throw: destructors are noexcept, so runMain's catch would never
        // see it.
        if (tearDown_) tearDown_();
    }
    TearDown(const TearDown &) = delete;
    TearDown &operator=(const TearDown &) = delete;

  private:
    // A reference, not a copy, so the Program must outlive this object.
    const std::function<void()> &tearDown_;
};

} // namespace

int runMain(int argc, char **argv, const Program &program) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int exitCode = 0;
    try {
        TemporaryFolder folder;
        // Built before setUp is called, so a set-up that throws halfway is still torn down;
        // tearDown must cope with things never opened.
        TearDown atEnd(program.tearDown); // before the folder goes
        program.setUp(folder.path());
        MedianReporter reporter(program.byFunctionName);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        program.report(reporter);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s: %s\n", program.name, failure.what());
        exitCode = 1;
    }
    benchmark::Shutdown();
    return exitCode;
}

} // namespace fyrbench
