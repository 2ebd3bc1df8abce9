// Many files on many cores: fyr's C binding against plain CFITSIO, each run
// by a number of threads in one process and by as many processes.
//
// The job, for each of --files input files (100 by default) of about 3.1 MB:
// open it, read its primary header and its binary table EVENTS (--rows
// rows, 60,000 by default, of columns J, I, B, E, D, 20A and 3E), create a
// new file, write the header and the table into it, close both.
//   fyr      fyrOpen, fyrHd2fc, fyrBt2ft, fyrNew, fyrClean, fyrFc2hd,
//            fyrFt2bt, fyrClose
//   plain    the same through CFITSIO alone: the header's cards read one by
//            one and written again without the structural ones, each column
//            read with one call and written with one, then the checksum
//   twin     plain CFITSIO by fyr's method, its fair twin: the cards as
//            plain, the table read and written in row blocks of about a
//            mebibyte (fits_read_tblbytes, fits_write_tblbytes), each column
//            swapped and transposed by hand between the blocks and native
//            arrays, then fits_write_chksum
// Before the runs each side does the first file once and all must write a
// table of the same DATASUM. Workers take the files in turn: threads from
// one counter, processes (made with fork) every N-th file. Every
// configuration runs --repetitions times (3 by default), all of them
// interleaved in a random order so that a busy spell of a shared machine
// does not fall on one side of a pair; the tables give medians of files
// per second with the spread (min-max), then the ratios with their
// targets: first fyr against plain, then the twin's figures and both
// scaling curves (x one worker). --sides and --modes run a part of them
// (for profiles; the figures of what did not run print as nan). The files
// (about 2 x 3.1 MB x --files at most) are made in the temporary folder
// ($TMPDIR, else /tmp) and removed at the end.
//
// Usage: bench_many_files [--files=N] [--rows=N] [--repetitions=N]
//                         [--workers=1,2,4,8,15] [--sides=fyr,plain,twin]
//                         [--modes=threads,processes]
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include "bench_main.h"
#include "row_blocks.h"
#include "table_columns.h"

#include <fitsio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using fyrbench::ColumnKind;
using fyrbench::COLUMNS;

void check(int status, const char *what) {
    if (status != 0) {
        char text[FLEN_ERRMSG];
        while (fits_read_errmsg(text) != 0)
            std::fprintf(stderr, "%s\n", text);
        throw std::runtime_error(std::string("failed: ") + what);
    }
}

// The three ways of doing the job: fyr, plain CFITSIO one column per call,
// and plain CFITSIO in row blocks as fyr does it (its fair twin).
enum class Side { Fyr, Plain, Twin };
enum class Mode { Threads, Processes };

const char *sideName(Side side) {
    switch (side) {
    case Side::Fyr:
        return "fyr";
    case Side::Plain:
        return "plain";
    case Side::Twin:
        return "twin";
    }
    return "";
}

const char *modeName(Mode mode) {
    return mode == Mode::Threads ? "threads" : "processes";
}

// The entries of `names` (a list separated by commas) as the values of
// `all` that `nameOf` names.
template <class T>
std::vector<T> namedList(const std::string &names, std::initializer_list<T> all,
                         const char *(*nameOf)(T)) {
    std::vector<T> chosen;
    for (std::size_t at = 0; at < names.size();) {
        std::size_t comma = names.find(',', at);
        std::string name = names.substr(at, comma - at);
        auto found = std::find_if(all.begin(), all.end(), [&](T t) { return name == nameOf(t); });
        if (found == all.end()) throw std::runtime_error("unknown name " + name);
        chosen.push_back(*found);
        at = comma == std::string::npos ? names.size() : comma + 1;
    }
    return chosen;
}

struct Options {
    int files = 100;
    long rows = 60'000;
    int repetitions = 3;
    std::vector<int> workers = {1, 2, 4, 8, 15};
    std::vector<Side> sides = {Side::Fyr, Side::Plain, Side::Twin};
    std::vector<Mode> modes = {Mode::Threads, Mode::Processes};
};

