// Dataset history service: datasets and their records, the items read back
// padded to the caller's width, the lines handed to a callback in batches
// with the Fortran binding's conventions, and the refusals.
#include "support.h"
#include <fyrenv/history.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Exercises the history calls on a dataset that the fixture opens before each test and closes
// after it. Tests add records and text lines, then read items back through the fixture's helper or
// have the lines handed to a callback. The callback gets no context argument, so it stores what it
// sees through the file-level pointer seen, which a test must aim at its own local object before
// asking for output. Refusals sit in a table of small functions, each run as its own test that
// expects the general status and exactly one report.
const char CREATED[] = "2009-JAN-05 13:22:41.000";

class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override { fyrtest::discardReports(); }
    // Closes with a status of its own, since several tests end with the fixture's status set.
    // Reports are dropped after the close, so that whatever it leaves does not reach the next
    // test.
    void TearDown() override {
        int ending = 0;
        historyClose(dataset, &ending);
        fyrtest::discardReports();
    }
    // The buffer holds exactly the width asked for, with no room for a NUL, and starts as question
    // marks. Comparing the whole string therefore checks the padding, and a call that writes
    // nothing is plain to see.
    std::string item(const char *name, int record, int width = 30) {
        std::string value(static_cast<std::size_t>(width), '?');
        historyInfo(dataset, name, record, value.data(), width, &status);
        return value;
    }
    int status = 0;
    // Opened while the fixture is constructed, so status must be declared, and thus initialised,
    // before it.
    int dataset = historyOpen("m31_flat", CREATED, "UPDATE", &status);
};

// What the callback was handed: each call's lines, and their length.
struct Calls {
    std::vector<Texts> batches;
    std::vector<std::size_t> lengths;
};
Calls *seen = nullptr;
int stopAfter = -1;

// The lines lie end to end in one block without terminators, and the length of each comes by value
// as the last argument. With a length of 12, the second line starts at offset 12. On the call
// numbered stopAfter the callback raises status 42; a stopAfter of -1 matches no count.
void callback(const int *nlines, const char *text, int *status, std::size_t length) {
    Texts lines;
    for (int i = 0; i < *nlines; ++i)
        lines.emplace_back(text + static_cast<std::size_t>(i) * length, length);
    seen->batches.push_back(lines);
    seen->lengths.push_back(length);
    if (static_cast<int>(seen->batches.size()) == stopAfter) *status = 42;
}

TEST_F(HistoryTest, ItemsComeBackPaddedOrCutToTheCallersWidth) {
    int record = historyAddRecord(dataset, "2010-FEB-28 01:02:03.456", "KAPPA:ADD", "ann", "node7",
                                  72, nullptr, &status);
    EXPECT_EQ(record, 1);
    EXPECT_EQ(
        historyAddRecord(dataset, nullptr, "KAPPA:SUB", "bob", "node8", 60, "m31_dark", &status),
        2);
    int count = -1;
    historyRecordCount(dataset, &count, &status);
    EXPECT_EQ(count, 2);
    // The date layout is exactly 24 characters long, so a width of 24 shows it with neither
    // padding nor cutting.
    EXPECT_EQ(item("CREATED", 0, 24), CREATED);
    // The item name is given in lower case here, and case makes no difference.
    EXPECT_EQ(item("mode", 0, 8), "UPDATE  ");
    EXPECT_EQ(item("DATE", 1, 26), "2010-FEB-28 01:02:03.456  ");
    EXPECT_EQ(item("APPLICATION", 1, 5), "KAPPA") << "cut to the width";
    EXPECT_EQ(item("USER", 1, 4), "ann ");
    EXPECT_EQ(item("HOST", 2, 6), "node8 ");
    EXPECT_EQ(item("WIDTH", 1, 11), "72         ");
    EXPECT_EQ(item("REFERENCE", 1, 10), "m31_flat  ") << "the dataset's own by default";
    EXPECT_EQ(item("REFERENCE", 2, 10), "m31_dark  ");
    // Record 2 was given no date, so its value depends on the clock. Only the separators at
    // offsets 4, 8, 11 and 20 can be compared.
    std::string now = item("DATE", 2, 24);
    EXPECT_EQ(now.substr(4, 1) + now.substr(8, 1) + now.substr(11, 1) + now.substr(20, 1), "-- .")
        << "a record made now has the date layout: " << now;
    EXPECT_EQ(status, 0);
}

