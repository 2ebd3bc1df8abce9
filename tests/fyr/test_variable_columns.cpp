// Variable-length columns ('P' and 'Q' descriptors, every element type):
// fyr_bt2ft reads each row as CFITSIO's own readers give it
// (fits_read_descriptll and fits_read_col, row by row), element by element,
// on heaps laid out column after column and row after row, through several
// row blocks, with rows of no elements and undefined elements; fyr_ft2bt
// writes a copy, its heap laid out anew, that CFITSIO reads the same,
// fitsverify finds clean and astropy (variable_columns.py) reads back
// equal with valid checksums, on tables CFITSIO and astropy make.
#include "table_test.h"

#include "column_types.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using hdrtest::UnitFile;
using tabletest::attribute;
using tabletest::bt2ft;
using Bytes = std::vector<unsigned char>;

const float FNAN = std::numeric_limits<float>::quiet_NaN();
const double DNAN = std::numeric_limits<double>::quiet_NaN();

// The elements of row `row` (from 1) of every case: a length that cycles
// through 0 and up to 10, more for the long rows of every 997th.
long long lengthOf(long long row) {
    if (row % 6 == 0) return 0;
    return row % 997 == 1 ? 3000 : row * 7 % 11;
}

// Writes row `row` of `length` elements into column `icol`.
using RowWriter = std::function<void(fitsfile *, int icol, long long row, long long length)>;

