// The entry-point boundary under allocation failure: each allocation of a
// call is made to fail in turn (and, for the error service, every one from
// some point on), and the call must come back with a report and a status,
// or for a call without a status with a report and a status at the next
// call that has one; never with an exception or an abort.
#include "failing_new.h"
#include "fyr_routines.h"
#include "header_test.h"
#include "support.h"
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fyrtest::FailingAllocations;
using Texts = std::vector<std::string>;

// Longer than any small-string buffer, so that keeping it allocates.
const char *const LONG_VALUE = "a token value long enough to need memory of its own";

// Sweeps of this many allocations are enough: each call below makes fewer.
constexpr long MAX_SWEEP = 400;

class Boundary : public ::testing::Test {
  protected:
    void SetUp() override { fyrtest::discardReports(); }
    void TearDown() override { fyrtest::discardReports(); }
};

// Shows the pending reports, as a caller would, and returns the lines.
Texts flushed() {
    fyrtest::Shown shown;
    int status = 0;
    flushErrors(&status);
    EXPECT_EQ(status, 0) << "flushing with memory to spare";
    return shown.errors;
}

// "<routine>: ran out of memory.", the boundary's report.
bool isOutOfMemoryReport(const std::string &text) {
    const std::string tail = ": ran out of memory.";
    if (text.size() <= tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string routine = text.substr(0, text.size() - tail.size());
    return std::all_of(routine.begin(), routine.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// N from "! N error report(s) could not be kept: memory ran out.", or -1.
int lostCount(const std::string &line) {
    int count = -1;
    char rest[64] = "";
    if (std::sscanf(line.c_str(), "! %d error %63[^\n]", &count, rest) != 2) return -1;
    std::string expected = count == 1 ? "report could not be kept: memory ran out."
                                      : "reports could not be kept: memory ran out.";
    return rest == expected ? count : -1;
}

TEST_F(Boundary, FailedSetTokenIsReportedByTheNextReport) {
    long sweep = 0;
    for (; sweep < MAX_SWEEP; ++sweep) {
        int status = 0;
        long refused = 0;
        {
            FailingAllocations failing(sweep, false);
            setToken("VALUE", LONG_VALUE);
            refused = failing.refused();
        }
        reportError(" ", "Value: ^VALUE", &status);
        EXPECT_EQ(status, ERR__GENERAL);
        Texts shown = flushed();
        if (refused == 0) {
            EXPECT_EQ(shown, (Texts{std::string("! Value: ") + LONG_VALUE}));
            break;
        }
        // The token was not set: neither its new value nor an old one.
        EXPECT_EQ(shown, (Texts{"! setToken: ran out of memory.", "! Value: ^VALUE"}))
            << "allocation " << sweep;
    }
    EXPECT_GT(sweep, 0) << "setToken never allocated";
    EXPECT_LT(sweep, MAX_SWEEP);
}

TEST_F(Boundary, FailedSetTokenSetsTheStatusOfTheNextCallThatTakesOne) {
    {
        FailingAllocations failing(0, false);
        setToken("VALUE", LONG_VALUE);
    }
    char buffer[80];
    int length = -1;
    int status = 0;
    loadMessage(" ", "Value: ^VALUE", buffer, sizeof buffer, &length, &status);
    EXPECT_EQ(status, ERR__GENERAL) << "the failure must not pass as a success";
    EXPECT_EQ(length, -1) << "loadMessage then works as with a status set";
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"setToken: ran out of memory."}));
}

TEST_F(Boundary, EachFailedAllocationOfAReportLeavesACountOrTheReport) {
    long sweep = 0;
    for (; sweep < MAX_SWEEP; ++sweep) {
        int status = 0;
        long refused = 0;
        {
            FailingAllocations failing(sweep, false);
            setTokenInt("N", 12345);
            setToken("VALUE", LONG_VALUE);
            reportError("SOME_LONG_ERROR_NAME", "Report ^N of ^VALUE", &status);
            refused = failing.refused();
        }
        EXPECT_EQ(status, ERR__GENERAL) << "allocation " << sweep;
        Texts shown = flushed();
        if (refused == 0) {
            EXPECT_EQ(shown, (Texts{std::string("! Report 12345 of ") + LONG_VALUE}));
            break;
        }
        ASSERT_FALSE(shown.empty()) << "allocation " << sweep << ": the failure left no trace";
        bool tokenFailed = shown[0] == "! setToken: ran out of memory." ||
                           shown[0] == "! setTokenInt: ran out of memory.";
        bool reportLost = shown[0] == "! 1 error report could not be kept: memory ran out.";
        EXPECT_TRUE(tokenFailed || reportLost) << "allocation " << sweep << ": " << shown[0];
        EXPECT_EQ(shown.size(), tokenFailed ? 2u : 1u) << "allocation " << sweep;
    }
    EXPECT_LT(sweep, MAX_SWEEP);
}

// Every text here is too long for a small-string buffer, so that nothing
// can be kept without memory.
TEST_F(Boundary, WithNoMemoryAtAllReportsAreCountedAndShownLater) {
    int status = 0;
    int flushStatus = 0;
    {
        FailingAllocations failing(0, true);
        setToken("VALUE", LONG_VALUE);
        reportError(" ", "the first report, which cannot be kept: ^VALUE", &status);
        reportError(" ", "the second report, which cannot be kept either", &status);
        flushErrors(&flushStatus);
    }
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(flushStatus, ERR__GENERAL) << "a flush that could show nothing is no success";
    Texts shown = flushed();
    ASSERT_EQ(shown.size(), 1u);
    // The token's note and the two reports at least; the failed flush adds
    // its own report (and that report's token), lost as well.
    EXPECT_GE(lostCount(shown[0]), 3) << shown[0];
}

