// The write lock of fyr_open for UPDATE, fyr_new and fyr_scadc, between two
// real processes: a second writer is refused with a report while the first
// holds the file, a reader never is, and the lock holds until the first
// writer's last close -- not until some other descriptor of the file in
// its process is closed.
#include "cfitsio_private.h"
#include "routine_test.h"

#include <fyrenv/params.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

using namespace fyrtest;

// A second process, forked before the test opens anything, that waits
// until it is let go and then runs `work`; it succeeds when `work` returns
// true. What went wrong in it goes to standard error.
class SecondProcess {
  public:
    explicit SecondProcess(const std::function<bool()> &work) {
        if (pipe(go_) != 0) throw std::runtime_error("cannot make a pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(go_[1]);
            char letGo = 0;
            bool ran = read(go_[0], &letGo, 1) == 1 && work();
            std::fflush(stderr);
            _exit(ran ? 0 : 1);
        }
        close(go_[0]);
    }
    SecondProcess(const SecondProcess &) = delete;
    SecondProcess &operator=(const SecondProcess &) = delete;
    ~SecondProcess() { finish(false); }

    // Lets it run and waits for its end: whether its work succeeded.
    bool succeeds() { return finish(true); }

  private:
    bool finish(bool letGo) {
        if (pid_ <= 0) return false;
        char go = 'g';
        bool sent = letGo && write(go_[1], &go, 1) == 1;
        close(go_[1]);
        int waited = 0;
        waitpid(pid_, &waited, 0);
        pid_ = 0;
        return sent && WIFEXITED(waited) && WEXITSTATUS(waited) == 0;
    }
    int go_[2] = {-1, -1};
    pid_t pid_ = 0;
};

// Whether the call left `status` and exactly the reports `want` (none: it
// succeeded); says what it got otherwise.
bool leftExactly(int status, const Texts &want) {
    Texts got = pendingTexts();
    bool right = (want.empty() ? status == 0 : status == FYR__ERROR) && got == want;
    if (!right)
        std::fprintf(stderr, "status %d, reports %s\n", status,
                     ::testing::PrintToString(got).c_str());
    discardReports();
    return right;
}

const std::string FILE_NAME = "shared.fit";

struct SecondWriter {
    const char *label;
    std::function<int(int *status)> attempt; // the unit it got
    Texts reports;                           // what it must report while the file is held
};

const std::vector<SecondWriter> &secondWriters() {
    static const std::vector<SecondWriter> writers = {
        {"open for update",
         [](int *status) { return openUnit(FILE_NAME, "UPDATE", status); },
         {"FYR_OPEN: Another process is writing the FITS file " + FILE_NAME +
          ", so it is not opened for writing."}},
        {"overwrite",
         [](int *status) { return newUnit(FILE_NAME, true, status); },
         {"Error creating the FITS file " + FILE_NAME + ": another process is writing " +
          FILE_NAME + ", so it is not replaced."}},
        {"CADC headers by parameter",
         [](int *status) {
             int setting = 0;
             setParameter("OUT", FILE_NAME.c_str(), &setting);
             int prov = VOX__NULL;
             std::string param = "OUT";
             fyr_scadc_(&prov, param.data(), status, 3);
             return FYR__NOLUN;
         },
         {"FYR_SCADC: Another process is writing the FITS file " + FILE_NAME +
          ", so it is not opened for writing."}},
        {"reader", [](int *status) { return openUnit(FILE_NAME, "READ", status); }, {}},
    };
    return writers;
}

// The second writer's attempt, checked, and its file closed again.
bool attemptIsAsExpected(const SecondWriter &writer, const Texts &want) {
    int status = 0;
    int unit = writer.attempt(&status);
    bool right = leftExactly(status, want);
    if (!right) std::fprintf(stderr, "%s\n", writer.label);
    status = 0;
    fyr_close_(&unit, &status);
    return right && leftExactly(status, {});
}

class WriteLock : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        clearParameters();
        // A file of the PRODUCT fyr_scadc needs.
        writePrimaryWithCards(FILE_NAME, {"PRODUCT = 'reduced'"});
    }
    void TearDown() override {
        clearParameters();
        RoutineTest::TearDown();
    }
};

