// Binary tables against plain CFITSIO, in one run, on one file of --rows
// rows (10,000,000 by default: about 0.5 GB) with columns J, I, B, E, D,
// 20A and 3E:
//   read/fyr            fyr_bt2ft of the table into a FitsTable
//   read/tblbytes       plain CFITSIO: fits_read_tblbytes of row blocks of
//                       about 1 MiB, each swapped and transposed by hand
//                       into native arrays, one per column
//   read/pread          the same bytes read with pread into fresh memory:
//                       what reading the data costs at all
//   read/columns        plain CFITSIO: each column with one call into a
//                       native buffer of its own (the string column as its
//                       characters, as fyr_bt2ft reads it)
//   read/rows           plain CFITSIO: all columns together, block by block
//                       of fits_get_rowsize rows, into the same buffers
//   write/fyr           fyr_ft2bt of that table into a new file, closed
//   write/columns       plain CFITSIO: the same header, each column with one
//                       call from native buffers, the checksum, closed
//   write/rows          the same, block by block of fits_get_rowsize rows
//   write/blocks        plain CFITSIO as it writes a table fastest: rows
//                       built by hand into blocks of about 1 MiB (byte swap
//                       and transposition from the column buffers), each
//                       written with fits_write_tblbytes, then
//                       fits_write_chksum
// then the ratios fyr/plain with their spread (the relative standard
// deviations of both sides combined) and their targets, the peak resident
// memory of a process that runs fyr_bt2ft alone against its target (the
// table's bytes plus 64 MB), and, when /usr/bin/python3 has them,
// astropy and the fitsio package reading the same file (table_readers.py).
// Every side reads the same open file (warm in the page cache) and writes a
// fresh file in the same folder.
//
// With --types=new the table's columns are instead K, 4L, 16X, C and M
// (table_columns.h), the source written as row blocks, and fyr's target
// against the plain row blocks is 1.1 rather than 1.0.
//
// Usage: bench_tables [--rows=N] [--types=new] [Google Benchmark options]
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include "bench_main.h"
#include "row_blocks.h"
#include "table_columns.h"
#include "table_read.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fyrbench::blockRows;
using fyrbench::check;
using fyrbench::ColumnKind;
using fyrbench::COLUMNS;
using fyrbench::NEW_TYPE_COLUMNS;

struct Bench {
    long rows = 10'000'000;
    std::string folder;
    std::string source;
    std::string target;
    fitsfile *sourceFile = nullptr; // for the plain reads
    int sourceUnit = FYR__NOLUN;    // the same file, for fyr_bt2ft
    int table = 0;                  // the source table, for the writes
    long peak = 0;                  // of a process that runs fyr_bt2ft alone
    // The table's columns: COLUMNS, or NEW_TYPE_COLUMNS with --types=new.
    std::span<const ColumnKind> kinds = COLUMNS;
};
Bench bench;

// The bytes of the table's columns.
long tableBytes() {
    long bytes = 0;
    for (const ColumnKind &kind : bench.kinds)
        bytes += bench.rows * kind.elements * kind.bytes;
    return bytes;
}

// One native buffer per column, for all rows.
struct Buffers {
    std::vector<std::unique_ptr<unsigned char[]>> columns;
    explicit Buffers(long rows) {
        for (const ColumnKind &kind : bench.kinds)
            columns.push_back(std::make_unique_for_overwrite<unsigned char[]>(
                static_cast<std::size_t>(rows * kind.elements * kind.bytes)));
    }
};

void createTable(fitsfile *file, long rows, int *fstat) {
    std::vector<char *> ttype;
    std::vector<char *> tform;
    for (const ColumnKind &kind : bench.kinds) {
        ttype.push_back(const_cast<char *>(kind.name));
        tform.push_back(const_cast<char *>(kind.tform));
    }
    fits_create_tbl(file, BINARY_TBL, rows, static_cast<int>(bench.kinds.size()), ttype.data(),
                    tform.data(), nullptr, "TABLE", fstat);
}

void writeColumns(fitsfile *file, const Buffers &buffers, long first, long count, int *fstat) {
    for (std::size_t i = 0; i < bench.kinds.size(); ++i) {
        const ColumnKind &kind = bench.kinds[i];
        unsigned char *at = buffers.columns[i].get() + first * kind.elements * kind.bytes;
        fits_write_col(file, kind.datatype, static_cast<int>(i + 1), first + 1, 1,
                       count * kind.elements, at, fstat);
    }
}

