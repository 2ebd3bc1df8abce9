// The run-time check of CFITSIO's version (fyr/internal/cfitsio_version.h):
// the CFITSIO of this process passes, another major or minor version is
// refused with its report, and a bad status is left alone.
#include "internal/cfitsio_version.h"
#include "routine_test.h"

#include <fitsio.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using fyrtest::Texts;

// Feeds version numbers to the check as floats, the form in which CFITSIO reports its own, and
// looks at the result, the status and the report text. The numbers derive from the CFITSIO
// headers, so the tests hold whichever version is built against.
class CfitsioVersion : public fyrtest::RoutineTest {};

// The minor version fills two decimals: major 4 and minor 2 give 4.02.
constexpr float BUILT = CFITSIO_MAJOR + CFITSIO_MINOR / 100.0f;

TEST_F(CfitsioVersion, TheLoadedLibraryMatches) {
    int status = 0;
    EXPECT_TRUE(fyr::loadedCfitsioMatches("FYR_OPEN", &status));
    EXPECT_EQ(status, 0);
}

TEST_F(CfitsioVersion, AnotherMinorOrMajorVersionIsRefused) {
    const std::string built = std::to_string(CFITSIO_MAJOR) + "." + std::to_string(CFITSIO_MINOR);
    struct Case {
        float loaded;
        std::string text;
    };
    // From 4.02 these are 4.03, reported as 4.3, and 5.02, reported as 5.2: the text shows the
    // minor number without padding.
    const Case cases[] = {
        {BUILT + 0.01f, std::to_string(CFITSIO_MAJOR) + "." + std::to_string(CFITSIO_MINOR + 1)},
        {BUILT + 1.0f, std::to_string(CFITSIO_MAJOR + 1) + "." + std::to_string(CFITSIO_MINOR)},
    };
    for (const Case &c : cases) {
        int status = 0;
        EXPECT_FALSE(fyr::cfitsioVersionMatches(c.loaded, "FYR_NEW", &status));
        EXPECT_EQ(status, FYR__ERROR);
        EXPECT_EQ(fyrtest::pendingTexts(),
                  Texts{"FYR_NEW: fyr was built against CFITSIO " + built + ", but CFITSIO " +
                        c.text + " is loaded; rebuild fyr against the CFITSIO it runs with."});
        fyrtest::discardReports();
    }
}

TEST_F(CfitsioVersion, AMicroVersionPasses) {
    int status = 0;
    // Stays below the 0.01 step of a minor version: 4.02 becomes 4.0209, still minor 2.
    EXPECT_TRUE(fyr::cfitsioVersionMatches(BUILT + 0.0009f, "FYR_OPEN", &status));
    EXPECT_EQ(status, 0);
}

TEST_F(CfitsioVersion, NothingIsDoneUnderABadStatus) {
    int status = FYR__ERROR;
    EXPECT_FALSE(fyr::cfitsioVersionMatches(BUILT + 1.0f, "FYR_OPEN", &status));
    EXPECT_EQ(status, FYR__ERROR);
}

} // namespace
