// The record of a file's extension names against CFITSIO's full search by
// name: on a table of histories (appends by the record's own protocol,
// renames through CFITSIO between calls, HDUs deleted and inserted, a second
// handle, a handle closed and opened again, a damaged HDU), after every
// step each probe (name, version, type) must find the same HDU by both, or
// the record must refuse to answer. Each history also says where the record
// must answer, so that the fast path is what is compared.
#include "internal/extension_names.h"
#include "internal/hdu_moves.h"
#include "support.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int OK = 0;

// One open file and the protocol fyr_ft2bt follows around it.
struct Session {
    fitsfile *file = nullptr;
    std::string path;

    static int current(fitsfile *file) {
        int hdu = 0;
        return fits_get_hdu_num(file, &hdu);
    }

    // CFITSIO's full search, guarded: the HDU found, 0 for none, -1 when an
    // HDU is refused or cannot be read. The current HDU stays current.
    int fullSearch(int hdutype, const std::string &name, int extver) const {
        int back = current(file);
        int fstat = OK;
        fyr::moveToNamedHdu(file, hdutype, name.c_str(), extver, &fstat);
        int found = fstat == OK ? current(file) : 0;
        if (fstat == BAD_HDU_NUM) {
            fits_clear_errmsg();
            fstat = fyr::unreadableHdu(file);
        }
        if (fstat != OK) found = -1;
        fits_clear_errmsg();
        int moved = OK;
        fits_movabs_hdu(file, back, nullptr, &moved);
        return found;
    }

    // The search as fyr_ft2bt makes it: the record's answer when it gives
    // one, else the full search, which fills the record when it found
    // nothing and met the end. `trusted` says which it was.
    int search(int hdutype, const std::string &name, int extver, bool *trusted) const {
        int hdu = fyr::recordedExtension(file, hdutype, name, extver);
        *trusted = hdu >= 0;
        if (hdu >= 0) return hdu;
        hdu = fullSearch(hdutype, name, extver);
        if (hdu == 0) fyr::recordExtensions(file);
        return hdu;
    }

    // fyr_ft2bt's steps for a table `name` of version `extver`, back on HDU
    // 1 afterwards; false when one is there already.
    bool append(const std::string &name, int extver) const {
        bool trusted = false;
        int found = search(BINARY_TBL, name, extver, &trusted);
        if (found == 0) {
            int last = fyr::recordedHdus(file);
            int count = 0;
            int fstat = OK;
            if (last == 0) fits_get_num_hdus(file, &last, &fstat);
            fits_movabs_hdu(file, last, nullptr, &fstat);
            char *ttype[] = {const_cast<char *>("N")};
            char *tform[] = {const_cast<char *>("J")};
            fits_create_tbl(file, BINARY_TBL, 0, 1, ttype, tform, nullptr, name.c_str(), &fstat);
            if (extver != 1) fits_write_key_lng(file, "EXTVER", extver, nullptr, &fstat);
            fyr::recordAppendedExtension(file);
            fits_movabs_hdu(file, 1, nullptr, &fstat);
            fits_get_num_hdus(file, &count, &fstat);
            EXPECT_EQ(fstat, OK);
        }
        fyr::recordFileAsLeft(file);
        return found == 0;
    }

    // Each probe by both ways; returns whether the record answered the
    // first one. The file is then left as fyr_ft2bt leaves it.
    bool probe(const std::string &history, int step) const {
        static const std::vector<std::string> names = {"A",  "a",  "B",  "Z",   "P",  "CI",
                                                       "HN", "T2", "T3", "t3 ", " A", "D"};
        bool firstTrusted = false;
        bool first = true;
        for (int hdutype : {BINARY_TBL, ANY_HDU, IMAGE_HDU})
            for (const std::string &name : names)
                for (int extver : {0, 1, 2}) {
                    int recorded = fyr::recordedExtension(file, hdutype, name, extver);
                    if (first) firstTrusted = recorded >= 0;
                    first = false;
                    int full = fullSearch(hdutype, name, extver);
                    if (recorded >= 0)
                        EXPECT_EQ(recorded, full) << history << ", step " << step << ": " << hdutype
                                                  << " '" << name << "' " << extver;
                    else if (full == 0)
                        fyr::recordExtensions(file);
                    fyr::recordFileAsLeft(file);
                }
        return firstTrusted;
    }
};

using Step = std::function<void(Session &)>;

// A step and whether the record must answer the probe after it (1), must
// not (0), or may (-1).
struct Move {
    Step step;
    int trusted;
};

