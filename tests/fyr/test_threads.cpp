// Eight threads at once, each with its own channels, key maps, tables,
// histories and files, calling the whole C binding, the object library
// through kel.h, the history service and the error service: every result is
// checked, and nothing (unit, object, memory block, descriptor) is left
// behind. The ThreadSanitizer tree runs this program too (FYR_TSAN), so a
// race in the shared state shows there.
//
// Worker threads make no GoogleTest assertion: each writes what went wrong
// into its own list, which the main thread checks after the join.
#include "cfitsio_private.h"
#include "header_test.h"
#include "live_objects.h"
#include "pcadc_test.h"
#include "routine_test.h"

#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/history.h>
#include <fyrenv/kel.h>
#include <fyrenv/params.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using hdrtest::card;
using Texts = std::vector<std::string>;

constexpr int THREADS = 8;
constexpr int ROUNDS = 125; // a thousand rounds of the whole library in all
constexpr int KEYS = 20;
constexpr int PARAMETER_ROUNDS = 25;

// The table every round writes and reads back: one column of each type a
// table holds data of, some with cells of several elements.
struct Column {
    const char *name;
    int type;
    int cell; // elements (strings) per row
};
constexpr Column COLUMNS[] = {{"I", KEL__INTTYPE, 2},   {"D", KEL__DOUBLETYPE, 1},
                              {"F", KEL__FLOATTYPE, 3}, {"H", KEL__SINTTYPE, 1},
                              {"B", KEL__BYTETYPE, 1},  {"S", KEL__STRINGTYPE, 2}};
constexpr int CLEN = 12; // length of the strings of column S

// Held by a worker from its primary HDU's fyrPcadc to its extension's.
std::mutex productOrder;

class Worker {
  public:
    // `shared`: a channel that every thread reads at once.
    Worker(int thread, int shared) : thread_(thread), shared_(shared) {}

    void run() {
        int kstat = 0;
        kelBegin(&kstat);
        for (int round = 0; round < ROUNDS; ++round)
            oneRound(round);
        std::vector<int> made = made_;
        kelEnd(&kstat);
        check(kstat == 0, "kelEnd failed");
        // The thread's own context took its objects with it.
        for (int id : made)
            check(kelIsValid(id, &kstat) == 0, "an object outlived its thread's context");
        check(*kelGetStatusPtr() == 0, "the object library's status was set");
    }

    Texts failures;

  private:
    void check(bool ok, const std::string &what) {
        if (!ok) failures.push_back("thread " + std::to_string(thread_) + ": " + what);
    }

