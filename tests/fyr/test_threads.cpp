// Eight threads at once, each with its own channels, key maps, histories
// and files, calling the C binding, the object library through kel.h, the
// history service and the error service: every result is checked. The ThreadSanitizer tree runs
// this program too (FYR_TSAN), so a race in the shared state shows there.
//
// Worker threads make no GoogleTest assertion: each writes what went wrong
// into its own list, which the main thread checks after the join.
#include "header_test.h"
#include "routine_test.h"

#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/history.h>
#include <fyrenv/kel.h>
#include <fyrenv/params.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using hdrtest::card;
using Texts = std::vector<std::string>;

constexpr int THREADS = 8;
constexpr int ROUNDS = 25;
constexpr int KEYS = 20;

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

    void oneRound(int round) {
        const std::string name = "thread" + std::to_string(thread_) + ".fits";
        int status = 0;

        // The header, made through kel.h.
        int fc = newChannel(&status);
        kelPutFits(fc, card("OBJECT  = '" + tag(round) + "'").c_str(), 0, &status);
        kelPutFits(fc, card("CTYPE1  = 'RA---TAN'").c_str(), 0, &status);
        kelPutFits(fc, card("CRVAL1  = " + std::to_string(thread_ * 1000 + round)).c_str(), 0,
                   &status);
        for (int k = 0; k < KEYS; ++k)
            kelPutFits(fc, card("KEY" + std::to_string(k) + "    = " + std::to_string(k)).c_str(),
                       0, &status);
        checkStatus(status, "making the header");
        check(kelNCard(fc, &status) == KEYS + 3, "the channel lost or gained cards");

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

        // Written with the C binding, then read back from a file that the
        // thread opens with CFITSIO itself.
        // With a history of the thread's own dataset: its HISTORY section
        // goes through the common area that the routines share.
        int dataset = historyOpen(tag(round).c_str(), nullptr, "NORMAL", &status);
        int record =
            historyAddRecord(dataset, nullptr, "THREADS", "user", "host", 40, nullptr, &status);
        historyAddText(dataset, record, ("line of " + tag(round)).c_str(), &status);
        checkStatus(status, "making the history");

        fitsfile *out = nullptr;
        fyrNew(name.c_str(), 1, 1, &out, &status);
        fyrFc2hd(pointerOf(fc), 0, out, &status);
        fyrWhisr(dataset, out, &status);
        fyrClose(&out, &status);
        historyClose(dataset, &status);
        checkStatus(status, "writing " + name);

        fitsfile *in = nullptr;
        int fstat = 0;
        fits_open_file(&in, name.c_str(), READONLY, &fstat);
        check(fstat == 0, "CFITSIO could not open " + name);
        int back = newChannel(&status);
        fyrHd2fc(in, pointerOf(back), &status);
        checkStatus(status, "reading " + name);
        char value[72];
        check(kelGetFitsS(back, "OBJECT", value, sizeof value, &status) == 1 &&
                  std::string(value).substr(0, tag(round).size()) == tag(round),
              "OBJECT came back wrong: another thread's header?");
        int crval = -1;
        check(kelGetFitsI(back, "CRVAL1", &crval, &status) == 1 && crval == thread_ * 1000 + round,
              "CRVAL1 came back wrong");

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
        if (round % 5 == 0) fyrShowHeader(in, 0, &status);
        fits_close_file(in, &fstat);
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

TEST_F(Threads, EachThreadsChannelsFilesAndReportsStayItsOwn) {
    const int unitsBefore = fyrtest::unitsInUse();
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
    kelAnnul(shared, &kstat);
    EXPECT_EQ(kstat, 0);
    // Every listing came out whole: each header lists its OBJECT card.
    int objects = 0;
    for (const std::string &line : shown.messages)
        if (line.rfind("OBJECT  = 'T", 0) == 0) ++objects;
    EXPECT_EQ(objects, THREADS * ((ROUNDS + 4) / 5));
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
            for (int round = 0; round < ROUNDS; ++round) {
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