std::vector<int> numberList(const std::string &text) {
    std::vector<int> numbers;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t comma = text.find(',', at);
        numbers.push_back(std::stoi(text.substr(at, comma - at)));
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return numbers;
}

Options options(int argc, char **argv) {
    Options given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char *name) -> const char * {
            std::size_t length = std::strlen(name);
            return arg.compare(0, length, name) == 0 ? arg.c_str() + length : nullptr;
        };
        if (const char *v = value("--files=")) {
            given.files = std::atoi(v);
        } else if (const char *v = value("--rows=")) {
            given.rows = std::atol(v);
        } else if (const char *v = value("--repetitions=")) {
            given.repetitions = std::atoi(v);
        } else if (const char *v = value("--workers=")) {
            given.workers = numberList(v);
        } else if (const char *v = value("--sides=")) {
            given.sides = namedList(v, {Side::Fyr, Side::Plain, Side::Twin}, sideName);
        } else if (const char *v = value("--modes=")) {
            given.modes = namedList(v, {Mode::Threads, Mode::Processes}, modeName);
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    return given;
}

// ---- the input files ----

// An empty table EVENTS of `rows` rows of COLUMNS after the current HDU.
void createEvents(fitsfile *target, long rows, int *status) {
    char *names[COLUMNS.size()];
    char *forms[COLUMNS.size()];
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        names[c] = const_cast<char *>(COLUMNS[c].name);
        forms[c] = const_cast<char *>(COLUMNS[c].tform);
    }
    fits_create_tbl(target, BINARY_TBL, rows, static_cast<int>(COLUMNS.size()), names, forms,
                    nullptr, "EVENTS", status);
}

void writeInput(const std::string &path, long rows, int index) {
    int status = 0;
    fitsfile *file = nullptr;
    fits_create_file(&file, ("!" + path).c_str(), &status);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
    std::string object = "FIELD" + std::to_string(index);
    fits_write_key(file, TSTRING, "OBJECT", object.data(), "target", &status);
    for (int k = 1; k <= 40; ++k) {
        std::string key = "KEY" + std::to_string(k);
        double value = k * 1.5 + index;
        fits_write_key(file, TDOUBLE, key.c_str(), &value, "an ordinary keyword", &status);
    }
    fits_write_history(file, "Made by bench_many_files.", &status);
    createEvents(file, rows, &status);
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        const ColumnKind &kind = COLUMNS[c];
        std::vector<unsigned char> data(
            static_cast<std::size_t>(rows * kind.elements * kind.bytes));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(kind.datatype == TBYTE && kind.elements > 1
                                                     ? 'a' + (i + index) % 26
                                                     : (i * 7 + c + index) % 61);
        fits_write_col(file, kind.datatype, static_cast<int>(c + 1), 1, 1, rows * kind.elements,
                       data.data(), &status);
    }
    fits_write_chksum(file, &status);
    fits_close_file(file, &status);
    check(status, "writing an input file");
}

// ---- the job, one file ----

void fyrJob(const std::string &in, const std::string &out) {
    int status = 0;
    fitsfile *source = nullptr;
    fitsfile *target = nullptr;
    int blockf = 0;
    fyrOpen(in.c_str(), "READ", &source, &blockf, &status);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    KelFitsChan *chan = static_cast<KelFitsChan *>(kelI2P(fc, &status));
    fyrHd2fc(source, chan, &status);
    KelFitsTable *table = nullptr;
    fyrBt2ft(source, "EVENTS", 1, 0, &table, &status);
    fyrNew(out.c_str(), 1, 1, &target, &status);
    fyrClean(chan, &status);
    fyrFc2hd(chan, 0, target, &status);
    fyrFt2bt(table, target, "EVENTS", 1, 0, &status);
    fyrClose(&target, &status);
    fyrClose(&source, &status);
    kelAnnul(kelP2I(table, &status), &status);
    kelAnnul(fc, &status);
    if (status != 0) {
        flushErrors(&status);
        throw std::runtime_error("fyr job failed on " + in);
    }
}