    std::string tag(int round) const {
        return "T" + std::to_string(thread_) + "R" + std::to_string(round);
    }
    std::string lowerTag(int round) const {
        return "t" + std::to_string(thread_) + "r" + std::to_string(round);
    }
    std::string product(int round) const { return "P" + tag(round); }
    static std::string trimmed(std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // A report of this thread stays this thread's: other threads' reports
    // and annuls do not reach it.
    void reportsStayWithTheThread(int round) {
        check(pendingErrorCount() == 0, "reports of another thread are pending here");
        int status = 0;
        setToken("TAG", tag(round).c_str());
        reportError(" ", "Made by ^TAG.", &status);
        std::this_thread::yield();
        check(pendingErrorCount() == 1 && pendingErrorText(0) == "Made by " + tag(round) + ".",
              "the thread's own report was changed or lost");
        annulErrors(&status);
        check(status == 0 && pendingErrorCount() == 0, "annulErrors failed");
    }

    int newChannel(int *status) {
        int fc = kelFitsChan(nullptr, nullptr, " ", status);
        made_.push_back(fc);
        return fc;
    }

    static KelFitsChan *pointerOf(int fc) {
        return static_cast<KelFitsChan *>(kelI2P(fc, kelGetStatusPtr()));
    }

    void checkStatus(int status, const std::string &what) {
        if (status == 0) return;
        std::string texts;
        for (int i = 0; i < pendingErrorCount(); ++i)
            texts += std::string(" | ") + pendingErrorText(i);
        check(false, what + " failed" + texts);
        int ignored = 0;
        annulErrors(&ignored);
    }

    // Column `column`'s data for `rows` rows, unique to the thread and the
    // round, as the object library holds them.
    std::vector<char> columnData(const Column &column, int rows, int round) const {
        std::vector<char> data;
        auto append = [&data](const auto &value) {
            const char *bytes = reinterpret_cast<const char *>(&value);
            data.insert(data.end(), bytes, bytes + sizeof value);
        };
        for (int e = 0; e < rows * column.cell; ++e) {
            const int n = thread_ * 100000 + round * 100 + e;
            switch (column.type) {
            case KEL__INTTYPE:
                append(std::int32_t{n});
                break;
            case KEL__DOUBLETYPE:
                append(n + 0.125);
                break;
            case KEL__FLOATTYPE:
                append(static_cast<float>(n) * 0.5F);
                break;
            case KEL__SINTTYPE:
                append(static_cast<std::int16_t>(n % 30000));
                break;
            case KEL__BYTETYPE:
                append(static_cast<std::uint8_t>(n % 251));
                break;
            case KEL__STRINGTYPE: {
                char text[CLEN + 1];
                std::snprintf(text, sizeof text, "%-*s", CLEN,
                              (tag(round) + "E" + std::to_string(e)).c_str());
                data.insert(data.end(), text, text + CLEN);
                break;
            }
            }
        }
        return data;
    }

    static int rowsOf(int thread, int round) { return 1 + (thread + round) % 5; }

    // A table of COLUMNS built through kel.h, in the thread's context.
    int makeTable(int round, int *status) {
        int table = kelFitsTable(0, " ", status);
        for (const Column &column : COLUMNS) {
            const int dims[1] = {column.cell};
            const bool string = column.type == KEL__STRINGTYPE;
            kelAddColumn(table, column.name, column.type, column.cell > 1 ? 1 : 0, dims,
                         string ? CLEN : 0, " ", status);
            std::vector<char> data = columnData(column, rowsOf(thread_, round), round);
            kelPutColumnData(table, column.name, string ? CLEN : 0, data.size(), data.data(),
                             status);
        }
        return table;
    }

    // Every value of the table read back is the value written this round.
    void checkTable(int table, int round) {
        int status = 0;
        check(kelGetI(table, "NRow", &status) == rowsOf(thread_, round), "the table's rows");
        check(kelGetI(table, "NColumn", &status) == static_cast<int>(std::size(COLUMNS)),
              "the table's columns");
        for (const Column &column : COLUMNS) {
            const std::string name = column.name;
            check(kelGetI(table, ("ColumnType(" + name + ")").c_str(), &status) == column.type,
                  "the type of column " + name);
            std::vector<char> want = columnData(column, rowsOf(thread_, round), round);
            std::vector<char> got(kelColumnSize(table, column.name, &status));
            std::size_t nelem = 0;
            kelGetColumnData(table, column.name, 0.0F, 0.0, got.size(), got.data(), &nelem,
                             &status);
            check(got == want, "column " + name + " came back wrong in " + tag(round));
        }
        checkStatus(status, "reading the table's columns");
    }

    void oneRound(int round) {
        const std::string name = "thread" + std::to_string(thread_) + ".fits";
        int status = 0;

        // The header, made through kel.h.
        int fc = newChannel(&status);
        kelPutFits(fc, card("OBJECT  = '" + tag(round) + "'").c_str(), 0, &status);
        kelPutFits(fc, card("CTYPE1  = 'RA---TAN'").c_str(), 0, &status);
        kelPutFits(fc, card("CRVAL1  = " + std::to_string(thread_ * 1000 + round)).c_str(), 0,
                   &status);
        kelPutFits(fc, card("PRODUCT = '" + product(round) + "'").c_str(), 0, &status);
        for (int k = 0; k < KEYS; ++k)
            kelPutFits(fc, card("KEY" + std::to_string(k) + "    = " + std::to_string(k)).c_str(),
                       0, &status);
        checkStatus(status, "making the header");
        check(kelNCard(fc, &status) == KEYS + 4, "the channel lost or gained cards");

        int map = kelKeyMap(" ", &status);
        made_.push_back(map);
        kelMapPut0I(map, "ROUND", round, " ", &status);
        kelMapPut0C(map, "TAG", tag(round).c_str(), " ", &status);
        int got = -1;
        char text[32];
        check(kelMapGet0I(map, "ROUND", &got, &status) == 1 && got == round, "KeyMap integer");
        check(kelMapGet0C(map, "TAG", text, sizeof text, &status) == 1 &&
                  std::string(text).substr(0, tag(round).size()) == tag(round),
              "KeyMap text");
        checkStatus(status, "the KeyMap");

        int table = makeTable(round, &status);
        checkStatus(status, "making the table");
        int prov = pcadctest::provenanceOf({"/raw/" + tag(round) + ".sdf"},
                                           {("obs-" + tag(round)).c_str()}, &status);
        auto *provenance = static_cast<VoxProvenance *>(kelI2P(prov, kelGetStatusPtr()));
        checkStatus(status, "making the provenance");

        // Written with the C binding, with a history of the thread's own
        // dataset (its HISTORY section goes through the common area that
        // the routines share), the CADC provenance headers and a table
        // extension named after the round. The extension's PRODUCT is made
        // from the primary header's, which the routine remembers between
        // the two calls.
        int dataset = historyOpen(tag(round).c_str(), nullptr, "NORMAL", &status);
        int record =
            historyAddRecord(dataset, nullptr, "THREADS", "user", "host", 40, nullptr, &status);
        historyAddText(dataset, record, ("line of " + tag(round)).c_str(), &status);
        checkStatus(status, "making the history");

        fitsfile *out = nullptr;
        fyrNew(name.c_str(), 1, 1, &out, &status);
        fyrFc2hd(pointerOf(fc), 0, out, &status);
        fyrWhisr(dataset, out, &status);
        {
            // The remembered product is the process's: the threads order
            // each primary HDU and its extension themselves.
            std::lock_guard<std::mutex> product(productOrder);
            fyrPcadc(provenance, out, &status);
            fyrFt2bt(static_cast<KelFitsTable *>(kelI2P(table, kelGetStatusPtr())), out,
                     tag(round).c_str(), 1, 1, &status);
            fyrPcadc(provenance, out, &status);
        }
        fyrClose(&out, &status);
        check(out == nullptr, "fyrClose left the pointer");
        historyClose(dataset, &status);
        kelAnnul(table, &status);
        voxFreeProv(&prov, &status);
        checkStatus(status, "writing " + name);

        // Read back through fyrOpen, or every other round from a file that
        // the thread opens with CFITSIO itself (its pointer gets a unit for
        // each call alone).
        const bool ownOpen = round % 2 == 1;
        fitsfile *in = nullptr;
        int fstat = 0;
        if (ownOpen) {
            fits_open_file(&in, name.c_str(), READONLY, &fstat);
            check(fstat == 0, "CFITSIO could not open " + name);
        } else {
            int blockf = 0;
            fyrOpen(name.c_str(), "READ", &in, &blockf, &status);
            checkStatus(status, "opening " + name);
            check(in != nullptr && blockf == 1, "fyrOpen gave no file");
        }
        char value[72] = "";
        KelFitsTable *read = nullptr;
        fyrBt2ft(in, tag(round).c_str(), 1, 0, &read, &status);
        checkStatus(status, "reading the table of " + name);
        if (read != nullptr) {
            int readId = kelP2I(read, kelGetStatusPtr());
            checkTable(readId, round);
            int header = kelGetTableHeader(readId, &status);
            kelClear(header, "Card", &status);
            const std::string want = product(round) + "_" + lowerTag(round);
            if (kelGetFitsS(header, "PRODUCT", value, sizeof value, &status) == 0) value[0] = 0;
            check(trimmed(value) == want, "the extension's PRODUCT came back as '" +
                                              trimmed(value) + "': another thread's product?");
            kelAnnul(header, &status);
            kelAnnul(readId, &status);
        } else {
            check(false, "fyrBt2ft found no table " + tag(round));
        }
        int back = newChannel(&status);
        fyrHd2fc(in, pointerOf(back), &status);
        checkStatus(status, "reading " + name);
        check(kelGetFitsS(back, "OBJECT", value, sizeof value, &status) == 1 &&
                  std::string(value).substr(0, tag(round).size()) == tag(round),
              "OBJECT came back wrong: another thread's header?");
        int crval = -1;
        check(kelGetFitsI(back, "CRVAL1", &crval, &status) == 1 && crval == thread_ * 1000 + round,
              "CRVAL1 came back wrong");
        check(kelGetFitsS(back, "OBS1", value, sizeof value, &status) == 1 &&
                  trimmed(value) == "obs-" + tag(round),
              "OBS1 came back wrong");

        bool historyFound = false;
        kelClear(back, "Card", &status);
        for (char line[81]; kelFindFits(back, "HISTORY", line, 1, &status);)
            historyFound =
                historyFound || std::string(line).find("HISTORY line of " + tag(round) + " ") == 0;
        check(historyFound, "the HISTORY section lost the thread's line");

        fyrClean(pointerOf(back), &status);
        checkStatus(status, "cleaning");
        char found[81];
        kelClear(back, "Card", &status);
        check(kelFindFits(back, "CTYPE1", found, 0, &status) == 0, "the clean left CTYPE1");
        kelClear(back, "Card", &status);
        check(kelFindFits(back, "KEY7", found, 0, &status) == 1, "the clean took KEY7");
        fyrShowHeader(in, 1, &status);
        if (ownOpen) {
            fits_close_file(in, &fstat);
            check(fstat == 0, "CFITSIO could not close " + name);
        } else {
            fyrClose(&in, &status);
            check(in == nullptr, "fyrClose left the pointer");
        }
        checkStatus(status, "checking the header read back");

        // This thread's object-library status stops this thread only.
        if (thread_ == 0 && round % 3 == 0) {
            kelPutFits(back, card("CTYPE1  = 'RA---TAN'").c_str(), 0, &status);
            KelFitsChan *pointer = pointerOf(back);
            *kelGetStatusPtr() = KEL__ERROR;
            fyrClean(pointer, &status);
            *kelGetStatusPtr() = 0;
            kelClear(back, "Card", &status);
            check(status == 0 && kelFindFits(back, "CTYPE1", found, 0, &status) == 1,
                  "the object library's status did not stop fyrClean");
        }

        // The channel that all threads read, made by the main thread in a
        // context of its own.
        check(kelGetFitsS(shared_, "ORIGIN", value, sizeof value, &status) == 1 &&
                  std::string(value).substr(0, 6) == "shared",
              "the shared channel read wrong");

        reportsStayWithTheThread(round);
        kelAnnul(map, &status);
        checkStatus(status, "annulling");
    }

    int thread_;
    int shared_;
    std::vector<int> made_;
};

class Threads : public hdrtest::HeaderTest {};

// Each listing of a file is whole: from its ">> Displaying headers" line to
// the next, the primary header's OBJECT and the table's EXTNAME are the
// same round's of the thread whose file it names. Returns the number of
// whole listings; what is wrong goes to `wrong`.
int wholeListings(const Texts &lines, Texts *wrong) {
    const std::string start = ">> Displaying headers for FITS file ";
    std::map<std::string, std::string> seen; // keyword: tag
    std::string file;
    int whole = 0;
    auto finish = [&] {
        if (file.empty()) return;
        const std::string thread = file.substr(file.rfind("thread") + 6, 1);
        const std::string object = seen["OBJECT"], extname = seen["EXTNAME"];
        if (object.rfind("T" + thread + "R", 0) == 0 && object == extname)
            ++whole;
        else
            wrong->push_back(file + " listed OBJECT '" + object + "', EXTNAME '" + extname + "'");
        seen.clear();
    };
    for (const std::string &line : lines) {
        if (line.rfind(start, 0) == 0) {
            finish();
            file = line.substr(start.size());
        } else if (line.rfind("OBJECT  = '", 0) == 0 || line.rfind("EXTNAME = '", 0) == 0) {
            std::string value = line.substr(11, line.find('\'', 11) - 11);
            value.erase(value.find_last_not_of(' ') + 1);
            std::string &tag = seen[line.substr(0, line.find(' '))];
            tag += (tag.empty() ? "" : "+") + value;
        }
    }
    finish();
    return whole;
}

TEST_F(Threads, EachThreadsChannelsTablesFilesAndReportsStayItsOwn) {
    // A hang fails the test instead of blocking the run; a thousand rounds
    // take a few seconds, under ThreadSanitizer some more.
    fyrtest::Deadline deadline{120};
    const int unitsBefore = fyrtest::unitsInUse();
    const int descriptorsBefore = fyrtest::openDescriptors();
    const fyrtest::Resources before;
    int *mainStatus = kelGetStatusPtr();
    fyrtest::Shown shown;

    int kstat = 0;
    int shared = kelFitsChan(nullptr, nullptr, " ", &kstat);
    kelPutFits(shared, card("ORIGIN  = 'shared'").c_str(), 0, &kstat);
    ASSERT_EQ(kstat, 0);

    std::vector<Worker> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back(t, shared);
    std::vector<int *> statusPointers(THREADS, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            statusPointers[t] = kelGetStatusPtr();
            workers[t].run();
        });
    for (std::thread &thread : threads)
        thread.join();