// Each first writer (an open for update, a create) against each second
// one: refused with its report while the first holds the file; readers
// are not held up.
TEST_F(WriteLock, ASecondProcessCannotWriteWhileTheFirstDoes) {
    const std::vector<std::pair<const char *, std::function<int(int *)>>> firstWriters = {
        {"open for update", [](int *status) { return openUnit(FILE_NAME, "UPDATE", status); }},
        {"create", [](int *status) { return newUnit(FILE_NAME, true, status); }},
    };
    for (const auto &[firstLabel, first] : firstWriters) {
        for (const SecondWriter &second : secondWriters()) {
            // A file only begun has no header to read yet.
            if (second.reports.empty() && std::string_view(firstLabel) == "create") continue;
            SCOPED_TRACE(std::string(firstLabel) + ", then " + second.label);
            SecondProcess other([&] { return attemptIsAsExpected(second, second.reports); });
            int status = 0;
            int unit = first(&status);
            ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
            EXPECT_TRUE(other.succeeds());
            fyr_close_(&unit, &status);
            EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        }
    }
}

// The same process opens its file for update twice (CFITSIO shares the
// handle), closes one of them and some other descriptor of the file: the
// lock holds, as a classic POSIX lock would not. The last close ends it.
TEST_F(WriteLock, TheLockHoldsUntilTheLastCloseOfTheWriter) {
    const SecondWriter &update = secondWriters().front();
    SecondProcess whileHeld([&] { return attemptIsAsExpected(update, update.reports); });
    SecondProcess afterwards([&] { return attemptIsAsExpected(update, {}); });
    int status = 0;
    int unit = openUnit(FILE_NAME, "UPDATE", &status);
    int again = openUnit(FILE_NAME, "UPDATE", &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(fyr::cfitsio::sharedFile(fileOf(unit)), fyr::cfitsio::sharedFile(fileOf(again)))
        << "CFITSIO's handle is not shared";
    fyr_close_(&again, &status);
    close(open(FILE_NAME.c_str(), O_RDWR));
    EXPECT_TRUE(whileHeld.succeeds());
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_TRUE(afterwards.succeeds());
}

// A child made after the open that never touches the file: once the
// parent has closed it, the parent (and any other process) can write the
// file again, though the child still runs.
TEST_F(WriteLock, AChildThatNeverTouchesTheFileKeepsNoLock) {
    const std::vector<std::pair<const char *, std::function<int(int *)>>> writers = {
        {"open for update", [](int *status) { return openUnit(FILE_NAME, "UPDATE", status); }},
        {"create", [](int *status) { return newUnit(FILE_NAME, true, status); }},
    };
    for (const auto &[label, writer] : writers) {
        SCOPED_TRACE(label);
        int status = 0;
        int unit = writer(&status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        int letGo[2];
        ASSERT_EQ(pipe(letGo), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go = 0;
            close(letGo[1]);
            _exit(read(letGo[0], &go, 1) == 1 ? 0 : 1);
        }
        close(letGo[0]);
        fyr_close_(&unit, &status);
        int again = openUnit(FILE_NAME, "UPDATE", &status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        discardReports();
        status = 0;
        fyr_close_(&again, &status);
        char go = 'g';
        EXPECT_EQ(write(letGo[1], &go, 1), 1);
        close(letGo[1]);
        waitpid(child, nullptr, 0);
    }
}

// A compressed file is written at its close, from memory: while its
// writer holds it, another process cannot replace it.
TEST_F(WriteLock, CompressedOutputIsLockedLikeAnyOther) {
    const std::string name = "out.fits.gz";
    const SecondWriter overwrite{"overwrite",
                                 [&](int *status) { return newUnit(name, true, status); },
                                 {"Error creating the FITS file " + name +
                                  ": another process is writing " + name +
                                  ", so it is not replaced."}};
    SecondProcess other([&] { return attemptIsAsExpected(overwrite, overwrite.reports); });
    int status = 0;
    int unit = newUnit(name, true, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_TRUE(other.succeeds());
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    fitsfile *written = nullptr;
    int fstat = 0;
    fits_open_file(&written, name.c_str(), READONLY, &fstat);
    fits_close_file(written, &fstat);
    EXPECT_EQ(fstat, 0) << "the first writer's file was lost";
}

} // namespace