using Card = std::array<char, FLEN_CARD>;

// The current header's cards, read one by one.
std::vector<Card> readCards(fitsfile *source, int *status) {
    int ncards = 0;
    fits_get_hdrspace(source, &ncards, nullptr, status);
    std::vector<Card> cards(static_cast<std::size_t>(std::max(ncards, 0)));
    for (int i = 0; i < ncards; ++i)
        fits_read_record(source, i + 1, cards[static_cast<std::size_t>(i)].data(), status);
    return cards;
}

// `cards` bar the structural ones, written one by one into the current
// header of `target`.
void writeCards(fitsfile *target, std::vector<Card> &cards, int *status) {
    for (auto &card : cards)
        if (fits_get_keyclass(card.data()) != TYP_STRUC_KEY)
            fits_write_record(target, card.data(), status);
}

// The new file at `out` with a primary header of `cards`.
fitsfile *createTarget(const std::string &out, std::vector<Card> &cards, int *status) {
    fitsfile *target = nullptr;
    fits_create_file(&target, ("!" + out).c_str(), status);
    fits_create_img(target, BYTE_IMG, 0, nullptr, status);
    writeCards(target, cards, status);
    return target;
}

// The file at `in` opened on its table EVENTS, with the primary header's
// `cards` and the table's number of `rows`.
fitsfile *openSource(const std::string &in, std::vector<Card> &cards, long &rows, int *status) {
    fitsfile *source = nullptr;
    fits_open_file(&source, in.c_str(), READONLY, status);
    cards = readCards(source, status);
    fits_movnam_hdu(source, BINARY_TBL, const_cast<char *>("EVENTS"), 1, status);
    fits_get_num_rows(source, &rows, status);
    return source;
}

// The checksum of the table written into `target`, then both files closed.
void finish(fitsfile *target, fitsfile *source, int *status) {
    fits_write_chksum(target, status);
    fits_close_file(target, status);
    fits_close_file(source, status);
}

void plainJob(const std::string &in, const std::string &out) {
    int status = 0;
    std::vector<Card> cards;
    long rows = 0;
    fitsfile *source = openSource(in, cards, rows, &status);
    std::vector<std::vector<unsigned char>> columns;
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        const ColumnKind &kind = COLUMNS[c];
        columns.emplace_back(static_cast<std::size_t>(rows * kind.elements * kind.bytes));
        fits_read_col(source, kind.datatype, static_cast<int>(c + 1), 1, 1, rows * kind.elements,
                      nullptr, columns.back().data(), nullptr, &status);
    }
    fitsfile *target = createTarget(out, cards, &status);
    createEvents(target, rows, &status);
    for (std::size_t c = 0; c < COLUMNS.size(); ++c)
        fits_write_col(target, COLUMNS[c].datatype, static_cast<int>(c + 1), 1, 1,
                       rows * COLUMNS[c].elements, columns[c].data(), &status);
    finish(target, source, &status);
    check(status, "plain job");
}

