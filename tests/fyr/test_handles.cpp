// Handles of one process on one file: a READ and an UPDATE handle never
// both open (the reader would read from the disk what the writer's buffers
// have moved), names that would write into a copy in memory refused for
// every open for writing, and a close after a change of folder working on
// the file that was opened, not on one of the same name in the new folder.
#include "routine_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace fyrtest;

std::string bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t modeOf(const std::string &path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class Handles : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        makeFitsFile("shared.fit", "shared");
        usedBefore = unitsInUse();
    }
    int usedBefore = 0;
};

const std::string HELD_FOR_WRITING =
    " is open for writing in this process, so it is not opened for reading.";
const std::string HELD_FOR_READING =
    " is open for reading in this process, so it is not opened for writing.";

// The second handle is refused, under whatever name it reaches the file,
// while the first is open; after the first one's close it opens.
TEST_F(Handles, AReadAndAnUpdateHandleOfOneFileAreNeverBothOpen) {
    struct Case {
        const char *first;
        const char *second;
        std::string secondName;
        std::string report;
    };
    const Case cases[] = {
        {"UPDATE", "READ", "shared.fit", "FYR_OPEN: The FITS file shared.fit" + HELD_FOR_WRITING},
        {"UPDATE", "READ", "./shared.fit[1]",
         "FYR_OPEN: The FITS file ./shared.fit[1]" + HELD_FOR_WRITING},
        {"READ", "UPDATE", "shared.fit", "FYR_OPEN: The FITS file shared.fit" + HELD_FOR_READING},
        {"READ", "UPDATE", "./shared.fit[2]",
         "FYR_OPEN: The FITS file ./shared.fit[2]" + HELD_FOR_READING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", then " + c.second + " " + c.secondName);
        const std::string before = bytesOf("shared.fit");
        int status = 0;
        int first = openUnit("shared.fit", c.first, &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        int second = openUnit(c.secondName, c.second, &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), Texts{c.report});
        EXPECT_EQ(second, FYR__NOLUN);
        discardReports();
        status = 0;
        fyr_close_(&first, &status);
        EXPECT_EQ(bytesOf("shared.fit"), before);
        second = openUnit(c.secondName, c.second, &status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        fyr_close_(&second, &status);
        EXPECT_EQ(unitsInUse(), usedBefore);
    }
}

// The rule is the process's, not a thread's: a handle one thread holds
// for reading keeps another thread from opening the file for writing.
TEST_F(Handles, AHandleOfAnotherThreadCountsAlike) {
    int status = 0;
    int reader = openUnit("shared.fit", "READ", &status);
    ASSERT_EQ(status, 0);
    int writerStatus = 0;
    Texts writerReports;
    std::thread([&] {
        int writer = openUnit("shared.fit", "UPDATE", &writerStatus);
        writerReports = pendingTexts();
        discardReports();
        int closed = 0;
        fyr_close_(&writer, &closed);
    }).join();
    EXPECT_EQ(writerStatus, FYR__ERROR);
    EXPECT_EQ(writerReports, Texts{"FYR_OPEN: The FITS file shared.fit" + HELD_FOR_READING});
    fyr_close_(&reader, &status);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// Two handles of one mode and one name still share the file, as before.
TEST_F(Handles, HandlesOfOneModeOpenTogether) {
    for (const char *mode : {"READ", "UPDATE"}) {
        int status = 0;
        int first = openUnit("shared.fit", mode, &status);
        int second = openUnit("shared.fit[1]", mode, &status);
        EXPECT_EQ(status, 0) << mode << ::testing::PrintToString(pendingTexts());
        fyr_close_(&second, &status);
        fyr_close_(&first, &status);
    }
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// A name that opens a copy in memory is refused for update, with the file
// as it was and nothing left open; for reading it opens.
TEST_F(Handles, AnUpdateOfACopyInMemoryIsRefused) {
    makeFitsFile("events.fits", "events", 0);
    appendEventsTable("events.fits");
    const std::string before = bytesOf("events.fits");
    for (const std::string name : {"events.fits[EVENTS][col A]", "events.fits[EVENTS][#row>1]"}) {
        SCOPED_TRACE(name);
        int status = 0;
        int unit = openUnit(name, "UPDATE", &status);
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), Texts{"FYR_OPEN: The FITS file name " + name +
                                        " selects a copy of the file in memory, so nothing "
                                        "written would reach the disk."});
        EXPECT_EQ(unit, FYR__NOLUN);
        discardReports();
        status = 0;
        unit = openUnit(name, "READ", &status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        fyr_close_(&unit, &status);
    }
    EXPECT_EQ(bytesOf("events.fits"), before);
    EXPECT_EQ(unitsInUse(), usedBefore);
}

// A folder of its own, with a file f.fit of the label `label`.
void makeFolderWith(const std::string &folder, const std::string &file, const std::string &label,
                    mode_t mode) {
    std::filesystem::create_directory(folder);
    makeFitsFile(folder + "/" + file, label, 0);
    chmod((folder + "/" + file).c_str(), mode);
}

// Files opened by a relative name, then a change of folder before the
// close: the close flushes, checks and finishes the file it opened. The
// other folder's file of the same name is left byte for byte and mode for
// mode as it was.
TEST_F(Handles, ACloseAfterAChangeOfFolderWorksOnTheFileOpened) {
    makeFolderWith("a", "f.fit", "a", 0640);
    makeFolderWith("b", "f.fit", "b", 0600);
    const std::string other = bytesOf("b/f.fit");
    const std::string home = std::filesystem::current_path();
    struct Writer {
        const char *label;
        std::function<int(int *status)> open;
    };
    const Writer writers[] = {
        {"update", [](int *status) { return openUnit("f.fit", "UPDATE", status); }},
        {"overwrite", [](int *status) { return newUnit("f.fit", true, status); }},
    };
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.label);
        ASSERT_EQ(chdir("a"), 0);
        int status = 0;
        int unit = writer.open(&status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        // Grown well beyond the other folder's file.
        int fstat = 0;
        for (int i = 0; i < 100; ++i)
            fits_write_key_lng(fileOf(unit), ("K" + std::to_string(i)).c_str(), i, "", &fstat);
        ASSERT_EQ(fstat, 0);
        ASSERT_EQ(chdir("../b"), 0);
        fyr_close_(&unit, &status);
        ASSERT_EQ(chdir(home.c_str()), 0);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        discardReports();
        EXPECT_EQ(bytesOf("b/f.fit"), other);
        EXPECT_EQ(modeOf("b/f.fit"), 0600u);
        EXPECT_EQ(modeOf("a/f.fit"), 0640u);
        std::vector<std::string> inA;
        for (const auto &entry : std::filesystem::directory_iterator("a"))
            inA.push_back(entry.path().filename().string());
        EXPECT_EQ(inA, std::vector<std::string>{"f.fit"}) << "the old file was left aside";
        fitsfile *written = nullptr;
        long value = -1;
        fits_open_file(&written, "a/f.fit", READONLY, &fstat);
        fits_read_key_lng(written, "K99", &value, nullptr, &fstat);
        fits_close_file(written, &fstat);
        EXPECT_EQ(fstat, 0);
        EXPECT_EQ(value, 99);
    }
}

} // namespace