TEST_F(HistoryTest, LinesReachTheCallbackInOrderInBatchesPaddedToTheWidth) {
    int record = historyAddRecord(dataset, nullptr, "app", "u", "h", 12, nullptr, &status);
    Texts expected;
    for (int i = 1; i <= 20; ++i) {
        std::string line = "line " + std::to_string(i);
        historyAddText(dataset, record, line.c_str(), &status);
        // The line is padded only after it was added, so the blanks in the output must come from
        // the service.
        line.resize(12, ' ');
        expected.push_back(line);
    }
    Calls calls;
    seen = &calls;
    stopAfter = -1;
    historyOutput(dataset, record, callback, &status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(calls.batches.size(), 1U) << "twenty lines come in more than one call";
    // Joining the batches checks order and content without fixing how many lines one call carries.
    Texts all;
    for (const Texts &batch : calls.batches)
        all.insert(all.end(), batch.begin(), batch.end());
    EXPECT_EQ(all, expected);
    for (std::size_t length : calls.lengths)
        EXPECT_EQ(length, 12U);

    Calls stopped;
    // A fresh object makes the count start at zero, so the first call is the one that raises 42.
    seen = &stopped;
    stopAfter = 1;
    historyOutput(dataset, record, callback, &status);
    EXPECT_EQ(status, 42) << "the callback's status is returned";
    EXPECT_EQ(stopped.batches.size(), 1U) << "and stops the calls";
}

TEST_F(HistoryTest, ARecordWithoutLinesMakesNoCall) {
    int record = historyAddRecord(dataset, nullptr, "app", "u", "h", 12, nullptr, &status);
    Calls calls;
    seen = &calls;
    historyOutput(dataset, record, callback, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(calls.batches.empty());
}

// The functions capture nothing, so they convert to plain pointers. A null report marks a text
// that contains a varying dataset number, of which only a fixed part is compared.
struct Refusal {
    const char *name;
    void (*call)(int dataset, int *status);
    const char *report;
};

const Refusal REFUSALS[] = {
    {"BadDate",
     [](int d, int *s) {
         historyAddRecord(d, "2009-Jan-05 13:22:41.000", "a", "u", "h", 8, nullptr, s);
     },
     "historyAddRecord: \"2009-Jan-05 13:22:41.000\" is not a date laid out as 2009-JAN-05 "
     "13:22:41.000."},
    {"BadWidth", [](int d, int *s) { historyAddRecord(d, nullptr, "a", "u", "h", 0, nullptr, s); },
     "historyAddRecord: a record's width must be 1 to 512, not 0."},
    {"LongLine",
     [](int d, int *s) {
         // This record is accepted, which leaves the status clear for the line of five characters
         // to be refused on its own account.
         int r = historyAddRecord(d, nullptr, "a", "u", "h", 4, nullptr, s);
         historyAddText(d, r, "12345", s);
     },
     "historyAddText: a line of 5 characters is longer than the record's width of 4."},
    {"UnknownItem",
     [](int d, int *s) {
         char value[8];
         // Record 0 stands for the history as a whole, whereas DATE belongs to single records.
         historyInfo(d, "DATE", 0, value, 8, s);
     },
     "historyInfo: \"DATE\" is no item of the history as a whole."},
    {"NoSuchRecord",
     [](int d, int *s) {
         char value[8];
         historyInfo(d, "USER", 1, value, 8, s);
     },
     "historyInfo: there is no history record 1; the history has 0."},
    {"NoSuchDataset",
     [](int d, int *s) {
         int count = 0;
         historyRecordCount(d + 1000, &count, s);
     },
     nullptr},
    {"LongMode", [](int, int *s) { historyOpen("x", nullptr, "TOOLONGMODE", s); },
     "historyOpen: the update mode \"TOOLONGMODE\" has more than 8 characters."},
};

void PrintTo(const Refusal &refusal, std::ostream *out) {
    *out << refusal.name;
}

class HistoryRefusal : public HistoryTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HistoryRefusal, IsReportedWithTheGeneralStatus) {
    GetParam().call(dataset, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    Texts reports = fyrtest::pendingTexts();
    ASSERT_EQ(reports.size(), 1U);
    if (GetParam().report != nullptr) {
        EXPECT_EQ(reports[0], GetParam().report);
    } else {
        EXPECT_NE(reports[0].find("names no open dataset"), std::string::npos) << reports[0];
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HistoryTest, NothingIsDoneWhileTheStatusIsSetAndCloseForgetsTheDataset) {
    status = 7;
    EXPECT_EQ(historyAddRecord(dataset, nullptr, "a", "u", "h", 8, nullptr, &status), 0);
    std::string value = item("MODE", 0, 4);
    EXPECT_EQ(value, "????");
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(fyrtest::pendingTexts().empty());

    status = 0;
    historyClose(dataset, &status);
    int count = -1;
    historyRecordCount(dataset, &count, &status);
    EXPECT_EQ(status, ERR__GENERAL) << "a closed dataset is gone";
    EXPECT_EQ(count, -1);
    // Keeps TearDown from closing the same dataset a second time.
    dataset = 0;
}

} // namespace
