// Appending one small table to a file of 100 and of 800 HDUs, the file
// kept open, against plain CFITSIO in the same run:
//   append/fyr/N     fyr_ft2bt of a table of three rows of J, E and 8A,
//                    back on the primary HDU afterwards (mkchdu false)
//   append/plain/N   plain CFITSIO appending the same table from the last
//                    HDU: fits_create_tbl, fits_write_tblbytes of its rows,
//                    fits_write_chksum
// Each measure appends 20 tables (so the file grows by 20 HDUs) and gives
// the time of one. Then a file of 3,200 such tables is built from an empty
// primary HDU, the file kept open:
//   build/fyr/M      fyr_ft2bt 3,200 times, with mkchdu M: 1 stays on each
//                    new table, as plain CFITSIO does; 0 goes back to the
//                    primary HDU after each
//   build/plain      plain CFITSIO's append above, without any check of the
//                    name
// each timed in all and append by append, so that the mean of the 100
// appends that end at 100 HDUs and of those that end at 3,200 show how an
// append's cost grows with the file. The ratios fyr/plain come last, with
// the targets.
//
// Usage: bench_append [Google Benchmark options]
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include "bench_main.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int APPENDS = 20;
constexpr long ROWS = 3;
constexpr int BUILT = 3200;
constexpr int PHASE = 100;
std::string folder;

// The times of each run of a build: in all, and of the first and the last
// PHASE appends, by measure name ("build/fyr/all" ...).
std::map<std::string, std::vector<double>> phases;

// Times the appends of one build, append by append.
class BuildClock {
  public:
    void start() { began_ = std::chrono::steady_clock::now(); }
    void stop() {
        times_.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count());
    }
    // Keeps the times under `name` and gives the whole as the manual time.
    void finish(benchmark::State &state, const std::string &name) {
        double all = 0;
        double first = 0;
        double last = 0;
        for (std::size_t i = 0; i < times_.size(); ++i) {
            all += times_[i];
            if (i < PHASE) first += times_[i];
            if (i + PHASE >= times_.size()) last += times_[i];
        }
        phases[name + "/all"].push_back(all);
        phases[name + "/first"].push_back(first / PHASE);
        phases[name + "/last"].push_back(last / PHASE);
        state.SetIterationTime(all);
        times_.clear();
    }

  private:
    std::chrono::steady_clock::time_point began_;
    std::vector<double> times_;
};

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using fyrbench::check;

// A file of an empty primary HDU and `count` - 1 small tables.
std::string manyHdus(int count) {
    std::string path = folder + "/many" + std::to_string(count) + ".fits";
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    char *ttype[] = {const_cast<char *>("N")};
    char *tform[] = {const_cast<char *>("J")};
    for (int i = 1; i < count; ++i) {
        std::string name = "T" + std::to_string(i);
        fits_create_tbl(file, BINARY_TBL, 1, 1, ttype, tform, nullptr, name.c_str(), &fstat);
        fits_write_col_int(file, 1, 1, 1, 1, &i, &fstat);
    }
    fits_close_file(file, &fstat);
    check(fstat, "making the file of many HDUs");
    return path;
}

// The table appended: three rows of J, E and 8A.
int smallTable() {
    int status = 0;
    int table = kelFitsTable(0, " ", &status);
    kelAddColumn(table, "N", KEL__INTTYPE, 0, nullptr, 0, " ", &status);
    kelAddColumn(table, "X", KEL__FLOATTYPE, 0, nullptr, 0, "m", &status);
    kelAddColumn(table, "S", KEL__STRINGTYPE, 0, nullptr, 8, " ", &status);
    const int ints[ROWS] = {1, 2, 3};
    const float floats[ROWS] = {0.5f, 1.5f, 2.5f};
    const char text[] = "one     two     three   ";
    kelPutColumnData(table, "N", 0, sizeof ints, ints, &status);
    kelPutColumnData(table, "X", 0, sizeof floats, floats, &status);
    kelPutColumnData(table, "S", 8, 24, text, &status);
    check(status, "making the table");
    return table;
}

