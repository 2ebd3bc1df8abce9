// Header conversion against plain CFITSIO, in one run:
//   hd2fc/fyr    fyr_hd2fc of a 10,000-card header into a FitsChan
//   hd2fc/plain  fits_get_hdrspace and fits_read_record of the same cards
//                into an array of 10,000 cards
//   fc2hd/fyr    fyr_fc2hd of those cards into a new HDU
//   fc2hd/plain  fits_write_record of the array into a new HDU
//   clean/10000, clean/100000
//                fyr_clean of FitsChans of that many cards
// and then the ratios fyr/plain and clean(100,000)/clean(10,000), each with
// its target. Every side of a pair does the same setup outside the timed
// part: the same open file for the reads, a fresh file with a fresh empty
// HDU for each write, a freshly filled FitsChan for each clean.
//
// Usage: bench_header [Google Benchmark options], e.g.
//   --benchmark_repetitions=5 (the ratios then use the medians).
#include "fyr_routines.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include <benchmark/benchmark.h>

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int HEADER_CARDS = 10'000;
constexpr int SMALL_CHANNEL = 10'000;
constexpr int LARGE_CHANNEL = 100'000;

using CardText = std::array<char, FLEN_CARD>;

std::string card(const std::string &text) {
    std::string padded = text.substr(0, 80);
    padded.resize(80, ' ');
    return padded;
}

// The cards of an image extension header of HEADER_CARDS cards: its
// structure, a world coordinate description with an alternate, and
// ordinary cards of every kind.
std::vector<std::string> extensionCards() {
    std::vector<std::string> cards = {
        card("XTENSION= 'IMAGE   '           / Image extension"),
        card("BITPIX  =                    8 / number of bits per data pixel"),
        card("NAXIS   =                    0 / number of data axes"),
        card("PCOUNT  =                    0 / required keyword; must = 0"),
        card("GCOUNT  =                    1 / required keyword; must = 1"),
        card("CTYPE1  = 'RA---TAN'"),
        card("CTYPE2  = 'DEC--TAN'"),
        card("CRPIX1  =                 50.5"),
        card("CRPIX2  =                100.5"),
        card("CRVAL1  =                10.68"),
        card("CRVAL2  =                41.27"),
        card("CDELT1  =              -0.0002"),
        card("CDELT2  =               0.0002"),
        card("RADESYS = 'ICRS    '"),
        card("EQUINOX =               2000.0"),
        card("CTYPE1A = 'PIXEL1  '"),
        card("CRPIX1A =                  1.0"),
        card("CRVAL1A =                  0.0"),
        card("CDELT1A =                  1.0")};
    char text[FLEN_CARD];
    for (int i = 0; static_cast<int>(cards.size()) < HEADER_CARDS; ++i) {
        switch (i % 4) {
        case 0:
            std::snprintf(text, sizeof text, "KEY%05d = %20d / an integer", i, i);
            break;
        case 1:
            std::snprintf(text, sizeof text, "KEY%05d = 'value number %d' / a string", i, i);
            break;
        case 2:
            std::snprintf(text, sizeof text, "KEY%05d = %20.8E / a real", i, i * 0.125);
            break;
        default:
            std::snprintf(text, sizeof text, "HISTORY step %d of the reduction", i);
            break;
        }
        cards.push_back(card(text));
    }
    return cards;
}

int newChannel(const std::vector<std::string> &cards, int count) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (int i = 0; i < count; ++i)
        kelPutFits(fc, cards[static_cast<std::size_t>(i) % cards.size()].c_str(), 1, &status);
    kelClear(fc, "Card", &status);
    if (status != 0) throw std::runtime_error("cannot fill a FitsChan");
    return fc;
}

void check(int status, const char *what) {
    if (status != 0) throw std::runtime_error(std::string("failed: ") + what);
}

// Everything the benchmarks share, made once in a temporary folder.
struct Bench {
    std::string folder;
    std::string source; // primary and the 10,000-card image extension
    std::string target; // rewritten for each write
    std::vector<std::string> cards;
    int sourceUnit = FYR__NOLUN;
    int readChannel = 0;
    int writeChannel = 0;
};

Bench bench;

void makeSource() {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + bench.source).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_create_hdu(file, &fstat);
    for (const std::string &text : bench.cards)
        fits_write_record(file, text.c_str(), &fstat);
    fits_close_file(file, &fstat);
    check(fstat, "writing the source file");
}

void openUnit(const std::string &path, const char *mode, int *unit) {
    int blockf = 0;
    int status = 0;
    fyr_open_(path.data(), mode, unit, &blockf, &status, static_cast<int>(path.size()),
              static_cast<int>(std::string(mode).size()));
    check(status, "fyr_open");
}

// A new file whose current HDU is a fresh, empty extension.
int newTarget() {
    int unit = FYR__NOLUN;
    int blockf = 0;
    int ovrwrt = 1;
    int status = 0;
    fyr_new_(bench.target.data(), &blockf, &ovrwrt, &unit, &status,
             static_cast<int>(bench.target.size()));
    int fstat = 0;
    fits_create_hdu(CUnit2FITS(unit), &fstat);
    check(status + fstat, "creating the target file");
    return unit;
}

void closeUnit(int *unit) {
    int status = 0;
    fyr_close_(unit, &status);
    check(status, "fyr_close");
}

