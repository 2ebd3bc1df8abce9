// Helpers for the tests of the library's routines: calls of the Fortran
// binding with std::string arguments, CFITSIO's view of a unit, and the
// process resources that must not leak.
#ifndef FYR_TESTS_ROUTINE_TEST_H
#define FYR_TESTS_ROUTINE_TEST_H

#include "fyr_routines.h"
#include "support.h"
#include <fyrenv/errors.h>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fyrtest {

constexpr int ABORT_STATUS = PARAM__ABORT; // the parameter service's abort status

using Texts = std::vector<std::string>;

// `text` blank padded to `length` characters, as a Fortran caller's buffer.
inline std::string padded(const std::string &text, std::size_t length = FYR__MXPTH) {
    std::string buffer = text;
    buffer.resize(std::max(length, text.size()), ' ');
    return buffer;
}

// fyr_open_ and fyr_new_ with each text's whole length as its hidden length;
// they return the unit.
inline int openUnit(const std::string &path, const std::string &mode, int *status,
                    int *blockf = nullptr) {
    int unit = 12345;
    int ignored = -1;
    fyr_open_(path.data(), mode.data(), &unit, blockf != nullptr ? blockf : &ignored, status,
              fyr::lengthOf(path), fyr::lengthOf(mode));
    return unit;
}

inline int newUnit(const std::string &path, bool ovrwrt, int *status, int blockf = 1) {
    int unit = 12345;
    int flag = ovrwrt ? 1 : 0;
    fyr_new_(path.data(), &blockf, &flag, &unit, status, fyr::lengthOf(path));
    return unit;
}

// The file CFITSIO holds open under `unit`, or null (a free or merely
// reserved unit).
inline fitsfile *fileOf(int unit) {
    fitsfile *file = CUnit2FITS(unit);
    return reinterpret_cast<std::uintptr_t>(file) > 1 ? file : nullptr;
}

inline std::string fileNameOf(int unit) {
    char name[FLEN_FILENAME] = "";
    int fstat = 0;
    if (fileOf(unit) != nullptr) fits_file_name(fileOf(unit), name, &fstat);
    return name;
}

inline int currentHdu(int unit) {
    int hdu = 0;
    return fileOf(unit) != nullptr ? fits_get_hdu_num(fileOf(unit), &hdu) : 0;
}

// Units taken in CFITSIO's unit table, reserved or holding a file.
inline int unitsInUse() {
    int count = 0;
    for (int unit = 1; unit < 20000; ++unit)
        if (CUnit2FITS(unit) != nullptr) ++count;
    return count;
}

inline int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// CFITSIO's queued error messages, oldest first; the stack is empty after.
inline Texts cfitsioMessages() {
    Texts messages;
    char message[FLEN_ERRMSG];
    while (fits_read_errmsg(message) != 0)
        messages.emplace_back(message);
    return messages;
}

// What CFITSIO itself queues when it fails to open (or create) `name`, as
// reports hold them: without trailing blanks.
inline Texts messagesOfFailedOpen(const std::string &name, bool create = false) {
    fits_clear_errmsg();
    fitsfile *fptr = nullptr;
    int fstat = 0;
    if (create) {
        fits_create_file(&fptr, name.c_str(), &fstat);
    } else {
        fits_open_file(&fptr, name.c_str(), READONLY, &fstat);
    }
    EXPECT_GT(fstat, 0) << name << " did not fail";
    Texts messages = cfitsioMessages();
    for (std::string &message : messages)
        message.erase(message.find_last_not_of(' ') + 1);
    return messages;
}

// A FITS file of a primary HDU with LABEL = `label` and `extensions` empty
// image extensions, made with CFITSIO directly.
inline void makeFitsFile(const std::string &path, const std::string &label, int extensions = 2) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    std::filesystem::remove(path);
    fits_create_file(&fptr, path.c_str(), &fstat);
    long naxes[1] = {0};
    fits_write_grphdr(fptr, TRUE, 8, 0, naxes, 0, 1, TRUE, &fstat);
    fits_write_key_str(fptr, "LABEL", label.c_str(), "which file this is", &fstat);
    for (int i = 0; i < extensions; ++i)
        fits_create_img(fptr, 8, 0, naxes, &fstat);
    fits_close_file(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// The primary header's LABEL of the file open under `unit`.
inline std::string labelOf(int unit) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    int hdu = currentHdu(unit);
    fits_movabs_hdu(fileOf(unit), 1, nullptr, &fstat);
    fits_read_key_str(fileOf(unit), "LABEL", value, nullptr, &fstat);
    fits_movabs_hdu(fileOf(unit), hdu, nullptr, &fstat);
    return fstat == 0 ? value : "(none)";
}

// Every test starts and ends with nothing pending, in a fresh folder.
class RoutineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        discardReports();
        fits_clear_errmsg();
    }
    void TearDown() override {
        discardReports();
        fits_clear_errmsg();
    }
    TempDir dir;
};

// A routine test on m31.fit, made for each test, that counts the units in
// use and the open descriptors before the test, so that the test can check
// what a call gave back.
class M31FileTest : public RoutineTest {
  protected:
    void SetUp() override {
        RoutineTest::SetUp();
        makeFitsFile("m31.fit", "m31");
        usedBefore = unitsInUse();
        descriptorsBefore = openDescriptors();
    }
    // `unit` is no file any more, and no unit or descriptor was kept.
    void expectAllGivenBack(int unit) {
        EXPECT_EQ(unit, FYR__NOLUN);
        EXPECT_EQ(unitsInUse(), usedBefore) << "a unit was not given back";
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "a file was left open";
    }
    int usedBefore = 0;
    int descriptorsBefore = 0;
};

} // namespace fyrtest

#endif
