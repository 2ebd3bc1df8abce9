// fyr_clean against plain CFITSIO reads, at 1,000, 10,000, 100,000 and
// 1,000,000 cards:
//   clean/N   fyr_clean of a FitsChan holding a header of N cards
//   plain/N   fits_get_hdrspace and fits_read_record of the same N cards
//             from a file into an array of cards
// and then, for each N, the nanoseconds per card of both and their ratio
// (clean in plain reads per card) with its target. The header is an image
// header as archives hold one: its structure, a TAN-SIP description with
// an alternate, observation metadata, and ordinary cards of every kind up
// to N. Each clean gets a freshly filled FitsChan, made outside the timed
// part; below 100,000 cards one timed iteration cleans several FitsChans
// (clean/N's time is theirs together, its items the cards of all).
//
// Usage: bench_clean [Google Benchmark options], e.g.
//   --benchmark_repetitions=5 (the ratios then use the medians).
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::array<long, 4> SIZES = {1'000, 10'000, 100'000, 1'000'000};
constexpr double TARGET = 1.5;

using fyrbench::check;

std::string card(const std::string &text) {
    std::string padded = text.substr(0, 80);
    padded.resize(80, ' ');
    return padded;
}

// The header of `count` cards.
std::vector<std::string> headerCards(long count) {
    std::vector<std::string> cards;
    for (const char *text : {
             "SIMPLE  =                    T / conforms to FITS",
             "BITPIX  =                  -32 / bits per pixel",
             "NAXIS   =                    2 / number of axes",
             "NAXIS1  =                 2048",
             "NAXIS2  =                 2048",
             "EXTEND  =                    T",
             "OBJECT  = 'M31     '",
             "DATE-OBS= '2020-01-01T00:00:00'",
             "MJD-OBS =              58849.0",
             "TIMESYS = 'UTC     '",
             "OBSGEO-X=           -1601185.4",
             "OBSGEO-Y=           -5041977.5",
             "OBSGEO-Z=            3554875.9",
             "WCSAXES =                    2",
             "CTYPE1  = 'RA---TAN-SIP'",
             "CTYPE2  = 'DEC--TAN-SIP'",
             "CRPIX1  =               1024.5",
             "CRPIX2  =               1024.5",
             "CRVAL1  =            10.684708",
             "CRVAL2  =            41.268750",
             "CD1_1   =       -2.7777778E-04",
             "CD1_2   =                  0.0",
             "CD2_1   =                  0.0",
             "CD2_2   =        2.7777778E-04",
             "CUNIT1  = 'deg     '",
             "CUNIT2  = 'deg     '",
             "RADESYS = 'ICRS    '",
             "EQUINOX =               2000.0",
             "A_ORDER =                    2",
             "A_0_2   =        1.2345678E-06",
             "A_1_1   =       -2.3456789E-06",
             "A_2_0   =        3.4567890E-06",
             "B_ORDER =                    2",
             "B_0_2   =        4.5678901E-06",
             "B_1_1   =       -5.6789012E-06",
             "B_2_0   =        6.7890123E-06",
             "AP_ORDER=                    2",
             "AP_0_1  =       -1.2345678E-08",
             "AP_1_0  =        2.3456789E-08",
             "BP_ORDER=                    2",
             "BP_0_1  =        4.5678901E-08",
             "BP_1_0  =       -5.6789012E-08",
             "WCSNAMEA= 'DETECTOR'",
             "CTYPE1A = 'LINEAR  '",
             "CTYPE2A = 'LINEAR  '",
             "CRPIX1A =                  1.0",
             "CRPIX2A =                  1.0",
             "CRVAL1A =                  0.0",
             "CRVAL2A =                  0.0",
             "CDELT1A =                0.015",
             "CDELT2A =                0.015",
         })
        cards.push_back(card(text));
    char text[FLEN_CARD];
    for (long i = 0; static_cast<long>(cards.size()) < count; ++i) {
        switch (i % 5) {
        case 0:
            std::snprintf(text, sizeof text, "KEY%05ld = %20ld / an integer", i % 100000, i);
            break;
        case 1:
            std::snprintf(text, sizeof text, "KEY%05ld = 'value number %ld' / a string", i % 100000,
                          i);
            break;
        case 2:
            std::snprintf(text, sizeof text, "KEY%05ld = %20.8E / a real", i % 100000, i * 0.125);
            break;
        case 3:
            std::snprintf(text, sizeof text, "HISTORY step %ld of the reduction", i);
            break;
        default:
            std::snprintf(text, sizeof text, "COMMENT   note %ld on the data", i);
            break;
        }
        cards.push_back(card(text));
    }
    return cards;
}

struct Header {
    std::vector<std::string> cards;
    std::string path;
    fitsfile *file = nullptr;
};

std::map<long, Header> headers;

void makeHeader(const std::string &folder, long count) {
    Header &header = headers[count];
    header.cards = headerCards(count);
    header.path = folder + "/header" + std::to_string(count) + ".fits";
    int fstat = 0;
    fitsfile *file = nullptr;
    fits_create_file(&file, ("!" + header.path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    // The structure is CFITSIO's own; the rest are written as they stand.
    for (std::size_t i = 6; i < header.cards.size(); ++i)
        fits_write_record(file, header.cards[i].c_str(), &fstat);
    fits_close_file(file, &fstat);
    fits_open_file(&header.file, header.path.c_str(), READONLY, &fstat);
    check(fstat, "writing a header file");
}

int filledChannel(const std::vector<std::string> &cards) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const std::string &text : cards)
        kelPutFits(fc, text.c_str(), 1, &status);
    kelClear(fc, "Card", &status);
    check(status, "filling a FitsChan");
    return fc;
}

// Cleans per timed iteration: enough for 100,000 cards, so that pausing the
// benchmark's clock (a few microseconds) does not show in small headers.
long batchOf(long count) {
    return std::max(1L, 100'000 / count);
}

void cleanFyr(benchmark::State &state) {
    const long count = state.range(0);
    const Header &header = headers.at(count);
    std::vector<int> channels(static_cast<std::size_t>(batchOf(count)));
    int status = 0;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int &fc : channels)
            fc = filledChannel(header.cards);
        state.ResumeTiming();
        for (int &fc : channels)
            fyr_clean_(&fc, &status);
        state.PauseTiming();
        kept = kelNCard(channels.back(), &status);
        for (int fc : channels)
            kelAnnul(fc, &status);
        state.ResumeTiming();
    }
    check(status, "fyr_clean");
    // The six structural cards, the 29 of the description and the 9 of its
    // alternate go; every other card stays.
    if (kept != static_cast<int>(header.cards.size()) - 44)
        throw std::runtime_error("fyr_clean left " + std::to_string(kept) + " cards");
    state.SetItemsProcessed(state.iterations() * count * batchOf(count));
}

