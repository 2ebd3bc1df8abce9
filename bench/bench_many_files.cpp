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
// Workers take the files in turn: threads from one counter, processes (made
// with fork) every N-th file. Every configuration runs --repetitions times
// (3 by default), all of them interleaved in a random order so that a busy
// spell of a shared machine does not fall on one side of a pair; the table
// gives medians of files per second with the spread (min-max), then the
// ratios with their targets. The files (about 2 x 3.1 MB x --files at most)
// are made in the temporary folder ($TMPDIR, else /tmp) and removed at the
// end.
//
// Usage: bench_many_files [--files=N] [--rows=N] [--repetitions=N]
//                         [--workers=1,2,4,8,15]
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include "bench_main.h"
#include "table_columns.h"

#include <fitsio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

struct Options {
    int files = 100;
    long rows = 60'000;
    int repetitions = 3;
    std::vector<int> workers = {1, 2, 4, 8, 15};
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
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    return given;
}

// ---- the input files ----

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
    char *names[COLUMNS.size()];
    char *forms[COLUMNS.size()];
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        names[c] = const_cast<char *>(COLUMNS[c].name);
        forms[c] = const_cast<char *>(COLUMNS[c].tform);
    }
    fits_create_tbl(file, BINARY_TBL, rows, static_cast<int>(COLUMNS.size()), names, forms, nullptr,
                    "EVENTS", &status);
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

void plainJob(const std::string &in, const std::string &out) {
    int status = 0;
    fitsfile *source = nullptr;
    fitsfile *target = nullptr;
    fits_open_file(&source, in.c_str(), READONLY, &status);
    int ncards = 0;
    fits_get_hdrspace(source, &ncards, nullptr, &status);
    std::vector<std::array<char, FLEN_CARD>> cards(static_cast<std::size_t>(ncards));
    for (int i = 0; i < ncards; ++i)
        fits_read_record(source, i + 1, cards[static_cast<std::size_t>(i)].data(), &status);
    fits_movnam_hdu(source, BINARY_TBL, const_cast<char *>("EVENTS"), 1, &status);
    long rows = 0;
    fits_get_num_rows(source, &rows, &status);
    std::vector<std::vector<unsigned char>> columns;
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        const ColumnKind &kind = COLUMNS[c];
        columns.emplace_back(static_cast<std::size_t>(rows * kind.elements * kind.bytes));
        fits_read_col(source, kind.datatype, static_cast<int>(c + 1), 1, 1, rows * kind.elements,
                      nullptr, columns.back().data(), nullptr, &status);
    }
    fits_create_file(&target, ("!" + out).c_str(), &status);
    fits_create_img(target, BYTE_IMG, 0, nullptr, &status);
    for (auto &card : cards)
        if (fits_get_keyclass(card.data()) != TYP_STRUC_KEY)
            fits_write_record(target, card.data(), &status);
    char *names[COLUMNS.size()];
    char *forms[COLUMNS.size()];
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        names[c] = const_cast<char *>(COLUMNS[c].name);
        forms[c] = const_cast<char *>(COLUMNS[c].tform);
    }
    fits_create_tbl(target, BINARY_TBL, rows, static_cast<int>(COLUMNS.size()), names, forms,
                    nullptr, "EVENTS", &status);
    for (std::size_t c = 0; c < COLUMNS.size(); ++c)
        fits_write_col(target, COLUMNS[c].datatype, static_cast<int>(c + 1), 1, 1,
                       rows * COLUMNS[c].elements, columns[c].data(), &status);
    fits_write_chksum(target, &status);
    fits_close_file(target, &status);
    fits_close_file(source, &status);
    check(status, "plain job");
}

// ---- workers ----

enum class Side { Fyr, Plain };
enum class Mode { Threads, Processes };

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
    if (side == Side::Fyr)
        fyrJob(files.in[i], files.out[i]);
    else
        plainJob(files.in[i], files.out[i]);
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

// ---- report ----

struct Figures {
    double median;
    double low;
    double high;
};

Figures figuresOf(std::vector<double> values) {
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
        return figuresOf(runs.at({static_cast<int>(side), static_cast<int>(mode), workers}));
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
}

} // namespace

int main(int argc, char **argv) {
    try {
        Options given = options(argc, argv);
        if (given.files < 1 || given.rows < 1 || given.repetitions < 1 || given.workers.empty())
            throw std::runtime_error("files, rows, repetitions and workers must be positive");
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

        std::vector<Config> order;
        for (int r = 0; r < given.repetitions; ++r)
            for (Side side : {Side::Fyr, Side::Plain})
                for (Mode mode : {Mode::Threads, Mode::Processes})
                    for (int workers : given.workers)
                        order.push_back({side, mode, workers});
        std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
        std::map<Key, std::vector<double>> runs;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Config &config = order[i];
            double rate = filesPerSecond(config, files);
            runs[keyOf(config)].push_back(rate);
            std::fprintf(stderr, "[%zu/%zu] %s %s %d: %.1f files/s\n", i + 1, order.size(),
                         config.side == Side::Fyr ? "fyr" : "plain",
                         config.mode == Mode::Threads ? "threads" : "processes", config.workers,
                         rate);
        }
        report(given, runs);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_many_files: %s\n", e.what());
        return 1;
    }
}
