// Header conversion against plain CFITSIO, in one run, on image extension
// headers of 1,000, 10,000, 100,000 and 1,000,000 cards:
//   hd2fc/fyr/new/N     fyr_hd2fc into a new FitsChan (made and annulled
//                       in the timed part)
//   hd2fc/plain/new/N   fits_get_hdrspace and fits_read_record of the same
//                       cards into a new array (made and freed likewise)
//   hd2fc/fyr/reused/N, hd2fc/plain/reused/N
//                       the same into one FitsChan, or one array, kept
//                       from run to run
//   hd2fc/pread/N       one pread of the header's bytes, from a descriptor
//                       kept open, into new memory (the floor of a copy)
//   fc2hd/fyr/N         fyr_fc2hd of N cards into a new HDU
//   fc2hd/plain/N       fits_write_record of the same cards into a new HDU
//   fyrhead/N, listing/N
//                       fyrhead, and bench_listing (open, read each card,
//                       print it), as whole processes listing the N-card
//                       header to /dev/null
//   open/fyr/N, open/plain/N
//                       fyr_open and fits_open_file of "file[0]" on a file
//                       whose primary header has N cards, and the close
//   clean/10000, clean/100000
//                       fyr_clean of FitsChans of that many cards
// and then the cost per card of each side at every size with the spread of
// the repetitions, the ratios fyr/plain with their targets, and the peak memory that fyr_hd2fc
// takes for 1,000,000 cards (measured in a child process before the benchmarks, against the bytes
// of the cards). Every side of a pair does the same setup outside the timed part: the same open
// file for the reads, a fresh file with a fresh empty HDU for each write, a freshly filled FitsChan
// for each clean.
//
// Usage: bench_header [Google Benchmark options], e.g.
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
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int HEADER_CARDS = 10'000;
constexpr int SMALL_CHANNEL = 10'000;
constexpr int LARGE_CHANNEL = 100'000;
constexpr int SIZES[] = {1'000, 10'000, 100'000, 1'000'000};
constexpr int LARGEST = 1'000'000;

using CardText = std::array<char, FLEN_CARD>;

std::string card(const std::string &text) {
    std::string padded = text.substr(0, 80);
    padded.resize(80, ' ');
    return padded;
}

// The cards of an image extension header of HEADER_CARDS cards: its
// structure, a world coordinate description with an alternate, and
// ordinary cards of every kind.
const std::vector<std::string> &structureCards() {
    static const std::vector<std::string> cards = {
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
    return cards;
}

std::vector<std::string> extensionCards() {
    std::vector<std::string> cards = structureCards();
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

// Card `index` (from 0) of the extension header of a sized source: its
// structure, then ordinary cards of every kind, with keywords of 8 letters.
void sizedCard(int index, char *text) {
    const std::vector<std::string> &structure = structureCards();
    if (static_cast<std::size_t>(index) < structure.size()) {
        std::snprintf(text, FLEN_CARD, "%s", structure[static_cast<std::size_t>(index)].c_str());
        return;
    }
    switch (index % 4) {
    case 0:
        std::snprintf(text, FLEN_CARD, "K%07d = %20d / an integer", index, index);
        break;
    case 1:
        std::snprintf(text, FLEN_CARD, "K%07d = 'value number %d' / a string", index, index);
        break;
    case 2:
        std::snprintf(text, FLEN_CARD, "K%07d = %20.8E / a real", index, index * 0.125);
        break;
    default:
        std::snprintf(text, FLEN_CARD, "HISTORY step %d of the reduction", index);
        break;
    }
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

// A FitsChan of the `count` cards of a sized source.
int sizedChannel(int count) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    kelReserveFits(fc, count, &status);
    char text[FLEN_CARD];
    for (int i = 0; i < count; ++i) {
        sizedCard(i, text);
        kelPutFits(fc, text, 1, &status);
    }
    kelClear(fc, "Card", &status);
    if (status != 0) throw std::runtime_error("cannot fill a FitsChan");
    return fc;
}

using fyrbench::check;

// One header size: its source file, open under a unit, and what the
// benchmarks of that size keep from run to run.
struct Sized {
    std::string path;        // primary and the N-card image extension
    std::string primaryPath; // an N-card primary header alone
    int unit = FYR__NOLUN;
    int reusedChannel = 0;
    std::unique_ptr<CardText[]> reusedArray;
    int writeChannel = 0;
    std::unique_ptr<CardText[]> writeArray;
};

// Everything the benchmarks share, made once in a temporary folder.
struct Bench {
    std::string folder;
    std::string target; // rewritten for each write
    std::vector<std::string> cards;
    std::map<int, Sized> sized;
    // Peak memory of a child's read of the largest header (-1: unknown).
    long fyrPeak = -1;
    long plainPeak = -1;
};

Bench bench;

// A file of `count` cards in an image extension after an empty primary
// HDU, or with `inPrimary` in the primary header itself.
void makeSource(const std::string &path, int count, bool inPrimary = false) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    if (!inPrimary) fits_create_hdu(file, &fstat);
    char text[FLEN_CARD];
    for (int i = inPrimary ? static_cast<int>(structureCards().size()) : 0; i < count && fstat == 0;
         ++i) {
        sizedCard(i, text);
        fits_write_record(file, text, &fstat);
    }
    fits_close_file(file, &fstat);
    check(fstat, "writing a source file");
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

Sized &sizedOf(const benchmark::State &state) {
    return bench.sized.at(static_cast<int>(state.range(0)));
}

void hd2fcFyrNew(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    int status = 0;
    for (auto _ : state) {
        int fc = kelFitsChan(nullptr, nullptr, " ", &status);
        fyr_hd2fc_(&sized.unit, &fc, &status);
        benchmark::ClobberMemory();
        kelAnnul(fc, &status);
    }
    check(status, "fyr_hd2fc");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void hd2fcFyrReused(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    int status = 0;
    for (auto _ : state) {
        fyr_hd2fc_(&sized.unit, &sized.reusedChannel, &status);
        benchmark::ClobberMemory();
    }
    check(status, "fyr_hd2fc");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void hd2fcPread(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    fitsfile *file = CUnit2FITS(sized.unit);
    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    int fstat = 0;
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &fstat);
    check(fstat, "fits_get_hduaddrll");
    auto bytes = static_cast<std::size_t>(state.range(0)) * 80;
    int fd = open(sized.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + sized.path);
    for (auto _ : state) {
        auto into = std::make_unique_for_overwrite<char[]>(bytes);
        if (pread(fd, into.get(), bytes, headStart) != static_cast<ssize_t>(bytes))
            throw std::runtime_error("short pread of " + sized.path);
        benchmark::DoNotOptimize(into.get());
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void readPlain(fitsfile *file, CardText *cards, int room, int &fstat) {
    int nhead = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    for (int i = 1; i <= nhead && i <= room; ++i)
        fits_read_record(file, i, cards[i - 1].data(), &fstat);
    benchmark::DoNotOptimize(cards);
    benchmark::ClobberMemory();
}

void hd2fcPlainNew(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    fitsfile *file = CUnit2FITS(sized.unit);
    int fstat = 0;
    for (auto _ : state) {
        int nhead = 0;
        fits_get_hdrspace(file, &nhead, nullptr, &fstat);
        auto cards = std::make_unique_for_overwrite<CardText[]>(static_cast<std::size_t>(nhead));
        readPlain(file, cards.get(), nhead, fstat);
    }
    check(fstat, "fits_read_record");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void hd2fcPlainReused(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    fitsfile *file = CUnit2FITS(sized.unit);
    int fstat = 0;
    for (auto _ : state)
        readPlain(file, sized.reusedArray.get(), static_cast<int>(state.range(0)), fstat);
    check(fstat, "fits_read_record");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void fc2hdFyr(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    int status = 0;
    int clear = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int unit = newTarget();
        state.ResumeTiming();
        fyr_fc2hd_(&sized.writeChannel, &clear, &unit, &status);
        state.PauseTiming();
        closeUnit(&unit);
        state.ResumeTiming();
    }
    check(status, "fyr_fc2hd");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void fc2hdPlain(benchmark::State &state) {
    Sized &sized = sizedOf(state);
    const auto count = static_cast<std::size_t>(state.range(0));
    int fstat = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int unit = newTarget();
        fitsfile *file = CUnit2FITS(unit);
        state.ResumeTiming();
        for (std::size_t i = 0; i < count; ++i)
            fits_write_record(file, sized.writeArray[i].data(), &fstat);
        state.PauseTiming();
        closeUnit(&unit);
        state.ResumeTiming();
    }
    check(fstat, "fits_write_record");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void openFyr(benchmark::State &state) {
    std::string name = sizedOf(state).primaryPath + "[0]";
    for (auto _ : state) {
        int unit = FYR__NOLUN;
        openUnit(name, "READ", &unit);
        closeUnit(&unit);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void openPlain(benchmark::State &state) {
    std::string name = sizedOf(state).primaryPath + "[0]";
    int fstat = 0;
    for (auto _ : state) {
        fitsfile *file = nullptr;
        fits_open_file(&file, name.c_str(), READONLY, &fstat);
        fits_close_file(file, &fstat);
    }
    check(fstat, "fits_open_file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Runs `program` on the extension of a sized source as a whole process,
// its standard output to /dev/null; false when it did not exit with 0.
bool runProcess(const char *program, const std::string &path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string name = path + "[1]";
    char *argv[] = {const_cast<char *>(program), name.data(), nullptr};
    pid_t child = 0;
    int failed = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int waited = 0;
    return failed == 0 && waitpid(child, &waited, 0) == child && WIFEXITED(waited) &&
           WEXITSTATUS(waited) == 0;
}

void listing(benchmark::State &state, const char *program) {
    Sized &sized = sizedOf(state);
    bool worked = true;
    for (auto _ : state)
        worked = runProcess(program, sized.path) && worked;
    check(worked ? 0 : 1, program);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void fyrheadProcess(benchmark::State &state) {
    listing(state, FYRHEAD_PROGRAM);
}

void listingProcess(benchmark::State &state) {
    listing(state, LISTING_PROGRAM);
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

// The median of `name` at `count` cards; 0 when it did not run. Benchmarks
// timed in real time carry "/real_time" in their names.
double medianAt(const fyrbench::MedianReporter &reporter, const std::string &name, int count) {
    std::string sized = name;
    sized += '/';
    sized += std::to_string(count);
    double seconds = reporter.median(sized);
    return seconds != 0 ? seconds : reporter.median(sized + "/real_time");
}

// Seconds per card of a benchmark at `count` cards; 0 when it did not run.
double perCard(const fyrbench::MedianReporter &reporter, const std::string &name, int count) {
    return medianAt(reporter, name, count) / count;
}

void printRatio(const char *label, double numerator, double denominator, double target) {
    if (numerator == 0 || denominator == 0) return;
    double ratio = numerator / denominator;
    std::printf("%-38s %9.3f ms / %9.3f ms = %6.3f   target <= %4.2f   %s\n", label,
                numerator * 1e3, denominator * 1e3, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

// The same for the benchmarks `fyr` and `plain` at `count`, with how far
// each side's repetitions spread.
void printPairRatio(const fyrbench::MedianReporter &reporter, const char *label,
                    const std::string &fyr, const std::string &plain, int count, double target) {
    auto nameAt = [&](const std::string &name) {
        std::string sized = name + '/' + std::to_string(count);
        return reporter.median(sized) != 0 ? sized : sized + "/real_time";
    };
    printRatio(label, reporter.median(nameAt(fyr)), reporter.median(nameAt(plain)), target);
    std::printf("%-38s spread (deviation / median): fyr %3.0f %%, plain %3.0f %%\n", "",
                100 * reporter.spread(nameAt(fyr)), 100 * reporter.spread(nameAt(plain)));
}

struct Pair {
    const char *label;
    std::string fyr;
    std::string plain;
    double target;       // 0: no target
    std::vector<int> at; // the sizes the target holds at
};

const std::vector<Pair> PAIRS = {
    {"hd2fc, new channel", "hd2fc/fyr/new", "hd2fc/plain/new", 0.3, {10'000, 1'000'000}},
    {"hd2fc, reused channel", "hd2fc/fyr/reused", "hd2fc/plain/reused", 0.3, {10'000, 1'000'000}},
    {"hd2fc new / pread", "hd2fc/fyr/new", "hd2fc/pread", 3.0, {10'000, 1'000'000}},
    {"fc2hd", "fc2hd/fyr", "fc2hd/plain", 0.7, {10'000, 1'000'000}},
    {"fyrhead, whole process", "fyrhead", "listing", 1.05, {1'000}},
    {"fyrhead, whole process", "fyrhead", "listing", 1.0, {10'000, 100'000, 1'000'000}},
    {"open of file[0]", "open/fyr", "open/plain", 1.1, {1'000'000}},
};

void printPerCard(const fyrbench::MedianReporter &reporter) {
    std::printf("\nNanoseconds per card (medians of real time), fyr / plain = ratio:\n");
    std::printf("%-24s", "");
    for (int count : SIZES)
        std::printf(" %24d", count);
    std::printf("\n");
    for (const Pair &pair : PAIRS) {
        // A pair named again holds another target at other sizes.
        if (&pair != &PAIRS.front() && std::strcmp(pair.label, (&pair - 1)->label) == 0) continue;
        std::printf("%-24s", pair.label);
        for (int count : SIZES) {
            double fyr = perCard(reporter, pair.fyr, count) * 1e9;
            double plain = perCard(reporter, pair.plain, count) * 1e9;
            if (fyr == 0 || plain == 0) {
                std::printf(" %24s", "-");
            } else {
                std::printf("   %7.1f / %7.1f = %4.2f", fyr, plain, fyr / plain);
            }
        }
        std::printf("\n");
    }
    std::printf("\nRatios (medians of real time per iteration):\n");
    for (const Pair &pair : PAIRS) {
        for (int count : pair.at) {
            char label[64];
            std::snprintf(label, sizeof label, "%s at %d", pair.label, count);
            printPairRatio(reporter, label, pair.fyr, pair.plain, count, pair.target);
        }
    }
}

long statusField(const char *field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The peak memory, in bytes, that reading the largest header takes: into a
// new FitsChan with fyr_hd2fc (`fyr`), or into a new array with a plain
// loop. Measured in a child process, whose peak is reset just before
// (/proc/self/clear_refs) and which opens the file itself.
long peakBytes(bool fyr) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        int unit = FYR__NOLUN;
        openUnit(bench.sized.at(LARGEST).path + "[1]", "READ", &unit);
        std::ofstream("/proc/self/clear_refs") << "5";
        long before = statusField("VmRSS:");
        int status = 0;
        int fstat = 0;
        if (fyr) {
            int fc = kelFitsChan(nullptr, nullptr, " ", &status);
            fyr_hd2fc_(&unit, &fc, &status);
        } else {
            auto cards = std::make_unique_for_overwrite<CardText[]>(LARGEST);
            readPlain(CUnit2FITS(unit), cards.get(), LARGEST, fstat);
        }
        long peak = (statusField("VmHWM:") - before) * 1024;
        if (status != 0 || fstat != 0) peak = -1;
        if (write(pipeEnds[1], &peak, sizeof peak) != sizeof peak) peak = -1;
        _exit(0);
    }
    close(pipeEnds[1]);
    long peak = -1;
    if (child < 0 || read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return peak;
}

void printPeakMemory(long fyr, long plain) {
    constexpr double CARD_BYTES = 80.0 * LARGEST;
    std::printf("\nPeak memory reading %d cards (%.1f MB of cards):\n", LARGEST, CARD_BYTES / 1e6);
    if (plain > 0)
        std::printf("%-34s %9.1f MB = %5.3f x the card bytes\n", "plain loop into a new array",
                    plain / 1e6, plain / CARD_BYTES);
    if (fyr > 0) {
        double ratio = fyr / CARD_BYTES;
        std::printf("%-34s %9.1f MB = %5.3f x the card bytes   target <= 1.05   %s\n",
                    "fyr_hd2fc into a new FitsChan", fyr / 1e6, ratio,
                    ratio <= 1.05 ? "met" : "MISSED");
    }
}

void setUp() {
    bench.cards = extensionCards();
    for (int count : SIZES) {
        Sized &sized = bench.sized[count];
        sized.path = bench.folder + "/source" + std::to_string(count) + ".fits";
        makeSource(sized.path, count);
        sized.primaryPath = bench.folder + "/primary" + std::to_string(count) + ".fits";
        makeSource(sized.primaryPath, count, true);
        openUnit(sized.path + "[1]", "READ", &sized.unit);
        int status = 0;
        sized.reusedChannel = kelFitsChan(nullptr, nullptr, " ", &status);
        check(status, "kelFitsChan");
        sized.reusedArray = std::make_unique<CardText[]>(static_cast<std::size_t>(count));
        sized.writeChannel = sizedChannel(count);
        sized.writeArray = std::make_unique<CardText[]>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            sizedCard(i, sized.writeArray[static_cast<std::size_t>(i)].data());
    }
}

void tearDown() {
    for (auto &[count, sized] : bench.sized)
        if (sized.unit != FYR__NOLUN) closeUnit(&sized.unit);
}

} // namespace

int main(int argc, char **argv) {
    fyrbench::Program program;
    program.name = "bench_header";
    program.setUp = [](const std::string &folder) {
        bench.folder = folder;
        bench.target = bench.folder + "/target.fits";
        setUp();
        std::fflush(stdout);
        bench.fyrPeak = peakBytes(true);
        bench.plainPeak = peakBytes(false);

        auto ms = benchmark::kMillisecond;
        auto sizes = [](benchmark::internal::Benchmark *b) {
            for (int count : SIZES)
                b->Arg(count);
        };
        benchmark::RegisterBenchmark("hd2fc/fyr/new", hd2fcFyrNew)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("hd2fc/plain/new", hd2fcPlainNew)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("hd2fc/fyr/reused", hd2fcFyrReused)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("hd2fc/plain/reused", hd2fcPlainReused)
            ->Apply(sizes)
            ->Unit(ms);
        benchmark::RegisterBenchmark("hd2fc/pread", hd2fcPread)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("fc2hd/fyr", fc2hdFyr)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("fc2hd/plain", fc2hdPlain)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("fyrhead", fyrheadProcess)
            ->Apply(sizes)
            ->Unit(ms)
            ->UseRealTime();
        benchmark::RegisterBenchmark("listing", listingProcess)
            ->Apply(sizes)
            ->Unit(ms)
            ->UseRealTime();
        benchmark::RegisterBenchmark("open/fyr", openFyr)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("open/plain", openPlain)->Apply(sizes)->Unit(ms);
        benchmark::RegisterBenchmark("clean", clean)
            ->Arg(SMALL_CHANNEL)
            ->Arg(LARGE_CHANNEL)
            ->Unit(ms);
    };
    program.report = [](const fyrbench::MedianReporter &reporter) {
        printPerCard(reporter);
        printRatio("clean 100,000 / 10,000", reporter.median("clean/100000"),
                   reporter.median("clean/10000"), 12.0);
        printPeakMemory(bench.fyrPeak, bench.plainPeak);
    };
    program.tearDown = tearDown;
    return fyrbench::runMain(argc, argv, program);
}