void readColumns(fitsfile *file, Buffers &buffers, long first, long count, int *fstat) {
    for (std::size_t i = 0; i < bench.kinds.size(); ++i) {
        const ColumnKind &kind = bench.kinds[i];
        unsigned char *at = buffers.columns[i].get() + first * kind.elements * kind.bytes;
        fits_read_col(file, kind.datatype, static_cast<int>(i + 1), first + 1, 1,
                      count * kind.elements, nullptr, at, nullptr, fstat);
    }
}

long rowBlock(fitsfile *file) {
    long block = 0;
    int fstat = 0;
    fits_get_rowsize(file, &block, &fstat);
    check(fstat, "fits_get_rowsize");
    return std::max(block, 1L);
}

// Writes the whole table of `buffers` into a new file at `path`, by whole
// columns or by row blocks, with its checksum.
void writePlain(const std::string &path, const Buffers &buffers, bool byRows) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    createTable(file, bench.rows, &fstat);
    if (byRows) {
        long block = rowBlock(file);
        for (long first = 0; first < bench.rows && fstat == 0; first += block)
            writeColumns(file, buffers, first, std::min(block, bench.rows - first), &fstat);
    } else {
        writeColumns(file, buffers, 0, bench.rows, &fstat);
    }
    fits_write_chksum(file, &fstat);
    fits_close_file(file, &fstat);
    check(fstat, "writing a table with CFITSIO");
}

void writeBlocks(const std::string &path, const Buffers &buffers);

// The new types' values: logicals 'T' and 'F', every other number the
// element's number (7919 times it, for the integers) in its type.
Buffers newTypeValues() {
    Buffers buffers(bench.rows);
    for (std::size_t i = 0; i < bench.kinds.size(); ++i) {
        const ColumnKind &kind = bench.kinds[i];
        unsigned char *column = buffers.columns[i].get();
        for (long k = 0; k < bench.rows * kind.elements; ++k) {
            auto at = static_cast<std::size_t>(k);
            if (kind.datatype == TLOGICAL)
                column[at] = k % 3 == 0 ? 'F' : 'T';
            else if (kind.datatype == TBYTE)
                column[at] = static_cast<unsigned char>(k * 7919);
            else if (kind.datatype == TLONGLONG)
                reinterpret_cast<long long *>(column)[at] = k * 7919;
            else if (kind.datatype == TFLOAT)
                reinterpret_cast<float *>(column)[at] = static_cast<float>(k) * 0.5f;
            else
                reinterpret_cast<double *>(column)[at] = static_cast<double>(k) / 3;
        }
    }
    return buffers;
}

bool newTypes() {
    return bench.kinds.data() == NEW_TYPE_COLUMNS.data();
}

// `f.operator()<Kinds>()` called with the array of table_columns.h that
// the table's columns are, for which row_blocks.h then makes its code.
template <class F> void withColumns(F &&f) {
    if (newTypes())
        f.template operator()<NEW_TYPE_COLUMNS>();
    else
        f.template operator()<COLUMNS>();
}

// The values of the source table's columns, as native buffers.
Buffers sourceValues() {
    if (newTypes()) return newTypeValues();
    Buffers buffers(bench.rows);
    for (long row = 0; row < bench.rows; ++row) {
        reinterpret_cast<int *>(buffers.columns[0].get())[row] = static_cast<int>(row * 7919);
        reinterpret_cast<short *>(buffers.columns[1].get())[row] = static_cast<short>(row);
        buffers.columns[2][static_cast<std::size_t>(row)] = static_cast<unsigned char>(row);
        reinterpret_cast<float *>(buffers.columns[3].get())[row] = static_cast<float>(row) * 0.5f;
        reinterpret_cast<double *>(buffers.columns[4].get())[row] = static_cast<double>(row) / 3;
        char text[32];
        std::snprintf(text, sizeof text, "row %-16ld", row % 1'000'000'000'000);
        std::memcpy(buffers.columns[5].get() + row * 20, text, 20);
        for (int k = 0; k < 3; ++k)
            reinterpret_cast<float *>(buffers.columns[6].get())[row * 3 + k] =
                static_cast<float>(row + k);
    }
    return buffers;
}

void makeSource() {
    Buffers buffers = sourceValues();
    if (newTypes())
        writeBlocks(bench.source, buffers);
    else
        writePlain(bench.source, buffers, true);
}

void readFyr(benchmark::State &state) {
    fyrbench::readTableEachRun(state, bench.sourceUnit);
}

