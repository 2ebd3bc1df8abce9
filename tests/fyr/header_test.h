// Shared helpers of the header routines' tests: cards, FitsChans made from
// them and read back, files opened under units, the cards of a real
// header, and a fixture that keeps each test's objects and reports apart.
#ifndef FYR_TESTS_FYR_HEADER_TEST_H
#define FYR_TESTS_FYR_HEADER_TEST_H

#include "fyr_routines.h"
#include "support.h"
#include <fyr.h>
#include <fyrenv/kel.h>

#include <gtest/gtest.h>

#include <fitsio.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hdrtest {

using Cards = std::vector<std::string>;

// `text` blank padded (or cut) to a whole 80-column card.
inline std::string card(std::string_view text) {
    std::string padded(text.substr(0, 80));
    padded.resize(80, ' ');
    return padded;
}

// A FitsChan holding `cards` in order, its first card current.
inline int channelOf(const Cards &cards) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const std::string &text : cards)
        kelPutFits(fc, text.c_str(), 1, &status);
    kelClear(fc, "Card", &status);
    EXPECT_EQ(status, 0) << "building the FitsChan";
    return fc;
}

// Every card of `fc`, in order, 80 columns each; its current card is kept.
inline Cards cardsOf(int fc) {
    int status = 0;
    int current = kelGetCard(fc, &status);
    kelClear(fc, "Card", &status);
    Cards cards;
    char buffer[81];
    while (kelFindFits(fc, "%f", buffer, 1, &status))
        cards.emplace_back(buffer, 80);
    kelSetCard(fc, current, &status);
    EXPECT_EQ(status, 0) << "reading the FitsChan back";
    return cards;
}

// The cards of the current HDU as CFITSIO reads them, 80 columns each.
inline Cards headerCards(fitsfile *file) {
    int fstat = 0;
    int nhead = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    Cards cards;
    for (int i = 1; i <= nhead && fstat == 0; ++i) {
        char record[FLEN_CARD] = "";
        fits_read_record(file, i, record, &fstat);
        cards.push_back(card(record));
    }
    EXPECT_EQ(fstat, 0) << "reading the header back";
    return cards;
}

// `cards` without those whose keyword (columns 1-8) is one of `keywords`
// or, when `naxisN` is set, NAXIS followed by digits.
inline Cards withoutKeywords(const Cards &cards, const std::vector<std::string> &keywords,
                             bool naxisN = true) {
    Cards kept;
    for (const std::string &text : cards) {
        std::string keyword = text.substr(0, 8);
        keyword.erase(keyword.find_last_not_of(' ') + 1);
        bool drop = false;
        for (const std::string &name : keywords)
            drop = drop || keyword == name;
        if (naxisN && keyword.size() > 5 && keyword.starts_with("NAXIS") &&
            keyword.find_first_not_of("0123456789", 5) == std::string::npos)
            drop = true;
        if (!drop) kept.push_back(text);
    }
    return kept;
}

// Writes a FITS file byte by byte: one primary header of `cards` and an
// END card in 2880-byte blocks, no data. For cards that CFITSIO's own
// writing routines would refuse or mend.
inline void writeRawPrimary(const std::string &path, const Cards &cards) {
    std::string bytes;
    for (const std::string &text : cards)
        bytes += card(text);
    bytes += card("END");
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(out);
}

// A file opened (or created) through the library's own routines, closed
// at the end of its scope. fits() is its CFITSIO handle, for fixtures and
// for reading back what a routine did.
class UnitFile {
  public:
    static UnitFile open(const std::string &path, const char *mode = "READ") {
        UnitFile file;
        int blockf = 0;
        int status = 0;
        fyr_open_(path.data(), mode, &file.unit_, &blockf, &status,
                  static_cast<fyr::FortranLength>(path.size()),
                  static_cast<fyr::FortranLength>(std::string_view(mode).size()));
        if (status != 0) throw std::runtime_error("cannot open " + path);
        return file;
    }
    static UnitFile create(const std::string &path) {
        UnitFile file;
        int blockf = 0;
        int ovrwrt = 1;
        int status = 0;
        fyr_new_(path.data(), &blockf, &ovrwrt, &file.unit_, &status,
                 static_cast<fyr::FortranLength>(path.size()));
        if (status != 0) throw std::runtime_error("cannot create " + path);
        return file;
    }
    UnitFile(UnitFile &&other) noexcept : unit_(other.unit_) { other.unit_ = FYR__NOLUN; }
    UnitFile(const UnitFile &) = delete;
    UnitFile &operator=(const UnitFile &) = delete;
    ~UnitFile() { close(); }

    int unit() const { return unit_; }
    const int *unitPtr() const { return &unit_; }
    fitsfile *fits() const { return CUnit2FITS(unit_); }

    // Closes now; false when CFITSIO failed (the reports stay pending).
    bool close() {
        if (unit_ == FYR__NOLUN) return true;
        int status = 0;
        fyr_close_(&unit_, &status);
        return status == 0;
    }

  private:
    UnitFile() = default;
    int unit_ = FYR__NOLUN;
};

// A second CFITSIO handle on the file behind `file`, sharing its state:
// deleting the HDU that `file` is on, through this handle, makes every
// later call on `file` fail to move back to it (CFITSIO's END_OF_FILE).
inline void deleteHduUnder(fitsfile *file) {
    int fstat = 0;
    int hdu = 0;
    fits_get_hdu_num(file, &hdu);
    fitsfile *other = nullptr;
    fits_reopen_file(file, &other, &fstat);
    fits_movabs_hdu(other, hdu, nullptr, &fstat);
    fits_delete_hdu(other, nullptr, &fstat);
    fits_close_file(other, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot delete the HDU under a handle");
}

// CFITSIO's messages still queued, which are then gone.
inline std::vector<std::string> queuedFitsioMessages() {
    std::vector<std::string> messages;
    char message[FLEN_ERRMSG];
    while (fits_read_errmsg(message) != 0)
        messages.emplace_back(message);
    return messages;
}

// Each test works in a fresh folder and an object context of its own, and
// starts and ends with no reports pending and CFITSIO's stack empty.
class HeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fyrtest::discardReports();
        fits_clear_errmsg();
        kelBegin(&status);
    }
    void TearDown() override {
        int ending = 0;
        kelEnd(&ending);
        fyrtest::discardReports();
        fits_clear_errmsg();
    }
    fyrtest::TempDir dir;
    int status = 0;
};

} // namespace hdrtest

#endif