    for (const Worker &worker : workers)
        EXPECT_EQ(worker.failures, Texts{});
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_NE(statusPointers[t], mainStatus) << "kelGetStatusPtr() is not per thread";
        for (int u = 0; u < t; ++u)
            EXPECT_NE(statusPointers[t], statusPointers[u]);
    }
    EXPECT_EQ(fyrtest::unitsInUse(), unitsBefore);
    EXPECT_EQ(fyrtest::openDescriptors(), descriptorsBefore);
    kelAnnul(shared, &kstat);
    EXPECT_EQ(kstat, 0);
    EXPECT_EQ(fyrtest::Resources{}, before) << "objects or memory blocks left behind";
    // Every listing came out whole, one for each round.
    Texts wrong;
    EXPECT_EQ(wholeListings(shown.messages, &wrong), THREADS * ROUNDS);
    EXPECT_EQ(wrong, Texts{});
}

// A table of one 32-bit column N holding `values`, in the calling thread's
// context.
int intTable(const std::vector<int> &values, int *status) {
    int table = kelFitsTable(0, " ", status);
    kelAddColumn(table, "N", KEL__INTTYPE, 0, nullptr, 0, " ", status);
    kelPutColumnData(table, "N", 0, values.size() * sizeof(int), values.data(), status);
    return table;
}