void readPlain(benchmark::State &state, bool byRows) {
    int fstat = 0;
    fits_movnam_hdu(bench.sourceFile, BINARY_TBL, const_cast<char *>("TABLE"), 1, &fstat);
    for (auto _ : state) {
        Buffers buffers(bench.rows);
        if (byRows) {
            long block = rowBlock(bench.sourceFile);
            for (long first = 0; first < bench.rows && fstat == 0; first += block)
                readColumns(bench.sourceFile, buffers, first, std::min(block, bench.rows - first),
                            &fstat);
        } else {
            readColumns(bench.sourceFile, buffers, 0, bench.rows, &fstat);
        }
        benchmark::DoNotOptimize(buffers.columns.data());
        state.PauseTiming();
        buffers.columns.clear();
        state.ResumeTiming();
    }
    check(fstat, "reading the table with CFITSIO");
}

// The native arrays of `buffers`, one per column of `Kinds`, as
// row_blocks.h takes them.
template <const auto &Kinds>
std::array<unsigned char *, Kinds.size()> columnsOf(const Buffers &buffers) {
    std::array<unsigned char *, Kinds.size()> columns{};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = buffers.columns[i].get();
    return columns;
}

// Writes the table of `buffers` into a new file at `path` as row blocks
// built by hand, with its checksum.
void writeBlocks(const std::string &path, const Buffers &buffers) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    createTable(file, bench.rows, &fstat);
    withColumns([&]<const auto & Kinds>() {
        long length = fyrbench::rowLength<Kinds>();
        long perBlock = blockRows<Kinds>();
        std::vector<unsigned char> block(static_cast<std::size_t>(perBlock * length));
        auto columns = columnsOf<Kinds>(buffers);
        for (long first = 0; first < bench.rows && fstat == 0; first += perBlock) {
            long count = std::min(perBlock, bench.rows - first);
            fyrbench::columnsToRows<Kinds>(columns.data(), first, count, block.data());
            fits_write_tblbytes(file, first + 1, 1, count * length, block.data(), &fstat);
        }
    });
    fits_write_chksum(file, &fstat);
    fits_close_file(file, &fstat);
    check(fstat, "writing row blocks with CFITSIO");
}

template <const auto &Kinds> void readTblbytesOf(benchmark::State &state) {
    int fstat = 0;
    fits_movnam_hdu(bench.sourceFile, BINARY_TBL, const_cast<char *>("TABLE"), 1, &fstat);
    long length = fyrbench::rowLength<Kinds>();
    long perBlock = blockRows<Kinds>();
    std::vector<unsigned char> block(static_cast<std::size_t>(perBlock * length));
    for (auto _ : state) {
        Buffers buffers(bench.rows);
        auto columns = columnsOf<Kinds>(buffers);
        for (long first = 0; first < bench.rows && fstat == 0; first += perBlock) {
            long count = std::min(perBlock, bench.rows - first);
            fits_read_tblbytes(bench.sourceFile, first + 1, 1, count * length, block.data(),
                               &fstat);
            fyrbench::rowsToColumns<Kinds>(block.data(), first, count, columns.data());
        }
        benchmark::DoNotOptimize(buffers.columns.data());
        state.PauseTiming();
        buffers.columns.clear();
        state.ResumeTiming();
    }
    check(fstat, "reading the table's rows with CFITSIO");
}

void readTblbytes(benchmark::State &state) {
    withColumns([&]<const auto & Kinds>() { readTblbytesOf<Kinds>(state); });
}

// The data unit's bytes, read with pread into memory fresh for each run.
void readPread(benchmark::State &state) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, (bench.source + "[TABLE]").c_str(), READONLY, &fstat);
    LONGLONG header = 0, data = 0, end = 0;
    fits_get_hduaddrll(file, &header, &data, &end, &fstat);
    fits_close_file(file, &fstat);
    check(fstat, "finding the table's data");
    std::size_t bytes = static_cast<std::size_t>(tableBytes());
    int descriptor = open(bench.source.c_str(), O_RDONLY);
    if (descriptor < 0) throw std::runtime_error("cannot open " + bench.source);
    for (auto _ : state) {
        auto memory = std::make_unique_for_overwrite<unsigned char[]>(bytes);
        for (std::size_t done = 0; done < bytes;) {
            ssize_t got = pread(descriptor, memory.get() + done, bytes - done,
                                static_cast<off_t>(data + static_cast<LONGLONG>(done)));
            if (got <= 0) throw std::runtime_error("cannot read " + bench.source);
            done += static_cast<std::size_t>(got);
        }
        benchmark::DoNotOptimize(memory.get());
        state.PauseTiming();
        memory.reset();
        state.ResumeTiming();
    }
    close(descriptor);
}

