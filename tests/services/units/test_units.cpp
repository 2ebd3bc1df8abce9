// The FITS unit allocator on CFITSIO's unit table: distinct units, units of
// C callers' pointers left alone, harmless release of anything that is not
// a reserved unit, and exhaustion.
#include <fyrenv/units.h>

#include "support.h"
#include <fyrenv/errors.h>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// CFITSIO's Fortran create and close by unit (no C prototypes).
extern "C" void ftinit_(int *unit, const char *name, int *blocksize, int *status,
                        std::size_t nameLength);
extern "C" void ftclos_(int *unit, int *status);
extern "C" void ftfiou_(int *unit, int *status);

namespace {

class UnitAllocator : public ::testing::Test {
  protected:
    void SetUp() override {
        fyrtest::discardReports();
        fits_clear_errmsg();
    }
    void TearDown() override {
        int status = 0;
        for (int unit : held)
            releaseUnit(unit, &status);
        fyrtest::discardReports();
    }
    int take() {
        int unit = 0;
        int status = 0;
        getUnit(&unit, &status);
        EXPECT_EQ(status, 0);
        held.push_back(unit);
        return unit;
    }
    bool isHeld(int unit) const { return std::find(held.begin(), held.end(), unit) != held.end(); }
    std::vector<int> held;
};

// A FITS file made and opened with CFITSIO's C interface, as a C caller
// would hold it; CFITSIO gives it a unit only when asked with CFITS2Unit.
struct CallersFile {
    CallersFile() {
        int fstat = 0;
        fits_create_file(&fptr, "!callers.fit", &fstat);
        long naxes[1] = {0};
        fits_write_grphdr(fptr, TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
        EXPECT_EQ(fstat, 0);
    }
    ~CallersFile() {
        // Out of CFITSIO's unit table first, or the slot keeps the freed
        // pointer for the rest of the run.
        int fstat = 0;
        if (unit_ != 0) ftfiou_(&unit_, &fstat);
        fits_close_file(fptr, &fstat);
    }
    int unit() { return unit_ = CFITS2Unit(fptr); }
    fitsfile *fptr = nullptr;

  private:
    int unit_ = 0;
};

bool cfitsioStackEmpty() {
    char message[FLEN_ERRMSG];
    return fits_read_errmsg(message) == 0;
}

TEST_F(UnitAllocator, HandsOutDistinctPositiveUnits) {
    std::vector<int> units;
    for (int i = 0; i < 5; ++i)
        units.push_back(take());
    std::vector<int> sorted = units;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "units repeat";
    EXPECT_GT(sorted.front(), 0);
}

TEST_F(UnitAllocator, NeverHandsOutTheUnitOfACallersPointer) {
    fyrtest::TempDir dir;
    int before = take();
    CallersFile callers;
    int theirs = callers.unit();
    ASSERT_GT(theirs, 0);
    EXPECT_NE(theirs, before) << "CFITS2Unit gave away a reserved unit";
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(take(), theirs);
    EXPECT_EQ(CUnit2FITS(theirs), callers.fptr);
}

TEST_F(UnitAllocator, ReleasingTheUnitOfAnOpenFileLeavesItInPlace) {
    fyrtest::TempDir dir;
    CallersFile callers;
    int theirs = callers.unit();
    int status = 0;
    releaseUnit(theirs, &status);
    EXPECT_EQ(CUnit2FITS(theirs), callers.fptr) << "the caller's file fell out of the table";
    EXPECT_EQ(CFITS2Unit(callers.fptr), theirs);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(take(), theirs);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(UnitAllocator, ReleasingNumbersThatAreNoUnitsIsHarmless) {
    int first = take();
    int second = take();
    // -1 above all: CFITSIO's own release reads it as "every unit".
    for (int bogus : {-1, 0, -999, INT_MIN, INT_MAX, 100000, 10000}) {
        int status = 146703171;
        releaseUnit(bogus, &status);
        EXPECT_EQ(status, 146703171) << bogus;
    }
    EXPECT_NE(CUnit2FITS(first), nullptr) << "a held unit was freed";
    EXPECT_NE(CUnit2FITS(second), nullptr) << "a held unit was freed";
    for (int i = 0; i < 5; ++i) {
        int unit = take();
        EXPECT_NE(unit, first);
        EXPECT_NE(unit, second);
    }
    EXPECT_EQ(pendingErrorCount(), 0);
    EXPECT_TRUE(cfitsioStackEmpty()) << "CFITSIO's complaints were left behind";
}

TEST_F(UnitAllocator, ReleasedUnitsGoBackWhateverTheStatus) {
    int unit = take();
    held.clear();
    int status = ERR__GENERAL;
    releaseUnit(unit, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(CUnit2FITS(unit), nullptr) << "the unit is still taken";
    // Many more rounds than the table has units: every release must work.
    for (int i = 0; i < 20000; ++i) {
        int again = 0;
        int ok = 0;
        getUnit(&again, &ok);
        ASSERT_EQ(ok, 0) << "round " << i;
        releaseUnit(again, &ok);
    }
}

TEST_F(UnitAllocator, UnitOfAClosedFileGoesBack) {
    fyrtest::TempDir dir;
    int unit = take();
    held.clear();
    int fstat = 0;
    int blocksize = 1;
    ftinit_(&unit, "closed.fit", &blocksize, &fstat, std::strlen("closed.fit"));
    long naxes[1] = {0};
    fits_write_grphdr(CUnit2FITS(unit), TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
    ftclos_(&unit, &fstat);
    ASSERT_EQ(fstat, 0);
    int status = 0;
    releaseUnit(unit, &status);
    EXPECT_EQ(CUnit2FITS(unit), nullptr);
}

// placeFileUnit writes a slot only from reserved to a file and back, and
// leaves the slot as CFITSIO's Fortran open and close would (the
// reference: ftinit_ and ftclos_ on a unit of their own).
TEST_F(UnitAllocator, PlacesAFileOnlyUnderAReservedUnitAndTakesItBack) {
    fyrtest::TempDir dir;
    const auto reserved = reinterpret_cast<fitsfile *>(1);
    int fstat = 0;
    int blocksize = 1;
    int reference = take();
    ftinit_(&reference, "reference.fit", &blocksize, &fstat, std::strlen("reference.fit"));
    fitsfile *referenceOpen = CUnit2FITS(reference);
    long naxes[1] = {0};
    fits_write_grphdr(referenceOpen, TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
    CallersFile file;
    int unit = take();
    EXPECT_EQ(placeFileUnit(unit, file.fptr), 1);
    EXPECT_EQ(CUnit2FITS(unit), file.fptr);
    EXPECT_EQ(CFITS2Unit(file.fptr), unit);
    EXPECT_NE(referenceOpen, reserved);
    EXPECT_EQ(placeFileUnit(unit, file.fptr), 0) << "a unit that holds a file took another";
    EXPECT_EQ(placeFileUnit(unit, nullptr), 1);
    ftclos_(&reference, &fstat);
    EXPECT_EQ(CUnit2FITS(unit), reserved);
    EXPECT_EQ(CUnit2FITS(reference), reserved) << "the Fortran close left another state";
    EXPECT_EQ(placeFileUnit(unit, nullptr), 0) << "a unit without a file gave one back";
    int status = 0;
    releaseUnit(unit, &status);
    EXPECT_EQ(placeFileUnit(unit, file.fptr), 0) << "a free unit took a file";
    EXPECT_EQ(CUnit2FITS(unit), nullptr);
    for (int number : {0, -1, INT_MAX}) {
        EXPECT_EQ(placeFileUnit(number, file.fptr), 0) << number;
        EXPECT_EQ(placeFileUnit(number, nullptr), 0) << number;
    }
    EXPECT_EQ(fstat, 0);
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(UnitAllocator, ExhaustionIsReportedAndRecovers) {
    int status = 0;
    int unit = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        unit = -5;
        getUnit(&unit, &status);
        if (status != 0) break;
        held.push_back(unit);
    }
    ASSERT_EQ(status, ERR__GENERAL);
    EXPECT_GT(held.size(), 100u);
    auto reports = fyrtest::pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "No free FITS unit numbers are left.");
    EXPECT_EQ(reports[0].name, "");
    EXPECT_TRUE(cfitsioStackEmpty());
    for (int taken : held)
        releaseUnit(taken, &status);
    held.clear();
    fyrtest::discardReports();
    take();
}

TEST_F(UnitAllocator, GetUnitDoesNothingWhileStatusIsSet) {
    int unit = 1234;
    int status = 146703163;
    getUnit(&unit, &status);
    EXPECT_EQ(unit, 1234);
    EXPECT_EQ(status, 146703163);
    EXPECT_EQ(pendingErrorCount(), 0);
}

} // namespace