void readPlain(benchmark::State &state) {
    const Header &header = headers.at(state.range(0));
    std::vector<std::array<char, FLEN_CARD>> cards(header.cards.size());
    int fstat = 0;
    for (auto _ : state) {
        int nhead = 0;
        fits_get_hdrspace(header.file, &nhead, nullptr, &fstat);
        for (int i = 1; i <= nhead && i <= static_cast<int>(cards.size()); ++i)
            fits_read_record(header.file, i, cards[static_cast<std::size_t>(i) - 1].data(), &fstat);
        benchmark::DoNotOptimize(cards.data());
        benchmark::ClobberMemory();
    }
    check(fstat, "fits_read_record");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char **argv) {
    fyrbench::Program program;
    program.name = "bench_clean";
    program.setUp = [](const std::string &folder) {
        for (long count : SIZES)
            makeHeader(folder, count);
        for (long count : SIZES) {
            benchmark::RegisterBenchmark("clean", cleanFyr)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("plain", readPlain)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond);
        }
    };
    program.report = [](const fyrbench::MedianReporter &reporter) {
        std::printf("\nfyr_clean in plain CFITSIO reads per card (medians of real time):\n");
        std::printf("%10s %14s %14s %8s\n", "cards", "clean ns/card", "plain ns/card", "ratio");
        for (long count : SIZES) {
            std::string number = std::to_string(count);
            double clean = reporter.median("clean/" + number) / static_cast<double>(batchOf(count));
            double plain = reporter.median("plain/" + number);
            if (clean == 0 || plain == 0) continue;
            double ratio = clean / plain;
            std::printf("%10ld %14.1f %14.1f %8.2f   target <= %.1f   %s\n", count,
                        clean * 1e9 / static_cast<double>(count),
                        plain * 1e9 / static_cast<double>(count), ratio, TARGET,
                        ratio <= TARGET ? "met" : "MISSED");
        }
    };
    program.tearDown = [] {
        for (auto &[count, header] : headers) {
            int fstat = 0;
            if (header.file != nullptr) fits_close_file(header.file, &fstat);
        }
    };
    return fyrbench::runMain(argc, argv, program);
}