std::vector<int> intColumn(KelFitsTable *table, int *status) {
    int id = kelP2I(table, status);
    std::vector<int> values(kelColumnSize(id, "N", status) / sizeof(int));
    std::size_t nelem = 0;
    kelGetColumnData(id, "N", 0.0F, 0.0, values.size() * sizeof(int), values.data(), &nelem,
                     status);
    return values;
}

std::vector<int> appendedValues(int round) {
    std::vector<int> values(static_cast<std::size_t>(round + 1));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = round * 1000 + static_cast<int>(i);
    return values;
}

// Two threads on one file through two handles, which CFITSIO shares: one
// reads the table and the primary header again and again while the other
// appends a table and adds a card to the primary header, whose growth moves
// everything after it. Every value the reader sees is one that was written
// whole, and the file holds all that the writer wrote.
TEST_F(Threads, TwoThreadsOnOneFileThroughTwoHandles) {
    fyrtest::Deadline deadline{120};
    constexpr int APPENDS = 40;
    const std::string path = dir.file("shared.fits");
    std::vector<int> events(2000);
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i] = 3 * static_cast<int>(i) + 1;
    {
        fitsfile *made = nullptr;
        fyrNew(path.c_str(), 1, 1, &made, &status);
        int fc = hdrtest::channelOf({card("OBJECT  = 'SHARED'")});
        fyrFc2hd(static_cast<KelFitsChan *>(kelI2P(fc, &status)), 0, made, &status);
        int table = intTable(events, &status);
        fyrFt2bt(static_cast<KelFitsTable *>(kelI2P(table, &status)), made, "EVENTS", 1, 0,
                 &status);
        fyrClose(&made, &status);
        ASSERT_EQ(status, 0);
    }
    fitsfile *reader = nullptr;
    fitsfile *writer = nullptr;
    int blockf = 0;
    fyrOpen(path.c_str(), "UPDATE", &reader, &blockf, &status);
    fyrOpen(path.c_str(), "UPDATE", &writer, &blockf, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(fyr::cfitsio::sharedFile(reader), fyr::cfitsio::sharedFile(writer))
        << "CFITSIO did not share the file between the handles";

    std::atomic<bool> writing{true};
    Texts readProblems;
    Texts writeProblems;
    int readRounds = 0;
    std::thread readerThread([&] {
        int lstatus = 0;
        int seenRounds = 0;
        kelBegin(&lstatus);
        while ((writing || readRounds < 5) && lstatus == 0) {
            KelFitsTable *table = nullptr;
            fyrBt2ft(reader, "EVENTS", 1, 0, &table, &lstatus);
            if (table == nullptr || intColumn(table, &lstatus) != events)
                readProblems.push_back("EVENTS read wrong in round " + std::to_string(readRounds));
            kelAnnul(kelP2I(table, &lstatus), &lstatus);
            int fc = kelFitsChan(nullptr, nullptr, " ", &lstatus);
            fyrHd2fc(reader, static_cast<KelFitsChan *>(kelI2P(fc, &lstatus)), &lstatus);
            char value[72] = "";
            if (kelGetFitsS(fc, "OBJECT", value, sizeof value, &lstatus) != 1)
                readProblems.push_back("OBJECT missing in round " + std::to_string(readRounds));
            // The round cards seen are those written so far, never fewer.
            int rounds = 0;
            for (int got = -1;
                 kelGetFitsI(fc, ("ROUND" + std::to_string(rounds)).c_str(), &got, &lstatus) == 1 &&
                 got == rounds;)
                ++rounds;
            if (rounds < seenRounds) readProblems.push_back("round cards went missing");
            seenRounds = rounds;
            kelAnnul(fc, &lstatus);
            ++readRounds;
        }
        fyrClose(&reader, &lstatus);
        kelEnd(&lstatus);
        if (lstatus != 0)
            readProblems.push_back("status " + std::to_string(lstatus) + ": " +
                                   fyrtest::pendingTexts().front());
        fyrtest::discardReports();
    });
    std::thread writerThread([&] {
        int lstatus = 0;
        kelBegin(&lstatus);
        for (int round = 0; round < APPENDS && lstatus == 0; ++round) {
            int table = intTable(appendedValues(round), &lstatus);
            fyrFt2bt(static_cast<KelFitsTable *>(kelI2P(table, &lstatus)), writer,
                     ("B" + std::to_string(round)).c_str(), 1, 0, &lstatus);
            kelAnnul(table, &lstatus);
            const std::string key = "ROUND" + std::to_string(round);
            int fc = hdrtest::channelOf(
                {card(key + std::string(8 - key.size(), ' ') + "= " + std::to_string(round))});
            fyrFc2hd(static_cast<KelFitsChan *>(kelI2P(fc, &lstatus)), 0, writer, &lstatus);
            kelAnnul(fc, &lstatus);
        }
        writing = false;
        fyrClose(&writer, &lstatus);
        kelEnd(&lstatus);
        if (lstatus != 0)
            writeProblems.push_back("status " + std::to_string(lstatus) + ": " +
                                    fyrtest::pendingTexts().front());
        fyrtest::discardReports();
    });
    readerThread.join();
    writerThread.join();
    EXPECT_EQ(readProblems, Texts{});
    EXPECT_EQ(writeProblems, Texts{});
    EXPECT_GE(readRounds, 5);

    fitsfile *in = nullptr;
    fyrOpen(path.c_str(), "READ", &in, &blockf, &status);
    int hdus = 0;
    int fstat = 0;
    fits_get_num_hdus(in, &hdus, &fstat);
    EXPECT_EQ(hdus, 2 + APPENDS);
    for (int round = 0; round < APPENDS; ++round) {
        KelFitsTable *table = nullptr;
        fyrBt2ft(in, ("B" + std::to_string(round)).c_str(), 1, 0, &table, &status);
        ASSERT_NE(table, nullptr) << "no table B" << round;
        EXPECT_EQ(intColumn(table, &status), appendedValues(round)) << "table B" << round;
        long value = -1;
        fits_read_key_lng(in, ("ROUND" + std::to_string(round)).c_str(), &value, nullptr, &fstat);
        EXPECT_EQ(value, round);
    }
    fyrClose(&in, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fstat, 0);
    EXPECT_EQ(fyrtest::fitsverifyErrors(path), "");
}