TEST_F(Boundary, MarksAndContextsNeedNoMemory) {
    int status = 0;
    {
        FailingAllocations failing(0, true);
        markErrors();
        beginErrorContext(&status);
        endErrorContext(&status);
        releaseErrors();
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(flushed().empty());
}

TEST_F(Boundary, KelCallsReportRunningOutOfMemoryAndKeepTheirObjectsWhole) {
    std::vector<std::string> cards;
    for (int k = 0; k < 40; ++k)
        cards.push_back(hdrtest::card("KEY" + std::to_string(k) + " = " + std::to_string(k)));
    long sweep = 0;
    for (; sweep < MAX_SWEEP; ++sweep) {
        int status = 0;
        int fc = 0;
        int map = 0;
        long refused = 0;
        {
            FailingAllocations failing(sweep, false);
            fc = kelFitsChan(nullptr, nullptr, " ", &status);
            for (const std::string &text : cards)
                kelPutFits(fc, text.c_str(), 0, &status);
            map = kelKeyMap(" ", &status);
            kelMapPut0C(map, "A KEY LONGER THAN SHORT", LONG_VALUE, " ", &status);
            refused = failing.refused();
        }
        Texts texts = fyrtest::pendingTexts();
        if (refused == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(hdrtest::cardsOf(fc).size(), cards.size());
        } else {
            EXPECT_EQ(status, KEL__ERROR) << "allocation " << sweep;
            ASSERT_EQ(texts.size(), 1u) << "allocation " << sweep;
            EXPECT_TRUE(isOutOfMemoryReport(texts[0])) << texts[0];
            EXPECT_TRUE(texts[0].rfind("kel", 0) == 0) << texts[0];
        }
        // Whatever was made is whole and usable now that memory is back.
        fyrtest::discardReports();
        int after = 0;
        if (fc != 0) {
            std::size_t kept = hdrtest::cardsOf(fc).size();
            kelPutFits(fc, cards[0].c_str(), 0, &after);
            EXPECT_EQ(hdrtest::cardsOf(fc).size(), kept + 1);
        }
        kelAnnul(fc, &after);
        kelAnnul(map, &after);
        EXPECT_EQ(after, 0) << "allocation " << sweep;
        if (refused == 0) break;
    }
    EXPECT_LT(sweep, MAX_SWEEP);
}

// fyr_clean over a header with a world coordinate description: a failure
// anywhere gives the status and one report, and the channel can still be
// cleaned afterwards to exactly what a clean without failure leaves.
TEST_F(Boundary, FyrRoutineReportsRunningOutOfMemory) {
    const hdrtest::Cards header = {
        hdrtest::card("SIMPLE  =                    T"),
        hdrtest::card("BITPIX  =                    8"),
        hdrtest::card("NAXIS   =                    0"),
        hdrtest::card("CTYPE1  = 'RA---TAN'"),
        hdrtest::card("CTYPE2  = 'DEC--TAN'"),
        hdrtest::card("CRVAL1  =                 10.5"),
        hdrtest::card("CRVAL2  =                 41.2"),
        hdrtest::card("CRPIX1  =                  1.0"),
        hdrtest::card("CRPIX2  =                  1.0"),
        hdrtest::card("CDELT1  =              -0.0001"),
        hdrtest::card("CDELT2  =               0.0001"),
        hdrtest::card("OBJECT  = 'M31'"),
        hdrtest::card("HISTORY kept"),
    };
    const hdrtest::Cards clean = {hdrtest::card("OBJECT  = 'M31'"), hdrtest::card("HISTORY kept")};
    long sweep = 0;
    for (; sweep < MAX_SWEEP; ++sweep) {
        int fc = hdrtest::channelOf(header);
        int status = 0;
        long refused = 0;
        {
            FailingAllocations failing(sweep, false);
            fyr_clean_(&fc, &status);
            refused = failing.refused();
        }
        Texts texts = fyrtest::pendingTexts();
        if (refused > 0) {
            EXPECT_EQ(status, FYR__ERROR) << "allocation " << sweep;
            ASSERT_EQ(texts.size(), 1u) << "allocation " << sweep;
            EXPECT_TRUE(isOutOfMemoryReport(texts[0])) << texts[0];
            fyrtest::discardReports();
            status = 0;
            fyr_clean_(&fc, &status);
            EXPECT_EQ(status, 0);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_EQ(hdrtest::cardsOf(fc), clean) << "allocation " << sweep;
        kelAnnul(fc, &status);
        if (refused == 0) break;
    }
    EXPECT_GT(sweep, 0) << "fyr_clean never allocated";
    EXPECT_LT(sweep, MAX_SWEEP);
}

// The C binding with no memory at all: the caller gets a status, and the
// reports that could not be kept are counted for it.
TEST_F(Boundary, CFunctionWithNoMemoryAtAllComesBackWithAStatus) {
    int fc = hdrtest::channelOf({hdrtest::card("CTYPE1  = 'RA---TAN'")});
    auto *pointer = static_cast<KelFitsChan *>(kelI2P(fc, kelGetStatusPtr()));
    int status = 0;
    {
        FailingAllocations failing(0, true);
        fyrClean(pointer, &status);
    }
    EXPECT_EQ(status, FYR__ERROR);
    Texts shown = flushed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(lostCount(shown[0]), 0) << shown[0];
    int after = 0;
    kelAnnul(fc, &after);
}

} // namespace