void appendFyr(benchmark::State &state) {
    std::string path = manyHdus(static_cast<int>(state.range(0)));
    int status = 0;
    int unit = FYR__NOLUN;
    int blockf = 0;
    fyr_open_(path.data(), "UPDATE", &unit, &blockf, &status, static_cast<int>(path.size()), 6);
    int table = smallTable();
    int kelver = 1;
    int mkchdu = 0;
    int appended = 0;
    for (auto _ : state) {
        std::string name = "NEW" + std::to_string(appended++);
        fyr_ft2bt_(&table, &unit, name.data(), &kelver, &mkchdu, &status,
                   static_cast<int>(name.size()));
    }
    fyr_close_(&unit, &status);
    kelAnnul(table, &status);
    check(status, "fyr_ft2bt");
}

// Plain CFITSIO's append of the table from the last HDU: its header, its
// rows as the file holds them (big-endian 1, 0.5, "one" ...) in one call,
// its checksums.
class PlainAppend {
  public:
    PlainAppend() {
        const unsigned char floats[ROWS][4] = {
            {0x3F, 0, 0, 0}, {0x3F, 0xC0, 0, 0}, {0x40, 0x20, 0, 0}};
        const char *texts[ROWS] = {"one     ", "two     ", "three   "};
        for (long row = 0; row < ROWS; ++row) {
            rows_[row * 16 + 3] = static_cast<unsigned char>(row + 1);
            std::copy(floats[row], floats[row] + 4, rows_ + row * 16 + 4);
            std::copy(texts[row], texts[row] + 8, rows_ + row * 16 + 8);
        }
    }
    void append(fitsfile *file, const std::string &name, int *fstat) {
        char *ttype[] = {const_cast<char *>("N"), const_cast<char *>("X"), const_cast<char *>("S")};
        char *tform[] = {const_cast<char *>("J"), const_cast<char *>("E"),
                         const_cast<char *>("8A")};
        char *tunit[] = {const_cast<char *>(""), const_cast<char *>("m"), const_cast<char *>("")};
        fits_create_tbl(file, BINARY_TBL, ROWS, 3, ttype, tform, tunit, name.c_str(), fstat);
        fits_write_tblbytes(file, 1, 1, sizeof rows_, rows_, fstat);
        fits_write_chksum(file, fstat);
    }

  private:
    unsigned char rows_[ROWS * 16] = {};
};

void appendPlain(benchmark::State &state) {
    std::string path = manyHdus(static_cast<int>(state.range(0)));
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, path.c_str(), READWRITE, &fstat);
    int count = 0;
    fits_get_num_hdus(file, &count, &fstat);
    fits_movabs_hdu(file, count, nullptr, &fstat);
    PlainAppend plain;
    int appended = 0;
    for (auto _ : state) {
        std::string name = "NEW" + std::to_string(appended++);
        plain.append(file, name, &fstat);
    }
    fits_close_file(file, &fstat);
    check(fstat, "plain CFITSIO");
}

void buildFyr(benchmark::State &state) {
    int table = smallTable();
    int kelver = 1;
    int mkchdu = static_cast<int>(state.range(0));
    BuildClock clock;
    for (auto _ : state) {
        int status = 0;
        int unit = FYR__NOLUN;
        int blockf = 0;
        std::string path = manyHdus(1);
        fyr_open_(path.data(), "UPDATE", &unit, &blockf, &status, static_cast<int>(path.size()), 6);
        for (int i = 0; i < BUILT; ++i) {
            std::string name = "NEW" + std::to_string(i);
            clock.start();
            fyr_ft2bt_(&table, &unit, name.data(), &kelver, &mkchdu, &status,
                       static_cast<int>(name.size()));
            clock.stop();
        }
        fyr_close_(&unit, &status);
        check(status, "fyr_ft2bt");
        clock.finish(state, "build/fyr/" + std::to_string(mkchdu));
    }
    int status = 0;
    kelAnnul(table, &status);
}