// A context of one thread ends only its own objects, even when another
// thread is at the same depth of contexts at the same time.
TEST_F(Threads, KelEndOfOneThreadLeavesAnothersObjects) {
    std::atomic<int> stage{0};
    int otherChannel = 0;
    std::thread other([&] {
        int kstat = 0;
        kelBegin(&kstat);
        otherChannel = kelFitsChan(nullptr, nullptr, " ", &kstat);
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        kelEnd(&kstat);
    });
    while (stage != 1)
        std::this_thread::yield();
    int kstat = 0;
    kelBegin(&kstat);
    int mine = kelFitsChan(nullptr, nullptr, " ", &kstat);
    kelEnd(&kstat);
    EXPECT_EQ(kelIsValid(mine, &kstat), 0);
    EXPECT_EQ(kelIsValid(otherChannel, &kstat), 1) << "this thread's kelEnd took another's";
    stage = 2;
    other.join();
    EXPECT_EQ(kelIsValid(otherChannel, &kstat), 0);
    EXPECT_EQ(kstat, 0);
}

// A column that one thread reads again and again while another replaces it
// with new storage, filled aside and then put in place, is each time one
// put's data, whole: never storage still being filled.
TEST_F(Threads, ColumnReadsSeeNewStorageOnlyOnceItIsPut) {
    constexpr std::size_t ROWS = 4096;
    constexpr int PUTS = 200;
    int status = 0;
    int table = kelFitsTable(0, " ", &status);
    kelAddColumn(table, "N", KEL__INTTYPE, 0, nullptr, 0, " ", &status);
    std::atomic<bool> done{false};
    Texts wrong;
    std::thread reader([&] {
        int rstatus = 0;
        std::vector<std::int32_t> got(ROWS);
        while (!done && wrong.empty() && rstatus == 0) {
            std::size_t nelem = 0;
            kelGetColumnData(table, "N", 0.0F, 0.0, ROWS * sizeof(std::int32_t), got.data(), &nelem,
                             &rstatus);
            if (nelem != 0 && (nelem != ROWS || std::count(got.begin(), got.end(), got[0]) !=
                                                    static_cast<std::ptrdiff_t>(ROWS)))
                wrong.push_back("a read saw " + std::to_string(nelem) + " elements, not one put");
        }
        if (rstatus != 0) wrong.push_back("a read failed");
    });
    for (int put = 1; put <= PUTS && status == 0; ++put) {
        void *storage = nullptr;
        KelNewColumn *column =
            kelNewColumnData(table, "N", 0, ROWS * sizeof(std::int32_t), &storage, &status);
        if (column == nullptr) break;
        std::fill_n(static_cast<std::int32_t *>(storage), ROWS, put);
        kelPutNewColumnData(column, &status);
    }
    done = true;
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wrong, Texts{});
    EXPECT_EQ(intColumn(static_cast<KelFitsTable *>(kelI2P(table, &status)), &status),
              std::vector<int>(ROWS, PUTS));
    kelAnnul(table, &status);
}