void writeFyr(benchmark::State &state) {
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(bench.target);
        int unit = FYR__NOLUN;
        int blockf = 1;
        int ovrwrt = 1;
        fyr_new_(bench.target.data(), &blockf, &ovrwrt, &unit, &status,
                 static_cast<int>(bench.target.size()));
        state.ResumeTiming();
        int kelver = 1;
        int mkchdu = 0;
        fyr_ft2bt_(&bench.table, &unit, "TABLE", &kelver, &mkchdu, &status, 5);
        fyr_close_(&unit, &status);
    }
    check(status, "fyr_ft2bt");
}

// How a plain program writes the table.
enum class PlainWrite { Columns, Rows, Blocks };

void writePlainBench(benchmark::State &state, PlainWrite how) {
    // The values made for the source, not read back from it: CFITSIO's
    // column reader gives a logical as 1 or 0, not as the byte of the file.
    Buffers buffers = sourceValues();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(bench.target);
        state.ResumeTiming();
        if (how == PlainWrite::Blocks)
            writeBlocks(bench.target, buffers);
        else
            writePlain(bench.target, buffers, how == PlainWrite::Rows);
    }
}

// The ratio of medians of benchmarks `top` and `bottom` of `reporter`, with
// its spread: the relative standard deviations of both combined.
void printRatio(const fyrbench::MedianReporter &reporter, const char *label, const char *top,
                const char *bottom, double target) {
    double a = reporter.median(top);
    double b = reporter.median(bottom);
    if (a == 0 || b == 0) return;
    double ratio = a / b;
    double spread = ratio * std::hypot(reporter.spread(top), reporter.spread(bottom));
    std::printf("%-38s %8.3f s / %8.3f s = %6.3f +- %5.3f", label, a, b, ratio, spread);
    if (target > 0)
        std::printf("   target <= %4.2f   %s", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
}

// The same against an outside reader's best time, which has no spread.
// The median absolute deviation of a benchmark's repetitions, a spread
// that one run slowed by the shared machine does not swamp.
double medianAbsoluteDeviation(const std::vector<double> &values) {
    auto medianOf = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::size_t middle = v.size() / 2;
        return v.size() % 2 == 1 ? v[middle] : (v[middle - 1] + v[middle]) / 2;
    };
    double middle = medianOf(values);
    std::vector<double> deviations;
    for (double value : values)
        deviations.push_back(std::fabs(value - middle));
    return medianOf(deviations);
}

void printRatio(const char *label, double top, double bottom, double target) {
    if (top == 0 || bottom == 0) return;
    double ratio = top / bottom;
    std::printf("%-38s %8.3f s / %8.3f s = %6.3f", label, top, bottom, ratio);
    if (target > 0)
        std::printf("   target <= %4.2f   %s", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
}

// Peak resident memory, in bytes, of a child process that opens the file
// itself (a shared file offset would mislead CFITSIO in this one) and runs
// fyr_bt2ft once; made before anything else has grown this process.
long peakOfRead() {
    pid_t child = fork();
    if (child == 0) {
        int status = 0;
        int unit = FYR__NOLUN;
        int blockf = 0;
        fyr_open_(bench.source.data(), "READ", &unit, &blockf, &status,
                  static_cast<int>(bench.source.size()), 4);
        int extver = 1;
        int extlevel = 1;
        int table = 0;
        fyr_bt2ft_(&unit, "TABLE", &extver, &extlevel, &table, &status, 5);
        _exit(status == 0 ? 0 : 1);
    }
    int waited = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &waited, 0, &usage) != child || waited != 0) return 0;
    return usage.ru_maxrss * 1024L;
}

