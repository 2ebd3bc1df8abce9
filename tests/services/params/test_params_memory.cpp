// The parameter service when memory runs out: each allocation of a request
// is made to fail in turn, and the call must come back with a non-zero
// status and a report, never an exception or an abort; the parameters stay
// usable afterwards.
#include "failing_new.h"
#include "support.h"

#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fyrtest::FailingAllocations;

constexpr long MAX_SWEEP = 400;
constexpr int BUFFER = 255;

// Longer than any small-string buffer, so that keeping it allocates.
const std::string VALUE = "a file name long enough to need memory of its own.fits";

std::vector<std::string> flushed() {
    fyrtest::Shown shown;
    int status = 0;
    flushErrors(&status);
    return shown.errors;
}

TEST(ParamsMemory, EachFailedAllocationIsAReportedFailure) {
    for (bool prompted : {false, true}) {
        SCOPED_TRACE(prompted ? "value from standard input" : "value set by the application");
        long sweep = 0;
        for (; sweep < MAX_SWEEP; ++sweep) {
            clearParameters();
            fyrtest::discardReports();
            fyrtest::StandardInput input(VALUE + "\n");
            std::string buffer(BUFFER, '#');
            int status = 0;
            long refused = 0;
            {
                FailingAllocations failing(sweep, false);
                if (!prompted) setParameter("IN", VALUE.c_str(), &status);
                getParameterString("IN", buffer.data(), BUFFER, &status);
                refused = failing.refused();
            }
            if (refused == 0) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(buffer.substr(0, VALUE.size()), VALUE);
                break;
            }
            EXPECT_NE(status, 0) << "allocation " << sweep << " failed unnoticed";
            EXPECT_FALSE(flushed().empty()) << "allocation " << sweep << " left no report";
            // The service still works once memory is there again.
            status = 0;
            setParameter("IN", "after.fits", &status);
            getParameterString("IN", buffer.data(), BUFFER, &status);
            EXPECT_EQ(status, 0) << "allocation " << sweep;
            EXPECT_EQ(buffer.substr(0, 10), "after.fits");
        }
        EXPECT_GT(sweep, 0) << "the request never allocated";
        EXPECT_LT(sweep, MAX_SWEEP);
    }
    fyrtest::discardReports();
    clearParameters();
}

} // namespace