// The product that fyrPcadc remembers from a primary HDU is the
// process's: a primary-HDU call on one thread gives the product to an
// extension call on another, on another file too (fyrScadc opens its file
// anew for each call), and a primary HDU without PRODUCT, on any thread,
// forgets it for all.
TEST_F(Threads, TheRememberedProductIsOneForTheProcess) {
    // fyrPcadc on HDU `hdu` of `path` on a thread of its own: the PRODUCT
    // there afterwards ("(none)" without one) and the first report.
    struct Call {
        std::string product;
        int status = 0;
        std::string report;
    };
    auto onAnotherThread = [](const std::string &path, int hdu) {
        Call call;
        std::thread([&] {
            fitsfile *file = nullptr;
            int blockf = 0;
            fyrOpen(path.c_str(), "UPDATE", &file, &blockf, &call.status);
            int fstat = 0;
            fits_movabs_hdu(file, hdu, nullptr, &fstat);
            fyrPcadc(nullptr, file, &call.status);
            char value[FLEN_VALUE] = "";
            fits_read_key_str(file, "PRODUCT", value, nullptr, &fstat);
            call.product = fstat == 0 ? value : "(none)";
            if (pendingErrorCount() > 0) call.report = pendingErrorText(0);
            fyrtest::discardReports();
            int closed = 0;
            fyrClose(&file, &closed);
        }).join();
        return call;
    };
    pcadctest::makeFile(dir.file("primary.fits"), "made", {"DATA"});
    pcadctest::makeFile(dir.file("other.fits"), "other", {"WEIGHTS"});
    pcadctest::makeFile(dir.file("none.fits"), nullptr, {"DATA"});

    EXPECT_EQ(onAnotherThread(dir.file("primary.fits"), 1).status, 0);
    const Call extension = onAnotherThread(dir.file("other.fits"), 2);
    EXPECT_EQ(extension.status, 0) << extension.report;
    EXPECT_EQ(extension.product, "made_weights");

    EXPECT_EQ(onAnotherThread(dir.file("none.fits"), 1).status, FYR__ERROR);
    const Call forgotten = onAnotherThread(dir.file("primary.fits"), 2);
    EXPECT_EQ(forgotten.status, FYR__ERROR);
    EXPECT_EQ(forgotten.product, "(none)");
    EXPECT_EQ(forgotten.report, "FYR_PCADC: No product from a primary HDU is known; the "
                                "extension's PRODUCT is not written.");
}