// The job as fyr does it, in plain CFITSIO: the table read and written in
// row blocks of about a mebibyte, each column swapped and transposed by
// hand between a block and a native array of its own (fresh, unfilled
// memory, as a table's column storage is), the cards one by one, the
// checksum.
void twinJob(const std::string &in, const std::string &out) {
    int status = 0;
    std::vector<Card> cards;
    long rows = 0;
    fitsfile *source = openSource(in, cards, rows, &status);
    std::vector<std::unique_ptr<unsigned char[]>> storage;
    std::array<unsigned char *, COLUMNS.size()> columns{};
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        const ColumnKind &kind = COLUMNS[c];
        storage.push_back(std::make_unique_for_overwrite<unsigned char[]>(
            static_cast<std::size_t>(rows * kind.elements * kind.bytes)));
        columns[c] = storage.back().get();
    }
    long length = fyrbench::rowLength();
    long perBlock = fyrbench::blockRows();
    std::vector<unsigned char> block(static_cast<std::size_t>(perBlock * length));
    for (long first = 0; first < rows && status == 0; first += perBlock) {
        long count = std::min(perBlock, rows - first);
        fits_read_tblbytes(source, first + 1, 1, count * length, block.data(), &status);
        fyrbench::rowsToColumns(block.data(), first, count, columns.data());
    }
    fitsfile *target = createTarget(out, cards, &status);
    createEvents(target, rows, &status);
    for (long first = 0; first < rows && status == 0; first += perBlock) {
        long count = std::min(perBlock, rows - first);
        fyrbench::columnsToRows(columns.data(), first, count, block.data());
        fits_write_tblbytes(target, first + 1, 1, count * length, block.data(), &status);
    }
    finish(target, source, &status);
    check(status, "twin job");
}

// ---- workers ----

struct Config {
    Side side;
    Mode mode;
    int workers;
};

struct Files {
    std::vector<std::string> in;
    std::vector<std::string> out;
};

void runFile(Side side, const Files &files, std::size_t i) {
    switch (side) {
    case Side::Fyr:
        return fyrJob(files.in[i], files.out[i]);
    case Side::Plain:
        return plainJob(files.in[i], files.out[i]);
    case Side::Twin:
        return twinJob(files.in[i], files.out[i]);
    }
}

void runThreads(Side side, int workers, const Files &files) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            try {
                for (std::size_t i; (i = next++) < files.in.size();)
                    runFile(side, files, i);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                failed = true;
            }
        });
    for (std::thread &thread : pool)
        thread.join();
    if (failed) throw std::runtime_error("a thread failed");
}