void buildPlain(benchmark::State &state) {
    PlainAppend plain;
    BuildClock clock;
    for (auto _ : state) {
        std::string path = manyHdus(1);
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_open_file(&file, path.c_str(), READWRITE, &fstat);
        for (int i = 0; i < BUILT; ++i) {
            std::string name = "NEW" + std::to_string(i);
            clock.start();
            plain.append(file, name, &fstat);
            clock.stop();
        }
        fits_close_file(file, &fstat);
        check(fstat, "plain CFITSIO");
        clock.finish(state, "build/plain");
    }
}

void setUp(const std::string &benchFolder) {
    folder = benchFolder;
    for (int hdus : {100, 800}) {
        benchmark::RegisterBenchmark("append/fyr", appendFyr)
            ->Arg(hdus)
            ->Iterations(APPENDS)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("append/plain", appendPlain)
            ->Arg(hdus)
            ->Iterations(APPENDS)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("build/fyr", buildFyr)
        ->Arg(1)
        ->Arg(0)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("build/plain", buildPlain)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void report(const fyrbench::MedianReporter &reporter) {
    std::printf("\nAppending one table, medians of real time per append:\n");
    for (int hdus : {100, 800}) {
        std::string n = std::to_string(hdus);
        double fyr = reporter.median("append/fyr/" + n + "/iterations:20");
        double plain = reporter.median("append/plain/" + n + "/iterations:20");
        if (fyr == 0 || plain == 0) continue;
        double ratio = fyr / plain;
        std::printf("fyr_ft2bt / plain CFITSIO at %3d HDUs  %8.1f us / %6.1f us = %6.2f", hdus,
                    fyr * 1e6, plain * 1e6, ratio);
        std::printf("\n");
    }
    for (int mkchdu : {1, 0}) {
        std::string fyrName = "build/fyr/" + std::to_string(mkchdu);
        double fyrAll = medianOf(phases[fyrName + "/all"]);
        double plainAll = medianOf(phases["build/plain/all"]);
        if (fyrAll == 0 || plainAll == 0) continue;
        double fyrFirst = medianOf(phases[fyrName + "/first"]);
        double fyrLast = medianOf(phases[fyrName + "/last"]);
        double plainFirst = medianOf(phases["build/plain/first"]);
        double plainLast = medianOf(phases["build/plain/last"]);
        auto verdict = [](double ratio, double target) {
            return ratio <= target ? "met" : "MISSED";
        };
        std::printf("\nBuilding a file of %d tables, mkchdu %d, medians of %zu runs:\n", BUILT,
                    mkchdu, phases[fyrName + "/all"].size());
        std::printf("in all                 %8.1f ms / %8.1f ms = %5.2f   target <= 2.00   %s\n",
                    fyrAll * 1e3, plainAll * 1e3, fyrAll / plainAll, verdict(fyrAll / plainAll, 2));
        std::printf("an append at %4d HDUs %8.1f us / %8.1f us = %5.2f   target <= 2.00   %s\n",
                    BUILT, fyrLast * 1e6, plainLast * 1e6, fyrLast / plainLast,
                    verdict(fyrLast / plainLast, 2));
        std::printf("an append at %4d HDUs %8.1f us / %8.1f us = %5.2f\n", PHASE, fyrFirst * 1e6,
                    plainFirst * 1e6, fyrFirst / plainFirst);
        std::printf("at %d / at %d HDUs   fyr %5.2f, plain %5.2f   target fyr <= 1.50   %s\n",
                    BUILT, PHASE, fyrLast / fyrFirst, plainLast / plainFirst,
                    verdict(fyrLast / fyrFirst, 1.5));
    }
}

} // namespace

int main(int argc, char **argv) {
    fyrbench::Program program;
    program.name = "bench_append";
    program.setUp = setUp;
    program.report = report;
    return fyrbench::runMain(argc, argv, program);
}
