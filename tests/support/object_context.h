// A test fixture for tests that make objects of the object library.
#ifndef FYR_TESTS_SUPPORT_OBJECT_CONTEXT_H
#define FYR_TESTS_SUPPORT_OBJECT_CONTEXT_H

#include "support.h"
#include <fyrenv/kel.h>

#include <gtest/gtest.h>

namespace fyrtest {

// Each test runs in an object context of its own, so what it makes goes
// at its end, and starts and ends with no reports pending.
class ObjectContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        discardReports();
        kelBegin(&status);
    }
    void TearDown() override {
        int ending = 0;
        kelEnd(&ending);
        discardReports();
    }
    int status = 0;
};

} // namespace fyrtest

#endif