// Seconds that table_readers.py reports for each outside reader.
std::map<std::string, double> outsideReaders() {
    std::map<std::string, double> seconds;
    std::string command =
        "/usr/bin/python3 " FYR_TABLE_READERS_SCRIPT " " + bench.source + " TABLE 2>/dev/null";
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
    bench.folder = folder;
    bench.source = bench.folder + "/source.fits";
    bench.target = bench.folder + "/target.fits";
    makeSource();
    bench.peak = peakOfRead();
    int blockf = 0;
    int status = 0;
    fyr_open_(bench.source.data(), "READ", &bench.sourceUnit, &blockf, &status,
              static_cast<int>(bench.source.size()), 4);
    check(status, "fyr_open");
    int fstat = 0;
    fits_open_file(&bench.sourceFile, bench.source.c_str(), READONLY, &fstat);
    check(fstat, "fits_open_file");
    int extver = 1;
    int extlevel = 1;
    fyr_bt2ft_(&bench.sourceUnit, "TABLE", &extver, &extlevel, &bench.table, &status, 5);
    check(status, "fyr_bt2ft");

    auto s = benchmark::kSecond;
    auto read = [s](const char *name, auto function, auto... arguments) {
        benchmark::RegisterBenchmark(name, function, arguments...)
            ->Unit(s)
            ->Iterations(1)
            ->ComputeStatistics("mad", medianAbsoluteDeviation);
    };
    read("read/fyr", readFyr);
    read("read/tblbytes", readTblbytes);
    read("read/pread", readPread);
    read("read/columns", readPlain, false);
    read("read/rows", readPlain, true);
    benchmark::RegisterBenchmark("write/fyr", writeFyr)->Unit(s)->Iterations(1);
    benchmark::RegisterBenchmark("write/columns", writePlainBench, PlainWrite::Columns)
        ->Unit(s)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/rows", writePlainBench, PlainWrite::Rows)
        ->Unit(s)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/blocks", writePlainBench, PlainWrite::Blocks)
        ->Unit(s)
        ->Iterations(1);
}

void report(const fyrbench::MedianReporter &reporter) {
    std::printf("\n%ld rows, %.1f MB of column data. Ratios (medians of real time):\n", bench.rows,
                static_cast<double>(tableBytes()) / 1e6);
    double readFyrSeconds = reporter.median("read/fyr");
    // The six first types at most match the plain row blocks; the others
    // are held to 1.1 of them.
    double rowBlockTarget = newTypes() ? 1.1 : 1.0;
    printRatio(reporter, "fyr_bt2ft / fits_read_tblbytes by hand", "read/fyr", "read/tblbytes",
               rowBlockTarget);
    printRatio(reporter, "fyr_bt2ft / pread of the data", "read/fyr", "read/pread", 0);
    printRatio(reporter, "fits_read_tblbytes by hand / pread", "read/tblbytes", "read/pread", 0);
    printRatio(reporter, "fyr_bt2ft / plain column reads", "read/fyr", "read/columns", 0);
    printRatio(reporter, "fyr_bt2ft / fits_read_col row blocks", "read/fyr", "read/rows", 0);
    printRatio(reporter, "fyr_ft2bt / fits_write_tblbytes by hand", "write/fyr", "write/blocks",
               rowBlockTarget);
    printRatio(reporter, "fyr_ft2bt / plain column writes", "write/fyr", "write/columns", 0);
    printRatio(reporter, "fyr_ft2bt / plain row-block writes", "write/fyr", "write/rows", 0);
    printRatio(reporter, "plain column / row-block writes", "write/columns", "write/rows", 0);
    long limit = tableBytes() + 64L * 1024 * 1024;
    std::printf("peak resident memory of fyr_bt2ft   %9.1f MB, target <= %.1f MB   %s\n",
                static_cast<double>(bench.peak) / 1e6, static_cast<double>(limit) / 1e6,
                bench.peak > 0 && bench.peak <= limit ? "met" : "MISSED");
    for (const auto &[name, seconds] : outsideReaders()) {
        std::string label = "fyr_bt2ft / " + name;
        printRatio(label.c_str(), readFyrSeconds, seconds, 1.0);
    }
}

void tearDown() {
    int status = 0;
    kelAnnul(bench.table, &status);
    if (bench.sourceUnit != FYR__NOLUN) fyr_close_(&bench.sourceUnit, &status);
    int fstat = 0;
    if (bench.sourceFile != nullptr) fits_close_file(bench.sourceFile, &fstat);
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            bench.rows = std::atol(argv[i] + 7);
        } else if (std::strcmp(argv[i], "--types=new") == 0) {
            bench.kinds = NEW_TYPE_COLUMNS;
        } else {
            ++i;
            continue;
        }
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
    }
    if (bench.rows < 1) {
        std::fprintf(stderr, "bench_tables: --rows takes a positive number of rows\n");
        return 1;
    }
    return fyrbench::runMain(argc, argv, {"bench_tables", true, setUp, report, tearDown});
}
