// A variable-length column read against plain CFITSIO, in one run, on one
// file: a table of --rows rows (1,000,000 by default) whose one column V is
// 'PJ', row r holding (8 r) mod 21 elements (0 to 20, 10 on average: about
// 10,000,000 elements, 40 MB in the heap):
//   read/fyr      fyr_bt2ft of the table into a FitsTable
//   read/plain    plain CFITSIO: fits_read_descriptll of every row (its
//                 length and heap offset kept, 16 bytes a row, as a
//                 FitsTable keeps them), then fits_read_col of each row into
//                 one block of all rows' elements end to end
// then their ratio with its spread and its target (at most 1.0); the bytes
// the FitsTable's storage holds for the column (its row extents and
// elements, as kelHeldVariableRows gives them) against the elements plus
// 16 bytes a row; the growth of the peak resident memory of a child process
// that runs fyr_bt2ft once, past its peak after opening the file; and, when
// /usr/bin/python3 has them, astropy and the fitsio package reading the
// same file (table_readers.py --variable).
//
// Usage: bench_variable [--rows=N] [Google Benchmark options]
// For instruction counts, one side alone under callgrind (each line one
// command):
//   valgrind --tool=callgrind --toggle-collect=fyr_bt2ft_ bench_variable
//       --benchmark_filter=read/fyr
//   valgrind --tool=callgrind --toggle-collect='*readPlainRows*' bench_variable
//       --benchmark_filter=read/plain
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include "bench_main.h"
#include "table_read.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fyrbench::check;

constexpr int LONGEST_ROW = 20;

struct Bench {
    long rows = 1'000'000;
    std::string source;
    fitsfile *sourceFile = nullptr; // for the plain reads
    int sourceUnit = FYR__NOLUN;    // the same file, for fyr_bt2ft
    long long elements = 0;         // of all rows
    long peakGrowth = 0;            // of a process running fyr_bt2ft alone
};
Bench bench;

long rowLength(long row) {
    return (8 * row) % (LONGEST_ROW + 1);
}

// The source file: its table TABLE, row r holding the numbers
// 1000 r + 0, 1, ... in its row's length.
void makeSource() {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + bench.source).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    char ttype[] = "V";
    char tform[] = "PJ(20)";
    char *ttypes[] = {ttype};
    char *tforms[] = {tform};
    fits_create_tbl(file, BINARY_TBL, bench.rows, 1, ttypes, tforms, nullptr, "TABLE", &fstat);
    int values[LONGEST_ROW];
    for (long row = 0; row < bench.rows && fstat == 0; ++row) {
        long length = rowLength(row);
        for (long k = 0; k < length; ++k)
            values[k] = static_cast<int>(1000 * row + k);
        if (length > 0) fits_write_col(file, TINT, 1, row + 1, 1, length, values, &fstat);
        bench.elements += length;
    }
    fits_close_file(file, &fstat);
    check(fstat, "writing the source table");
}

void readFyr(benchmark::State &state) {
    fyrbench::readTableEachRun(state, bench.sourceUnit);
}

// What the plain loop reads: each row's {offset into elements, length},
// and the elements of all rows end to end.
struct PlainRows {
    std::unique_ptr<KelRowExtent[]> extents;
    std::unique_ptr<int[]> elements;
};

// Kept out of line, so that callgrind can count it alone.
[[gnu::noinline]] PlainRows readPlainRows(fitsfile *file, long rows, int *fstat) {
    PlainRows read;
    read.extents = std::make_unique_for_overwrite<KelRowExtent[]>(static_cast<std::size_t>(rows));
    long long total = 0;
    for (long row = 0; row < rows; ++row) {
        LONGLONG length = 0;
        LONGLONG heapOffset = 0;
        fits_read_descriptll(file, 1, row + 1, &length, &heapOffset, fstat);
        read.extents[row] = {total, length};
        total += length;
    }
    read.elements = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(total));
    for (long row = 0; row < rows && *fstat == 0; ++row) {
        const KelRowExtent &extent = read.extents[row];
        if (extent.length > 0)
            fits_read_col(file, TINT, 1, row + 1, 1, extent.length, nullptr,
                          read.elements.get() + extent.offset, nullptr, fstat);
    }
    return read;
}

void readPlain(benchmark::State &state) {
    int fstat = 0;
    fits_movnam_hdu(bench.sourceFile, BINARY_TBL, const_cast<char *>("TABLE"), 1, &fstat);
    for (auto _ : state) {
        PlainRows read = readPlainRows(bench.sourceFile, bench.rows, &fstat);
        benchmark::DoNotOptimize(read.elements.get());
        state.PauseTiming();
        read = PlainRows{};
        state.ResumeTiming();
    }
    check(fstat, "reading the rows with CFITSIO");
}

