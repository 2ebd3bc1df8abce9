// Appending one small table to a file of 100 and of 800 HDUs, the file
// kept open, against plain CFITSIO in the same run:
//   append/fyr/N     fyr_ft2bt of a table of three rows of J, E and 8A,
//                    back on the primary HDU afterwards (mkchdu false)
//   append/plain/N   plain CFITSIO appending the same table from the last
//                    HDU: fits_create_tbl, fits_write_tblbytes of its rows,
//                    fits_write_chksum
// Each measure appends 20 tables (so the file grows by 20 HDUs) and gives
// the time of one; the ratios fyr/plain come last, with the target.
//
// Usage: bench_append [Google Benchmark options]
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include "bench_main.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <cstdio>
#include <string>

namespace {

constexpr int APPENDS = 20;
constexpr long ROWS = 3;
std::string folder;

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

void appendPlain(benchmark::State &state) {
    std::string path = manyHdus(static_cast<int>(state.range(0)));
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, path.c_str(), READWRITE, &fstat);
    int count = 0;
    fits_get_num_hdus(file, &count, &fstat);
    fits_movabs_hdu(file, count, nullptr, &fstat);
    char *ttype[] = {const_cast<char *>("N"), const_cast<char *>("X"), const_cast<char *>("S")};
    char *tform[] = {const_cast<char *>("J"), const_cast<char *>("E"), const_cast<char *>("8A")};
    char *tunit[] = {const_cast<char *>(""), const_cast<char *>("m"), const_cast<char *>("")};
    // The rows as the file holds them: big-endian 1, 0.5, "one" ...
    unsigned char rows[ROWS * 16] = {};
    const unsigned char floats[ROWS][4] = {{0x3F, 0, 0, 0}, {0x3F, 0xC0, 0, 0}, {0x40, 0x20, 0, 0}};
    const char *texts[ROWS] = {"one     ", "two     ", "three   "};
    for (long row = 0; row < ROWS; ++row) {
        rows[row * 16 + 3] = static_cast<unsigned char>(row + 1);
        std::copy(floats[row], floats[row] + 4, rows + row * 16 + 4);
        std::copy(texts[row], texts[row] + 8, rows + row * 16 + 8);
    }
    int appended = 0;
    for (auto _ : state) {
        std::string name = "NEW" + std::to_string(appended++);
        fits_create_tbl(file, BINARY_TBL, ROWS, 3, ttype, tform, tunit, name.c_str(), &fstat);
        fits_write_tblbytes(file, 1, 1, sizeof rows, rows, &fstat);
        fits_write_chksum(file, &fstat);
    }
    fits_close_file(file, &fstat);
    check(fstat, "plain CFITSIO");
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
        if (hdus == 800) std::printf("   target <= 2.00   %s", ratio <= 2 ? "met" : "MISSED");
        std::printf("\n");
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