// A channel of `alternates` world coordinate descriptions (the primary
// one and alternates A, B, ...), each of four cards, after one other card.
void fillWithDescriptions(int fc, int alternates, int *status) {
    kelEmptyFits(fc, status);
    kelPutFits(fc, card("OBJECT  = 'm31'").c_str(), 0, status);
    for (int a = 0; a < alternates; ++a) {
        const std::string letter = a == 0 ? " " : std::string(1, static_cast<char>('A' + a - 1));
        kelPutFits(fc, card("CTYPE1" + letter + " = 'RA---TAN'").c_str(), 0, status);
        kelPutFits(fc, card("CRPIX1" + letter + " = 1.0").c_str(), 0, status);
        kelPutFits(fc, card("CRVAL1" + letter + " = " + std::to_string(a) + ".5").c_str(), 0,
                   status);
        kelPutFits(fc, card("CDELT1" + letter + " = 0.001").c_str(), 0, status);
    }
}

// fyrFc2hd beside fyrClean on one channel writes the channel as it was
// before the clean or after it, never half cleaned: each call holds the
// channel for its whole run, though both are many calls of the object
// library.
TEST_F(Threads, AHeaderIsWrittenWholeBesideACleanOfItsChannel) {
    fyrtest::Deadline deadline{120};
    constexpr int ALTERNATES = 27;
    constexpr int ROUNDS = 150;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    Texts wrong;
    for (int round = 0; round < ROUNDS && wrong.empty(); ++round) {
        fillWithDescriptions(fc, ALTERNATES, &status);
        ASSERT_EQ(status, 0);
        fitsfile *out = nullptr;
        fyrNew(dir.file("whole.fits").c_str(), 1, 1, &out, &status);
        ASSERT_EQ(status, 0);
        std::atomic<int> ready{0};
        auto together = [&ready] {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
        };
        int cleanStatus = 0;
        int writeStatus = 0;
        std::thread cleaner([&] {
            together();
            fyrClean(static_cast<KelFitsChan *>(kelI2P(fc, &cleanStatus)), &cleanStatus);
        });
        std::thread writer([&] {
            together();
            fyrFc2hd(static_cast<KelFitsChan *>(kelI2P(fc, &writeStatus)), 0, out, &writeStatus);
        });
        cleaner.join();
        writer.join();
        EXPECT_EQ(cleanStatus, 0);
        EXPECT_EQ(writeStatus, 0);
        int keys = 0;
        int fstat = 0;
        fits_get_hdrspace(out, &keys, nullptr, &fstat);
        int descriptions = 0;
        for (int k = 1; k <= keys; ++k) {
            char record[FLEN_CARD] = "";
            fits_read_record(out, k, record, &fstat);
            if (std::string_view(record).starts_with("CTYPE1")) ++descriptions;
        }
        fyrClose(&out, &status);
        if (descriptions != 0 && descriptions != ALTERNATES)
            wrong.push_back("round " + std::to_string(round) + " wrote " +
                            std::to_string(descriptions) + " of the " + std::to_string(ALTERNATES) +
                            " descriptions");
    }
    kelAnnul(fc, &status);
    EXPECT_EQ(wrong, Texts{});
}