Step appendOf(const std::string &name, int extver = 1, bool appended = true) {
    return [=](Session &s) { EXPECT_EQ(s.append(name, extver), appended) << name; };
}

// Through CFITSIO alone: HDU `hdu` renamed, then back on HDU `back`.
Step renameOf(int hdu, const std::string &name, int back = 1) {
    return [=](Session &s) {
        int fstat = OK;
        fits_movabs_hdu(s.file, hdu, nullptr, &fstat);
        fits_update_key_str(s.file, "EXTNAME", name.c_str(), nullptr, &fstat);
        fits_movabs_hdu(s.file, back, nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
    };
}

Step deleteOf(int hdu) {
    return [=](Session &s) {
        int fstat = OK;
        fits_movabs_hdu(s.file, hdu, nullptr, &fstat);
        fits_delete_hdu(s.file, nullptr, &fstat);
        fits_movabs_hdu(s.file, 1, nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
    };
}

// A table `name` inserted after HDU `after`.
Step insertAfter(int after, const std::string &name) {
    return [=](Session &s) {
        int fstat = OK;
        char *ttype[] = {const_cast<char *>("N")};
        char *tform[] = {const_cast<char *>("J")};
        fits_movabs_hdu(s.file, after, nullptr, &fstat);
        fits_insert_btbl(s.file, 0, 1, ttype, tform, nullptr, name.c_str(), 0, &fstat);
        fits_movabs_hdu(s.file, 1, nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
    };
}

// The current HDU renamed where it is, without a move.
Step renameCurrent(const std::string &name) {
    return [=](Session &s) {
        int fstat = OK;
        fits_update_key_str(s.file, "EXTNAME", name.c_str(), nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
    };
}

// A second handle on the file renames HDU `hdu` and stays open for `also`.
Step secondHandle(int hdu, const std::string &name, Step also) {
    return [=](Session &s) {
        fitsfile *other = nullptr;
        int fstat = OK;
        fits_open_file(&other, s.path.c_str(), READWRITE, &fstat);
        fits_movabs_hdu(other, hdu, nullptr, &fstat);
        fits_update_key_str(other, "EXTNAME", name.c_str(), nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
        also(s);
        fits_close_file(other, &fstat);
    };
}

// The file closed by CFITSIO alone, renamed by another open, and opened
// again (at the same address, as a rule) back on HDU 1.
Step reopenedWith(int hdu, const std::string &name) {
    return [=](Session &s) {
        int fstat = OK;
        fits_close_file(s.file, &fstat);
        fitsfile *other = nullptr;
        fits_open_file(&other, s.path.c_str(), READWRITE, &fstat);
        fits_movabs_hdu(other, hdu, nullptr, &fstat);
        fits_update_key_str(other, "EXTNAME", name.c_str(), nullptr, &fstat);
        fits_close_file(other, &fstat);
        fits_open_file(&s.file, s.path.c_str(), READWRITE, &fstat);
        int last = 0;
        fits_get_num_hdus(s.file, &last, &fstat);
        fits_movabs_hdu(s.file, 1, nullptr, &fstat);
        ASSERT_EQ(fstat, OK);
    };
}

struct History {
    const char *name;
    std::vector<Move> moves;
};

// The primary HDU named P, then HDUs the search treats apart: an ASCII
// table A, a table of HDUNAME HN only, a compressed image CI, a table T2
// whose EXTVER is no integer, a table T3 of EXTVER 0.
void makeStart(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = OK;
    char *ttype[] = {const_cast<char *>("N")};
    char *tform[] = {const_cast<char *>("J")};
    char *aform[] = {const_cast<char *>("I5")};
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
    fits_write_key_str(file, "EXTNAME", "P", nullptr, &fstat);
    fits_create_tbl(file, ASCII_TBL, 0, 1, ttype, aform, nullptr, "A", &fstat);
    fits_create_tbl(file, BINARY_TBL, 0, 1, ttype, tform, nullptr, nullptr, &fstat);
    fits_write_key_str(file, "HDUNAME", "HN", nullptr, &fstat);
    long axes[2] = {10, 10};
    short pixels[100] = {};
    fits_set_compression_type(file, RICE_1, &fstat);
    fits_create_img(file, SHORT_IMG, 2, axes, &fstat);
    fits_write_key_str(file, "EXTNAME", "CI", nullptr, &fstat);
    fits_write_img(file, TSHORT, 1, 100, pixels, &fstat);
    fits_set_compression_type(file, 0, &fstat);
    fits_create_tbl(file, BINARY_TBL, 0, 1, ttype, tform, nullptr, "T2", &fstat);
    fits_write_key_str(file, "EXTVER", "two", nullptr, &fstat);
    fits_create_tbl(file, BINARY_TBL, 0, 1, ttype, tform, nullptr, "t3", &fstat);
    fits_write_key_lng(file, "EXTVER", 0, nullptr, &fstat);
    fits_close_file(file, &fstat);
    if (fstat != OK) throw std::runtime_error("cannot make " + path);
}

const std::vector<History> &histories() {
    static const std::vector<History> table = {
        {"appends",
         {{appendOf("A"), 1},
          {appendOf("A", 1, false), 1},
          {appendOf("a", 2), 1},
          {appendOf("B"), 1},
          {appendOf("T3"), 1},
          {appendOf("t3 ", 1, false), 1},
          {appendOf("T2", 2), 1}}},
        {"a rename through CFITSIO between appends",
         {{appendOf("A"), 1}, {appendOf("B"), 1}, {renameOf(7, "Z"), 0}, {appendOf("A"), 1}}},
        {"the name of the last append changed",
         {{appendOf("A"), 1},
          {renameOf(7, "D"), 0},
          {appendOf("D", 1, false), 1},
          {appendOf("A"), 1}}},
        {"the current HDU renamed in place",
         {{appendOf("A"), 1}, {renameCurrent("D"), -1}, {appendOf("P"), 1}}},
        {"an HDU deleted",
         {{appendOf("A"), 1}, {appendOf("B"), 1}, {deleteOf(7), 0}, {appendOf("A"), 1}}},
        {"an HDU inserted",
         {{appendOf("A"), 1}, {insertAfter(1, "B"), 0}, {appendOf("B", 1, false), 1}}},
        {"a second handle",
         {{appendOf("A"), 1},
          {secondHandle(7, "Z", [](Session &s) { EXPECT_FALSE(s.probe("second", 0)); }), 0},
          {appendOf("A"), 1}}},
        {"a handle closed and opened again",
         {{appendOf("A"), 1}, {reopenedWith(7, "Z"), 0}, {appendOf("A"), 1}}},
    };
    return table;
}

class ExtensionNames : public ::testing::Test {
  protected:
    fyrtest::TempDir dir;
};

TEST_F(ExtensionNames, TheRecordFindsWhatTheFullSearchFinds) {
    for (const History &history : histories()) {
        Session s;
        s.path = dir.file("names.fits");
        makeStart(s.path);
        int fstat = OK;
        fits_open_file(&s.file, s.path.c_str(), READWRITE, &fstat);
        ASSERT_EQ(fstat, OK);
        EXPECT_FALSE(s.probe(history.name, 0)) << history.name << ": a new handle";
        int step = 1;
        for (const Move &move : history.moves) {
            move.step(s);
            bool trusted = s.probe(history.name, step);
            if (move.trusted >= 0) {
                EXPECT_EQ(trusted, move.trusted == 1) << history.name << ", step " << step;
            }
            ++step;
        }
        fyr::forgetExtensions(s.file);
        fits_close_file(s.file, &fstat);
        EXPECT_EQ(fstat, OK) << history.name;
    }
}

// A file with an HDU CFITSIO cannot read (TFIELDS 2 with no TFORM2) after
// the tables: the full search stops there, so no record is made and every
// answer is the full search's.
TEST_F(ExtensionNames, AFileWithADamagedHduGetsNoRecord) {
    Session s;
    s.path = dir.file("damaged.fits");
    makeStart(s.path);
    fyrtest::appendRawHdu(s.path,
                          {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                           "NAXIS   =                    2", "NAXIS1  =                    4",
                           "NAXIS2  =                    1", "PCOUNT  =                    0",
                           "GCOUNT  =                    1", "TFIELDS =                    2",
                           "TTYPE1  = 'N'", "TFORM1  = 'J'", "EXTNAME = 'BAD'"});
    int fstat = OK;
    fits_open_file(&s.file, s.path.c_str(), READWRITE, &fstat);
    ASSERT_EQ(fstat, OK);
    bool trusted = true;
    EXPECT_EQ(s.search(BINARY_TBL, "Q", 1, &trusted), -1);
    EXPECT_FALSE(trusted);
    fyr::recordFileAsLeft(s.file);
    EXPECT_EQ(fyr::recordedExtension(s.file, BINARY_TBL, "Q", 1), -1);
    EXPECT_EQ(fyr::recordedHdus(s.file), 0);
    fits_close_file(s.file, &fstat);
}

} // namespace