void hd2fcFyr(benchmark::State &state) {
    int status = 0;
    for (auto _ : state) {
        fyr_hd2fc_(&bench.sourceUnit, &bench.readChannel, &status);
        benchmark::ClobberMemory();
    }
    check(status, "fyr_hd2fc");
    state.SetItemsProcessed(state.iterations() * HEADER_CARDS);
}

void hd2fcPlain(benchmark::State &state) {
    fitsfile *file = CUnit2FITS(bench.sourceUnit);
    std::vector<CardText> cards(HEADER_CARDS);
    int fstat = 0;
    for (auto _ : state) {
        int nhead = 0;
        fits_get_hdrspace(file, &nhead, nullptr, &fstat);
        for (int i = 1; i <= nhead && i <= HEADER_CARDS; ++i)
            fits_read_record(file, i, cards[static_cast<std::size_t>(i) - 1].data(), &fstat);
        benchmark::DoNotOptimize(cards.data());
        benchmark::ClobberMemory();
    }
    check(fstat, "fits_read_record");
    state.SetItemsProcessed(state.iterations() * HEADER_CARDS);
}

void fc2hdFyr(benchmark::State &state) {
    int status = 0;
    int clear = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int unit = newTarget();
        state.ResumeTiming();
        fyr_fc2hd_(&bench.writeChannel, &clear, &unit, &status);
        state.PauseTiming();
        closeUnit(&unit);
        state.ResumeTiming();
    }
    check(status, "fyr_fc2hd");
    state.SetItemsProcessed(state.iterations() * HEADER_CARDS);
}

void fc2hdPlain(benchmark::State &state) {
    std::vector<CardText> cards(HEADER_CARDS);
    for (std::size_t i = 0; i < cards.size(); ++i)
        std::snprintf(cards[i].data(), FLEN_CARD, "%s", bench.cards[i].c_str());
    int fstat = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int unit = newTarget();
        fitsfile *file = CUnit2FITS(unit);
        state.ResumeTiming();
        for (const CardText &text : cards)
            fits_write_record(file, text.data(), &fstat);
        state.PauseTiming();
        closeUnit(&unit);
        state.ResumeTiming();
    }
    check(fstat, "fits_write_record");
    state.SetItemsProcessed(state.iterations() * HEADER_CARDS);
}

void clean(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int fc = newChannel(bench.cards, count);
        state.ResumeTiming();
        fyr_clean_(&fc, &status);
        state.PauseTiming();
        kelAnnul(fc, &status);
        state.ResumeTiming();
    }
    check(status, "fyr_clean");
    state.SetItemsProcessed(state.iterations() * count);
}

// Keeps the seconds per iteration of each benchmark's runs (or the median
// that Google Benchmark computed over repetitions) while the console shows
// them as usual.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                seconds_[run.run_name.str()].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                medians_[run.run_name.str()] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median over the repetitions; 0 when the benchmark did not run.
    double median(const std::string &name) const {
        if (auto found = medians_.find(name); found != medians_.end()) return found->second;
        auto found = seconds_.find(name);
        if (found == seconds_.end() || found->second.empty()) return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

  private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, double> medians_;
};

void printRatio(const RatioReporter &reporter, const char *label, const std::string &top,
                const std::string &bottom, double target) {
    double numerator = reporter.median(top);
    double denominator = reporter.median(bottom);
    if (numerator == 0 || denominator == 0) return;
    double ratio = numerator / denominator;
    std::printf("%-28s %9.3f ms / %9.3f ms = %6.3f   target <= %4.1f   %s\n", label,
                numerator * 1e3, denominator * 1e3, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::string pattern = (std::filesystem::temp_directory_path() / "fyr-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    bench.folder = pattern;
    bench.source = bench.folder + "/source.fits";
    bench.target = bench.folder + "/target.fits";
    try {
        bench.cards = extensionCards();
        makeSource();
        openUnit(bench.source + "[1]", "READ", &bench.sourceUnit);
        int status = 0;
        bench.readChannel = kelFitsChan(nullptr, nullptr, " ", &status);
        check(status, "kelFitsChan");
        bench.writeChannel = newChannel(bench.cards, HEADER_CARDS);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "bench_header: %s\n", failure.what());
        std::filesystem::remove_all(bench.folder);
        return 1;
    }

    auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("hd2fc/fyr", hd2fcFyr)->Unit(ms);
    benchmark::RegisterBenchmark("hd2fc/plain", hd2fcPlain)->Unit(ms);
    benchmark::RegisterBenchmark("fc2hd/fyr", fc2hdFyr)->Unit(ms);
    benchmark::RegisterBenchmark("fc2hd/plain", fc2hdPlain)->Unit(ms);
    benchmark::RegisterBenchmark("clean", clean)->Arg(SMALL_CHANNEL)->Arg(LARGE_CHANNEL)->Unit(ms);

    RatioReporter reporter;
    int exitCode = 0;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "bench_header: %s\n", failure.what());
        exitCode = 1;
    }

    std::printf("\nRatios (medians of real time per iteration):\n");
    printRatio(reporter, "fyr_hd2fc / plain reads", "hd2fc/fyr", "hd2fc/plain", 1.3);
    printRatio(reporter, "fyr_fc2hd / plain writes", "fc2hd/fyr", "fc2hd/plain", 1.3);
    printRatio(reporter, "clean 100,000 / 10,000", "clean/100000", "clean/10000", 12.0);

    closeUnit(&bench.sourceUnit);
    benchmark::Shutdown();
    std::filesystem::remove_all(bench.folder);
    return exitCode;
}
