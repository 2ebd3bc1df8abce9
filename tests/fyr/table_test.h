// Shared helpers of the table routines' tests: calls of fyr_bt2ft and
// fyr_ft2bt with std::string arguments, a table's columns read back, the
// astropy fixture and checker (table_fidelity.py), and the objects and
// memory blocks that must not leak.
#ifndef FYR_TESTS_FYR_TABLE_TEST_H
#define FYR_TESTS_FYR_TABLE_TEST_H

#include "header_test.h"
#include "routine_test.h"
#include <fyrenv/memory_service.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabletest {

using fyrtest::Texts;

inline int bt2ft(int unit, const std::string &extnam, int extver, int *status, int extlevel = 1) {
    int table = -1;
    fyr_bt2ft_(&unit, extnam.data(), &extver, &extlevel, &table, status, fyr::lengthOf(extnam));
    return table;
}

inline void ft2bt(int table, int unit, const std::string &extnam, int kelver, bool mkchdu,
                  int *status) {
    int flag = mkchdu ? 1 : 0;
    fyr_ft2bt_(&table, &unit, extnam.data(), &kelver, &flag, status, fyr::lengthOf(extnam));
}

inline int attribute(int table, const std::string &name) {
    int status = 0;
    int value = kelGetI(table, name.c_str(), &status);
    EXPECT_EQ(status, 0) << name;
    return value;
}

// Column `name` of `table` as elements of type T, undefined floats as the
// most negative finite value of their type (what the reader stores).
template <class T> std::vector<T> column(int table, const std::string &name) {
    int status = 0;
    std::size_t size = kelColumnSize(table, name.c_str(), &status);
    std::vector<T> values(size / sizeof(T));
    std::size_t nelem = 0;
    kelGetColumnData(table, name.c_str(), -FLT_MAX, -DBL_MAX, size, values.data(), &nelem, &status);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(nelem, values.size()) << name;
    return values;
}

inline std::vector<std::string> strings(int table, const std::string &name) {
    int status = 0;
    int clen = kelGetI(table, ("ColumnLenC(" + name + ")").c_str(), &status);
    std::size_t size = kelColumnSize(table, name.c_str(), &status);
    std::vector<char> text(size);
    std::size_t nelem = 0;
    kelGetColumnData(table, name.c_str(), 0, 0, size, text.data(), &nelem, &status);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(nelem * static_cast<std::size_t>(clen), size) << name;
    std::vector<std::string> values;
    for (std::size_t at = 0; clen > 0 && at < text.size(); at += static_cast<std::size_t>(clen))
        values.emplace_back(text.data() + at, static_cast<std::size_t>(clen));
    return values;
}