// Peak resident memory of this process, in bytes.
long peakResident() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// How far the peak resident memory of a child process grows while it runs
// fyr_bt2ft once on a file it opened itself (a shared file offset would
// mislead CFITSIO in this one); made before anything else has grown this
// process.
long peakGrowthOfRead() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    pid_t child = fork();
    if (child == 0) {
        int status = 0;
        int unit = FYR__NOLUN;
        int blockf = 0;
        fyr_open_(bench.source.data(), "READ", &unit, &blockf, &status,
                  static_cast<int>(bench.source.size()), 4);
        long before = peakResident();
        int extver = 1;
        int extlevel = 1;
        int table = 0;
        fyr_bt2ft_(&unit, "TABLE", &extver, &extlevel, &table, &status, 5);
        long growth = peakResident() - before;
        ssize_t written = write(pipeEnds[1], &growth, sizeof growth);
        _exit(status == 0 && written == sizeof growth ? 0 : 1);
    }
    close(pipeEnds[1]);
    long growth = 0;
    ssize_t got = child < 0 ? 0 : read(pipeEnds[0], &growth, sizeof growth);
    close(pipeEnds[0]);
    int waited = 0;
    if (child < 0 || waitpid(child, &waited, 0) != child || waited != 0 || got != sizeof growth)
        return 0;
    return growth;
}

// The bytes a FitsTable of the source holds for the column: its extents
// and its elements.
long long heldBytes() {
    int status = 0;
    int extver = 1;
    int extlevel = 1;
    int table = 0;
    fyr_bt2ft_(&bench.sourceUnit, "TABLE", &extver, &extlevel, &table, &status, 5);
    KelHeldColumns held{};
    kelHoldColumns(table, &held, &status);
    check(status, "reading the table with fyr_bt2ft");
    KelVariableColumn rows{};
    long long bytes = 0;
    if (kelHeldVariableRows(&held, 1, &rows) != 0 && rows.rows > 0) {
        const KelRowExtent &last = rows.extents[rows.rows - 1];
        bytes = static_cast<long long>(rows.rows) * static_cast<long long>(sizeof(KelRowExtent)) +
                last.offset + last.length * static_cast<long long>(sizeof(int));
    }
    kelReleaseColumns(&held);
    kelAnnul(table, &status);
    return bytes;
}

// Seconds that table_readers.py reports for each outside reader.
std::map<std::string, double> outsideReaders() {
    std::map<std::string, double> seconds;
    std::string command = "/usr/bin/python3 " FYR_TABLE_READERS_SCRIPT " " + bench.source +
                          " TABLE --variable 2>/dev/null";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return seconds;
    char name[64];
    double value = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &value) == 2)
        seconds[name] = value;
    pclose(pipe);
    return seconds;
}

void setUp(const std::string &folder) {
    bench.source = folder + "/variable.fits";
    makeSource();
    bench.peakGrowth = peakGrowthOfRead();
    int blockf = 0;
    int status = 0;
    fyr_open_(bench.source.data(), "READ", &bench.sourceUnit, &blockf, &status,
              static_cast<int>(bench.source.size()), 4);
    check(status, "fyr_open");
    int fstat = 0;
    fits_open_file(&bench.sourceFile, bench.source.c_str(), READONLY, &fstat);
    check(fstat, "fits_open_file");
    benchmark::RegisterBenchmark("read/fyr", readFyr)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("read/plain", readPlain)->Unit(benchmark::kSecond)->Iterations(1);
}

void printRatio(const char *label, double top, double bottom, double spread, double target) {
    if (top == 0 || bottom == 0) return;
    double ratio = top / bottom;
    std::printf("%-44s %8.3f s / %8.3f s = %6.3f", label, top, bottom, ratio);
    if (spread > 0) std::printf(" +- %5.3f", spread);
    std::printf("   target <= %4.2f   %s\n", target, ratio <= target ? "met" : "MISSED");
}

void report(const fyrbench::MedianReporter &reporter) {
    double fyrSeconds = reporter.median("read/fyr");
    double plainSeconds = reporter.median("read/plain");
    long long data = bench.elements * static_cast<long long>(sizeof(int));
    std::printf("\n%ld rows, %lld elements (%.1f MB). Ratios (medians of real time):\n", bench.rows,
                bench.elements, static_cast<double>(data) / 1e6);
    double spread = fyrSeconds / plainSeconds *
                    std::hypot(reporter.spread("read/fyr"), reporter.spread("read/plain"));
    printRatio("fyr_bt2ft / descriptll + read_col per row", fyrSeconds, plainSeconds, spread, 1.0);
    for (const auto &[name, seconds] : outsideReaders()) {
        std::string label = "fyr_bt2ft / " + name;
        printRatio(label.c_str(), fyrSeconds, seconds, 0, 1.0);
    }
    long long limit = data + 16LL * bench.rows;
    long long held = heldBytes();
    std::printf("bytes the FitsTable holds for V          %12lld, target <= %lld   %s\n", held,
                limit, held > 0 && held <= limit ? "met" : "MISSED");
    std::printf("peak resident growth of fyr_bt2ft        %12ld (%.3f of the target)\n",
                bench.peakGrowth,
                static_cast<double>(bench.peakGrowth) / static_cast<double>(limit));
}

void tearDown() {
    int status = 0;
    if (bench.sourceUnit != FYR__NOLUN) fyr_close_(&bench.sourceUnit, &status);
    int fstat = 0;
    if (bench.sourceFile != nullptr) fits_close_file(bench.sourceFile, &fstat);
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            bench.rows = std::atol(argv[i] + 7);
        } else {
            ++i;
            continue;
        }
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
    }
    if (bench.rows < 1) {
        std::fprintf(stderr, "bench_variable: --rows takes a positive number of rows\n");
        return 1;
    }
    return fyrbench::runMain(argc, argv, {"bench_variable", true, setUp, report, tearDown});
}