// Threads failing at once on files of their own: CFITSIO's one message
// stack must not lend a thread's messages, which name its file, to another
// thread's report. Every report names the thread's own file or none.
TEST_F(Threads, FailuresAtOnceReportOnlyTheirOwnFiles) {
    fyrtest::Deadline deadline{120};
    constexpr int FAILURES = 200;
    std::vector<Texts> wrong(THREADS);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            const std::string mine = "absent-T" + std::to_string(t) + "-";
            ++ready;
            while (ready.load() < THREADS)
                std::this_thread::yield();
            for (int i = 0; i < FAILURES; ++i) {
                int status = 0;
                int blockf = 0;
                fitsfile *file = nullptr;
                fyrOpen(dir.file(mine + std::to_string(i) + ".fits").c_str(), "READ", &file,
                        &blockf, &status);
                if (status != FYR__ERROR) wrong[t].push_back("an absent file opened");
                for (const std::string &text : fyrtest::pendingTexts()) {
                    const std::size_t named = text.find("absent-T");
                    if (named != std::string::npos && text.compare(named, mine.size(), mine) != 0)
                        wrong[t].push_back(text);
                }
                fyrtest::discardReports();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(wrong[t], Texts{}) << "thread " << t;
}

// Parameters are shared by the process: each thread names its own, creates
// the file it names through fyrCreat and asks for one that cannot exist;
// each value and each report stays with its thread.
TEST_F(Threads, EachThreadsParametersAndTheirReports) {
    clearParameters();
    std::vector<Texts> problems(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t, &problems] {
            Texts &wrong = problems[t];
            std::string name = "OUT" + std::to_string(t);
            std::string file = "t" + std::to_string(t) + ".fits";
            for (int round = 0; round < PARAMETER_ROUNDS; ++round) {
                int status = 0;
                setParameter(name.c_str(), file.c_str(), &status);
                fitsfile *fptr = nullptr;
                fyrCreat(name.c_str(), 1, 1, &fptr, &status);
                fyrClose(&fptr, &status);
                char value[FYR__MXPTH];
                int index = 0;
                findParameter(name.c_str(), &index, &status);
                parameterFileName(index, value, FYR__MXPTH, &status);
                if (status != 0 || std::string(value, file.size()) != file)
                    wrong.push_back(name + ": status " + std::to_string(status));
                getParameterString("1BAD", value, FYR__MXPTH, &status);
                if (status != PARAM__UNKNOWN || pendingErrorCount() != 1)
                    wrong.push_back(name + ": " + std::to_string(pendingErrorCount()) +
                                    " reports pending for one failure");
                annulErrors(&status);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(problems[t], Texts{}) << "thread " << t;
    clearParameters();
}

} // namespace