inline std::string jsonString(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <class T> std::string jsonNumbers(const std::vector<T> &values, const char *format) {
    std::string out;
    for (T value : values) {
        char text[40];
        std::snprintf(text, sizeof text, format, value);
        out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
}

// A float or double as JSON that reads back to the same bits: "-0.0", not
// "-0", which JSON readers take for the integer 0.
inline std::string jsonFloat(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string out(text);
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

// The name of column `icol` (from 1) without its trailing blanks.
inline std::string columnName(int table, int icol) {
    char given[201];
    int status = 0;
    kelColumnName(table, icol, given, &status);
    EXPECT_EQ(status, 0) << "column " << icol;
    std::string name(given);
    return name.erase(name.find_last_not_of(' ') + 1);
}

// Row `row` (from 1) of variable-length column `name` as elements of T.
template <class T> std::vector<T> rowOf(int table, const std::string &name, int row) {
    int status = 0;
    std::vector<T> values(
        static_cast<std::size_t>(kelRowLength(table, name.c_str(), row, &status)));
    std::int64_t nelem = 0;
    kelGetRowData(table, name.c_str(), row, -FLT_MAX, -DBL_MAX, values.size() * sizeof(T),
                  values.data(), &nelem, &status);
    EXPECT_EQ(status, 0) << name;
    return values;
}

// The rows of a variable-length column of integers, each an array.
inline std::string jsonRows(int table, const std::string &name) {
    std::string values;
    for (int row = 1; row <= attribute(table, "NRow"); ++row)
        values += (row == 1 ? "[" : ",[") +
                  jsonNumbers(rowOf<std::int32_t>(table, name, row), "%d") + "]";
    return values;
}

// The table as table_fidelity.py reads it: {column: [elements]}; a
// variable-length column of 32-bit integers as [[row 1], [row 2] ...].
inline std::string jsonOf(int table) {
    std::string out = "{";
    int ncol = attribute(table, "NColumn");
    for (int icol = 1; icol <= ncol; ++icol) {
        std::string name = columnName(table, icol);
        std::string values;
        if (attribute(table, "ColumnVariable(" + name + ")") != 0) {
            out += (icol == 1 ? "" : ",") + jsonString(name) + ":[" + jsonRows(table, name) + "]";
            continue;
        }
        switch (attribute(table, "ColumnType(" + name + ")")) {
        case KEL__INTTYPE:
            values = jsonNumbers(column<std::int32_t>(table, name), "%d");
            break;
        case KEL__SINTTYPE:
            values = jsonNumbers(column<std::int16_t>(table, name), "%d");
            break;
        case KEL__BYTETYPE:
            values = jsonNumbers(column<std::uint8_t>(table, name), "%u");
            break;
        case KEL__FLOATTYPE:
            for (float value : column<float>(table, name))
                values += (values.empty() ? "" : ",") + jsonFloat(value);
            break;
        case KEL__DOUBLETYPE:
            for (double value : column<double>(table, name))
                values += (values.empty() ? "" : ",") + jsonFloat(value);
            break;
        case KEL__STRINGTYPE:
            for (const std::string &text : strings(table, name))
                values += (values.empty() ? "" : ",") + jsonString(text);
            break;
        }
        out += (icol == 1 ? "" : ",") + jsonString(name) + ":[" + values + "]";
    }
    return out + "}";
}

// The Python script `script` with `arguments`; its output when it fails,
// empty when all is well.
inline std::string run(const std::string &script, const std::string &arguments) {
    int exitCode = 0;
    std::string output =
        fyrtest::run("/usr/bin/python3 " + script + " " + arguments + " 2>&1", &exitCode);
    return exitCode == 0 ? std::string() : output + " (exit " + std::to_string(exitCode) + ")";
}

// table_fidelity.py with `arguments`, as run() gives it.
inline std::string fidelity(const std::string &arguments) {
    return run(FYR_TABLE_FIDELITY_SCRIPT, arguments);
}

struct Field {
    std::string ttype;
    std::string tform;
};

// A file of an empty primary HDU and one binary table "T" of `rows` rows of
// `fields`, made with CFITSIO; its data are zeros.
inline void makeTable(const std::string &path, const std::vector<Field> &fields, long rows = 3) {
    std::remove(path.c_str());
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_create_file(&fptr, path.c_str(), &fstat);
    fits_create_img(fptr, 8, 0, nullptr, &fstat);
    std::vector<char *> ttype, tform;
    for (const Field &field : fields) {
        ttype.push_back(const_cast<char *>(field.ttype.c_str()));
        tform.push_back(const_cast<char *>(field.tform.c_str()));
    }
    fits_create_tbl(fptr, BINARY_TBL, rows, static_cast<int>(fields.size()), ttype.data(),
                    tform.data(), nullptr, "T", &fstat);
    // CFITSIO writes TFORMn as given; make sure of it for the odd ones.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fits_modify_key_str(fptr, ("TFORM" + std::to_string(i + 1)).c_str(),
                            fields[i].tform.c_str(), "&", &fstat);
    fits_close_file(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// What the object library and the memory service hold when it is made;
// same() says whether they hold it again, bar `kept` objects.
struct Holdings {
    int objects = kelObjectCount();
    long blocks = blocksInUse();
    void expectSame(int kept = 0) const {
        EXPECT_EQ(kelObjectCount(), objects + kept) << "live objects";
        EXPECT_EQ(blocksInUse(), blocks) << "memory blocks";
    }
};

// Whether file `later` was modified after file `earlier` (false when
// either is missing).
inline bool newer(const std::string &later, const std::string &earlier) {
    struct stat a {};
    struct stat b {};
    if (stat(later.c_str(), &a) != 0 || stat(earlier.c_str(), &b) != 0) return false;
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
}

// The astropy fixture (table_fidelity.py make), made once for every test
// process of the build tree: each test is a process of its own, and a
// Python start-up that makes the same file again is most of what a table
// test costs. It is made again when the script has changed since, under a
// name of its own and then renamed, so that processes running at once
// never see half a file. A fixture there means astropy is there; empty
// when it cannot be made, with the reason in *failure (nothing said when
// astropy is missing).
inline std::string sharedFixture(std::string *failure) {
    const std::string path = FYR_TABLE_FIXTURE;
    if (newer(path, FYR_TABLE_FIDELITY_SCRIPT)) return path;
    if (!fyrtest::haveAstropy()) return std::string();
    std::string made = path + "." + std::to_string(getpid());
    *failure = fidelity("make " + made);
    if (!failure->empty() || std::rename(made.c_str(), path.c_str()) != 0) return std::string();
    return path;
}

// A test in a fresh folder, with the astropy fixture (skipped without
// astropy), its objects in an object context of its own.
class TableTest : public hdrtest::HeaderTest {
  protected:
    void SetUp() override {
        HeaderTest::SetUp();
        std::string failure;
        fixture = sharedFixture(&failure);
        ASSERT_EQ(failure, "") << "making the fixture";
        if (fixture.empty()) GTEST_SKIP() << "/usr/bin/python3 has no astropy";
    }
    std::string fixture;
};

} // namespace tabletest

#endif