void runProcesses(Side side, int workers, const Files &files) {
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        pid_t child = fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
            int code = 0;
            try {
                for (std::size_t i = static_cast<std::size_t>(w); i < files.in.size();
                     i += static_cast<std::size_t>(workers))
                    runFile(side, files, i);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                code = 1;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    bool failed = false;
    for (pid_t child : children) {
        int wstatus = 0;
        waitpid(child, &wstatus, 0);
        failed = failed || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0;
    }
    if (failed) throw std::runtime_error("a process failed");
}

// Files per second of one run; the outputs are removed afterwards.
double filesPerSecond(const Config &config, const Files &files) {
    auto start = std::chrono::steady_clock::now();
    if (config.mode == Mode::Threads)
        runThreads(config.side, config.workers, files);
    else
        runProcesses(config.side, config.workers, files);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    for (const std::string &out : files.out)
        std::filesystem::remove(out);
    return static_cast<double>(files.in.size()) / seconds.count();
}

// The DATASUM of the table EVENTS in the file at `path`.
std::string eventsDatasum(const std::string &path) {
    int status = 0;
    fitsfile *file = nullptr;
    char datasum[FLEN_VALUE] = "";
    fits_open_file(&file, (path + "[EVENTS]").c_str(), READONLY, &status);
    fits_read_key(file, TSTRING, "DATASUM", datasum, nullptr, &status);
    fits_close_file(file, &status);
    check(status, "reading DATASUM");
    return datasum;
}

// Throws unless every side writes the same table from the first file.
void checkSidesAgree(const Options &given, const Files &files) {
    std::string first;
    for (Side side : given.sides) {
        runFile(side, files, 0);
        std::string datasum = eventsDatasum(files.out[0]);
        std::filesystem::remove(files.out[0]);
        if (first.empty()) first = datasum;
        if (datasum != first)
            throw std::runtime_error(std::string("the table that ") + sideName(side) +
                                     " writes has DATASUM " + datasum + ", not " + first);
    }
}

// ---- report ----

struct Figures {
    double median;
    double low;
    double high;
};

// The figures of `values`; not-a-number for a configuration not run.
Figures figuresOf(std::vector<double> values) {
    if (values.empty()) return {NAN, NAN, NAN};
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

using Key = std::tuple<int, int, int>; // side, mode, workers

Key keyOf(const Config &config) {
    return {static_cast<int>(config.side), static_cast<int>(config.mode), config.workers};
}

void printFigures(const Figures &figures) {
    std::printf(" %6.1f (%5.1f-%5.1f) |", figures.median, figures.low, figures.high);
}

void report(const Options &given, const std::map<Key, std::vector<double>> &runs) {
    auto figures = [&](Side side, Mode mode, int workers) {
        auto found = runs.find({static_cast<int>(side), static_cast<int>(mode), workers});
        return figuresOf(found == runs.end() ? std::vector<double>{} : found->second);
    };
    std::printf("\nfiles per second, median (min-max) of %d runs:\n\n", given.repetitions);
    std::printf(
        "| workers | fyr, threads | plain, threads | fyr, processes | plain, processes |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int workers : given.workers) {
        std::printf("| %d |", workers);
        printFigures(figures(Side::Fyr, Mode::Threads, workers));
        printFigures(figures(Side::Plain, Mode::Threads, workers));
        printFigures(figures(Side::Fyr, Mode::Processes, workers));
        printFigures(figures(Side::Plain, Mode::Processes, workers));
        std::printf("\n");
    }
    int one = given.workers.front();
    std::printf("\nratios of medians (fyr/plain: above 1 is fyr faster; scaling: against %d "
                "worker%s):\n\n",
                one, one == 1 ? "" : "s");
    std::printf("| workers | fyr/plain, threads | fyr/plain, processes | fyr threads scaling | "
                "plain threads scaling | fyr processes scaling |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int workers : given.workers) {
        double fyrThreads = figures(Side::Fyr, Mode::Threads, workers).median;
        double plainThreads = figures(Side::Plain, Mode::Threads, workers).median;
        double fyrProcesses = figures(Side::Fyr, Mode::Processes, workers).median;
        double plainProcesses = figures(Side::Plain, Mode::Processes, workers).median;
        std::printf("| %d | %.2f | %.2f | %.2f | %.2f | %.2f |\n", workers,
                    fyrThreads / plainThreads, fyrProcesses / plainProcesses,
                    fyrThreads / figures(Side::Fyr, Mode::Threads, one).median,
                    plainThreads / figures(Side::Plain, Mode::Threads, one).median,
                    fyrProcesses / figures(Side::Fyr, Mode::Processes, one).median);
    }
    auto has = [&](int workers) {
        return std::find(given.workers.begin(), given.workers.end(), workers) !=
               given.workers.end();
    };
    std::printf("\ntargets:\n");
    if (has(1) && has(8))
        std::printf("  fyr, 8 threads / 1 thread: %.2f (target >= 6)\n",
                    figures(Side::Fyr, Mode::Threads, 8).median /
                        figures(Side::Fyr, Mode::Threads, 1).median);
    if (has(15))
        std::printf("  fyr / plain, 15 threads: %.2f (target >= 1)\n",
                    figures(Side::Fyr, Mode::Threads, 15).median /
                        figures(Side::Plain, Mode::Threads, 15).median);

    auto median = [&](Side side, Mode mode, int workers) {
        return figures(side, mode, workers).median;
    };
    auto scaling = [&](Side side, Mode mode, int workers) {
        return median(side, mode, workers) / median(side, mode, one);
    };
    std::printf("\nthe fair plain twin (row blocks transposed by hand, as fyr), files per "
                "second, median (min-max):\n\n");
    std::printf("| workers | twin, threads | twin, processes |\n");
    std::printf("|---|---|---|\n");
    for (int workers : given.workers) {
        std::printf("| %d |", workers);
        printFigures(figures(Side::Twin, Mode::Threads, workers));
        printFigures(figures(Side::Twin, Mode::Processes, workers));
        std::printf("\n");
    }
    std::printf("\nscaling against %d worker%s, fyr and the twin:\n\n", one, one == 1 ? "" : "s");
    std::printf("| workers | fyr/twin, threads | fyr threads scaling | twin threads scaling | "
                "fyr/twin scaling, threads | fyr processes scaling | twin processes scaling | "
                "fyr/twin scaling, processes |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int workers : given.workers)
        std::printf(
            "| %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", workers,
            median(Side::Fyr, Mode::Threads, workers) / median(Side::Twin, Mode::Threads, workers),
            scaling(Side::Fyr, Mode::Threads, workers), scaling(Side::Twin, Mode::Threads, workers),
            scaling(Side::Fyr, Mode::Threads, workers) /
                scaling(Side::Twin, Mode::Threads, workers),
            scaling(Side::Fyr, Mode::Processes, workers),
            scaling(Side::Twin, Mode::Processes, workers),
            scaling(Side::Fyr, Mode::Processes, workers) /
                scaling(Side::Twin, Mode::Processes, workers));
    std::printf("\ntargets against the twin:\n");
    if (has(8))
        std::printf("  fyr threads scaling / twin threads scaling, 8: %.2f (target >= 0.9)\n",
                    scaling(Side::Fyr, Mode::Threads, 8) / scaling(Side::Twin, Mode::Threads, 8));
    if (has(8) && has(15))
        std::printf("  fyr, 15 threads / 8 threads: %.2f (target >= 0.95)\n",
                    median(Side::Fyr, Mode::Threads, 15) / median(Side::Fyr, Mode::Threads, 8));
    if (has(1))
        std::printf("  fyr / twin, 1 thread: %.2f (one thread no slower than before)\n",
                    median(Side::Fyr, Mode::Threads, 1) / median(Side::Twin, Mode::Threads, 1));
}

} // namespace

int main(int argc, char **argv) {
    try {
        Options given = options(argc, argv);
        if (given.files < 1 || given.rows < 1 || given.repetitions < 1 || given.workers.empty() ||
            given.sides.empty() || given.modes.empty())
            throw std::runtime_error(
                "files, rows, repetitions, workers, sides and modes must be positive");
        fyrbench::TemporaryFolder folder;
        Files files;
        for (int i = 0; i < given.files; ++i) {
            files.in.push_back(folder.path() + "/in" + std::to_string(i) + ".fits");
            files.out.push_back(folder.path() + "/out" + std::to_string(i) + ".fits");
            writeInput(files.in.back(), given.rows, i);
        }
        std::printf("%d files of %.2f MB in %s; CFITSIO reentrant: %d\n", given.files,
                    static_cast<double>(std::filesystem::file_size(files.in[0])) / 1e6,
                    folder.path().c_str(), fits_is_reentrant());
        std::fflush(stdout); // before the progress lines on standard error
        checkSidesAgree(given, files);

        std::vector<Config> order;
        for (int r = 0; r < given.repetitions; ++r)
            for (Side side : given.sides)
                for (Mode mode : given.modes)
                    for (int workers : given.workers)
                        order.push_back({side, mode, workers});
        std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
        std::map<Key, std::vector<double>> runs;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Config &config = order[i];
            double rate = filesPerSecond(config, files);
            runs[keyOf(config)].push_back(rate);
            std::fprintf(stderr, "[%zu/%zu] %s %s %d: %.1f files/s\n", i + 1, order.size(),
                         sideName(config.side), modeName(config.mode), config.workers, rate);
        }
        report(given, runs);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_many_files: %s\n", e.what());
        return 1;
    }
}