template <class T> RowWriter cycled(int datatype, std::vector<T> values, int per = 1) {
    return [=](fitsfile *fptr, int icol, long long row, long long length) {
        std::vector<T> all(static_cast<std::size_t>(length * per));
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = values[(static_cast<std::size_t>(row) + i) % values.size()];
        int fstat = 0;
        fits_write_col(fptr, datatype, icol, row, 1, length, all.data(), &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

RowWriter logicals() {
    return [](fitsfile *fptr, int icol, long long row, long long length) {
        std::vector<char> values(static_cast<std::size_t>(length));
        for (long long i = 0; i < length; ++i)
            values[static_cast<std::size_t>(i)] = (row + i) % 2 == 0 ? 1 : 0;
        int fstat = 0;
        fits_write_col(fptr, TLOGICAL, icol, row, 1, length, values.data(), &fstat);
        // Every third one undefined.
        for (long long i = 2; i < length && fstat == 0; i += 3)
            fits_write_col_null(fptr, icol, row, i + 1, 1, &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

RowWriter bits() {
    return [](fitsfile *fptr, int icol, long long row, long long length) {
        std::vector<char> values(static_cast<std::size_t>(length));
        for (long long i = 0; i < length; ++i)
            values[static_cast<std::size_t>(i)] = (row + i) % 3 == 0 ? 1 : 0;
        int fstat = 0;
        if (length != 0) fits_write_col_bit(fptr, icol, row, 1, length, values.data(), &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

// A string of `length` characters, a NUL among them now and then.
RowWriter strings() {
    return [](fitsfile *fptr, int icol, long long row, long long length) {
        std::string text;
        for (long long i = 0; i < length; ++i)
            text += static_cast<char>('a' + (row + i) % 26);
        char *values[] = {text.data()};
        int fstat = 0;
        fits_write_col(fptr, TSTRING, icol, row, 1, 1, values, &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

struct Case {
    const char *ttype;
    const char *tform;
    std::vector<std::pair<std::string, std::string>> cards; // before the rows
    int type;                                               // held as
    RowWriter write;
};

std::vector<Case> cases() {
    const std::vector<long long> k = {LLONG_MIN, LLONG_MAX, 0, -1, (1LL << 53) + 1, 7};
    return {
        {"B", "1PB(3000)", {}, KEL__BYTETYPE, cycled<unsigned char>(TBYTE, {0, 255, 7})},
        {"I",
         "1PI",
         {{"TNULL", "-32768"}},
         KEL__SINTTYPE,
         cycled<short>(TSHORT, {SHRT_MIN, 5, -1, SHRT_MAX})},
        {"J",
         "1PJ(3000)",
         {{"TNULL", "-2147483648"}},
         KEL__INTTYPE,
         cycled<int>(TINT, {INT_MIN, 5, 0, INT_MAX, -7})},
        {"K", "1PK", {}, KEL__KINTTYPE, cycled<long long>(TLONGLONG, k)},
        {"UK",
         "1PK",
         {{"TZERO", "9223372036854775808"}},
         KEL__UKINTTYPE,
         cycled<unsigned long long>(TULONGLONG, {0, ~0ULL, 1ULL << 63, 1})},
        {"E",
         "1PE",
         {},
         KEL__FLOATTYPE,
         cycled<float>(TFLOAT, {1.5f, FNAN, -0.0f, 1e-40f, 3e38f, -2})},
        {"D",
         "1PD",
         {},
         KEL__DOUBLETYPE,
         cycled<double>(TDOUBLE, {1.5, DNAN, -0.0, 4.9e-324, 1e300, -2})},
        {"A", "1PA(3000)", {}, KEL__STRINGTYPE, strings()},
        {"L", "1PL", {}, KEL__LOGICALTYPE, logicals()},
        {"X", "1PX", {}, KEL__BITTYPE, bits()},
        {"C",
         "1PC",
         {},
         KEL__COMPLEXTYPE,
         cycled<float>(TCOMPLEX, {1.5f, -2, FNAN, 0, -0.0f, 1e-40f}, 2)},
        {"M",
         "1PM",
         {},
         KEL__DCOMPLEXTYPE,
         cycled<double>(TDBLCOMPLEX, {1.5, -2, DNAN, 0, -0.0, 4.9e-324}, 2)},
        {"QJ", "1QJ(3000)", {}, KEL__INTTYPE, cycled<int>(TINT, {1, -2, 3})},
        {"QD", "1QD", {}, KEL__DOUBLETYPE, cycled<double>(TDOUBLE, {0.25, DNAN, -1e-300})},
        {"QA", "1QA", {}, KEL__STRINGTYPE, strings()},
    };
}

// How the rows are written, which lays out the heap: every row of a column
// before the next column (one run of elements a column), or every column of
// a row before the next row (each column's rows between the others').
enum class Layout { ByColumn, ByRow };

// The cases' table "T" of `rows` rows, with a fixed column between them.
void makeCases(const std::string &path, long rows, Layout layout) {
    std::vector<Case> all = cases();
    std::vector<tabletest::Field> fields;
    for (const Case &c : all)
        fields.push_back({c.ttype, c.tform});
    fields.push_back({"FIXED", "2J"});
    tabletest::makeTable(path, fields, rows);
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const auto &[keyword, value] : all[i].cards) {
            std::string card = keyword + std::to_string(i + 1);
            card.resize(8, ' ');
            card += "= " + value;
            fits_write_record(fptr, card.c_str(), &fstat);
        }
    fits_set_hdustruc(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
    auto write = [&](std::size_t i, long long row) {
        all[i].write(fptr, static_cast<int>(i) + 1, row, lengthOf(row));
    };
    if (layout == Layout::ByColumn) {
        for (std::size_t i = 0; i < all.size(); ++i)
            for (long long row = 1; row <= rows; ++row)
                write(i, row);
    } else {
        for (long long row = 1; row <= rows; ++row)
            for (std::size_t i = 0; i < all.size(); ++i)
                write(i, row);
    }
    std::vector<int> fixed(static_cast<std::size_t>(2 * rows));
    for (std::size_t i = 0; i < fixed.size(); ++i)
        fixed[i] = static_cast<int>(i);
    if (rows != 0)
        fits_write_col(fptr, TINT, static_cast<int>(all.size()) + 1, 1, 1, 2 * rows, fixed.data(),
                       &fstat);
    fits_close_file(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// Row `row` of column `icol` of the current HDU as CFITSIO's readers give
// it, in the table's layout: undefined floats as the most negative finite
// value, logicals 'T', 'F' and 0, bits packed, a string blank padded.
Bytes referenceRow(fitsfile *fptr, int icol, int ctype, long long row, long long *length) {
    const env::ColumnType &type = *env::columnType(ctype);
    LONGLONG len = 0;
    LONGLONG offset = 0;
    int fstat = 0;
    fits_read_descriptll(fptr, icol, row, &len, &offset, &fstat);
    *length = len;
    Bytes out(static_cast<std::size_t>(env::cellBytesOf(type, len, 1)));
    if (len == 0) return out;
    int anyf = 0;
    if (ctype == KEL__LOGICALTYPE) {
        std::vector<char> values(static_cast<std::size_t>(len));
        std::vector<char> nulls(static_cast<std::size_t>(len));
        fits_read_colnull(fptr, TLOGICAL, icol, row, 1, len, values.data(), nulls.data(), &anyf,
                          &fstat);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = nulls[i] != 0 ? 0 : values[i] != 0 ? 'T' : 'F';
    } else if (ctype == KEL__BITTYPE) {
        fits_read_col(fptr, TBYTE, icol, row, 1, static_cast<LONGLONG>(out.size()), nullptr,
                      out.data(), &anyf, &fstat);
    } else if (ctype == KEL__STRINGTYPE) {
        // As bytes: CFITSIO's string reader gives wrong characters past
        // about 2880 of them in a row of a heap.
        fits_read_col(fptr, TBYTE, icol, row, 1, len, nullptr, out.data(), &anyf, &fstat);
        auto nul = std::find(out.begin(), out.end(), 0);
        std::fill(nul, out.end(), ' ');
    } else {
        float fnull = -FLT_MAX;
        double dnull = -DBL_MAX;
        void *null = ctype == KEL__FLOATTYPE    ? static_cast<void *>(&fnull)
                     : ctype == KEL__DOUBLETYPE ? static_cast<void *>(&dnull)
                                                : nullptr;
        fits_read_col(fptr, type.native, icol, row, 1, len, null, out.data(), &anyf, &fstat);
    }
    EXPECT_EQ(fstat, 0) << "column " << icol << " row " << row;
    return out;
}

// The one difference from CFITSIO's readers, as for fixed columns: they give
// +0.0 for -0.0 and for subnormal values, which the table keeps.
void zeroTiny(int ctype, Bytes *row) {
    env::visitColumnType(ctype, [&](auto tag) {
        using Number = typename decltype(tag)::Traits::Component;
        if constexpr (std::is_floating_point_v<Number>) {
            for (std::size_t at = 0; at + sizeof(Number) <= row->size(); at += sizeof(Number)) {
                Number value;
                std::memcpy(&value, row->data() + at, sizeof value);
                if (value == 0 || std::fpclassify(value) == FP_SUBNORMAL) value = 0;
                std::memcpy(row->data() + at, &value, sizeof value);
            }
        }
    });
}

// Every case's column of `table` against CFITSIO's reading of the same HDU
// of `fptr`, row by row and byte for byte.
void compareWithRowReaders(int table, fitsfile *fptr) {
    std::vector<Case> all = cases();
    long long nrow = attribute(table, "NRow");
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case &c = all[i];
        SCOPED_TRACE(c.ttype);
        std::string name = c.ttype;
        EXPECT_EQ(attribute(table, "ColumnType(" + name + ")"), c.type);
        EXPECT_EQ(attribute(table, "ColumnVariable(" + name + ")"), 1);
        int status = 0;
        EXPECT_EQ(kelColumnSize(table, name.c_str(), &status), 0u);
        long long longest = 0;
        long long differing = 0;
        for (long long row = 1; row <= nrow; ++row) {
            long long length = 0;
            Bytes want = referenceRow(fptr, static_cast<int>(i) + 1, c.type, row, &length);
            longest = std::max(longest, length);
            EXPECT_EQ(kelRowLength(table, name.c_str(), static_cast<int>(row), &status), length);
            Bytes got(want.size() + 1, 0xEE);
            std::int64_t nelem = -1;
            kelGetRowData(table, name.c_str(), static_cast<int>(row), -FLT_MAX, -DBL_MAX,
                          got.size(), got.data(), &nelem, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
            EXPECT_EQ(nelem, length);
            EXPECT_EQ(got.back(), 0xEE) << "written past the row";
            got.pop_back();
            if (c.type == KEL__FLOATTYPE || c.type == KEL__DOUBLETYPE) zeroTiny(c.type, &got);
            if (got != want && differing++ == 0) {
                std::size_t at = 0;
                while (got[at] == want[at])
                    ++at;
                ADD_FAILURE() << "row " << row << " differs from the row reader's at byte " << at
                              << " of " << got.size() << ": " << int(got[at]) << " for "
                              << int(want[at]);
            }
        }
        EXPECT_EQ(differing, 0) << "rows that differ";
        EXPECT_EQ(attribute(table, "ColumnLength(" + name + ")"), longest);
    }
    EXPECT_EQ(attribute(table, "ColumnVariable(FIXED)"), 0);
    std::vector<int> fixed = tabletest::column<int>(table, "FIXED");
    ASSERT_EQ(fixed.size(), static_cast<std::size_t>(2 * nrow));
    for (std::size_t i = 0; i < fixed.size(); ++i)
        ASSERT_EQ(fixed[i], static_cast<int>(i));
}

class VariableColumnsTest : public hdrtest::HeaderTest {};

TEST_F(VariableColumnsTest, EveryRowReadsAsCfitsioReadsItAndIsWrittenBackTheSame) {
    struct Run {
        long rows;
        Layout layout;
    };
    for (Run run : {Run{20000, Layout::ByColumn}, Run{20000, Layout::ByRow}, Run{5, Layout::ByRow},
                    Run{0, Layout::ByColumn}}) {
        SCOPED_TRACE(std::to_string(run.rows) +
                     (run.layout == Layout::ByRow ? " rows by row" : " rows by column"));
        std::string path = dir.file("variable.fits");
        makeCases(path, run.rows, run.layout);
        tabletest::Holdings before;
        UnitFile file = UnitFile::open(path);
        int table = bt2ft(file.unit(), "T", 1, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
        EXPECT_EQ(attribute(table, "NRow"), run.rows);
        int fstat = 0;
        fits_movnam_hdu(file.fits(), BINARY_TBL, const_cast<char *>("T"), 1, &fstat);
        compareWithRowReaders(table, file.fits());
        std::string copy = dir.file("copy.fits");
        {
            UnitFile out = UnitFile::create(copy);
            tabletest::ft2bt(table, out.unit(), "T", 1, true, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
            compareWithRowReaders(table, out.fits());
        }
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(copy), "");
        }
        kelAnnul(table, &status);
        before.expectSame();
    }
}

// Columns astropy writes from object arrays read whole and are written back
// so that astropy reads the same rows, with valid checksums.
TEST_F(VariableColumnsTest, TablesAstropyWritesReadWholeAndWriteBackTheSame) {
    if (!fyrtest::haveAstropy()) GTEST_SKIP() << "/usr/bin/python3 has no astropy";
    std::string path = dir.file("objects.fits");
    std::string copy = dir.file("objects_copy.fits");
    ASSERT_EQ(tabletest::run(FYR_VARIABLE_COLUMNS_SCRIPT, "make " + path), "");
    int table = 0;
    {
        UnitFile file = UnitFile::open(path);
        table = bt2ft(file.unit(), "VLA", 0, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
    }
    EXPECT_EQ(attribute(table, "ColumnType(PJ)"), KEL__INTTYPE);
    EXPECT_EQ(attribute(table, "ColumnVariable(PA)"), 1);
    EXPECT_EQ(tabletest::rowOf<std::int32_t>(table, "PJ", 3),
              (std::vector<std::int32_t>{-3, 0, 3, 6, 9, 12}));
    {
        UnitFile out = UnitFile::create(copy);
        tabletest::ft2bt(table, out.unit(), "VLA", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
    }
    kelAnnul(table, &status);
    EXPECT_EQ(tabletest::run(FYR_VARIABLE_COLUMNS_SCRIPT, "same " + path + " " + copy + " VLA"),
              "");
    if (fyrtest::haveFitsverify()) {
        EXPECT_EQ(fyrtest::fitsverifyErrors(copy), "");
    }
}

} // namespace
