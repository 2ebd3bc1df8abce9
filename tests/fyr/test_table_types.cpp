// The column types beyond B, I, J, E, D and A (64-bit integers signed and
// unsigned, logicals, bits, complex numbers): fyr_bt2ft reads what
// CFITSIO's own column readers give, element by element, and fyr_ft2bt
// writes a copy that CFITSIO, astropy (table_types.py) and fitsverify read
// back the same, on tables CFITSIO makes and on tables astropy makes.
#include "table_test.h"

#include "column_types.h"

#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using hdrtest::UnitFile;
using tabletest::attribute;
using tabletest::bt2ft;
using tabletest::ft2bt;
using tabletest::Holdings;

using Bytes = std::vector<unsigned char>;
using Writer = std::function<void(fitsfile *, int icol, long rows)>;

// `values` (of datatype's C type T, `per` of them an element) cycled over
// all elements of the column.
template <class T> Writer cycled(int datatype, int nel, std::vector<T> values, int per = 1) {
    return [=](fitsfile *fptr, int icol, long rows) {
        std::vector<T> all(static_cast<std::size_t>(rows * nel * per));
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = values[i % values.size()];
        int fstat = 0;
        if (rows != 0) fits_write_col(fptr, datatype, icol, 1, 1, rows * nel, all.data(), &fstat);
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

// Logicals cycling through true, false and undefined.
Writer logicals(int nel) {
    return [=](fitsfile *fptr, int icol, long rows) {
        int fstat = 0;
        for (long long i = 0; i < static_cast<long long>(rows) * nel && fstat == 0; ++i) {
            char value = i % 3 == 0 ? 1 : 0;
            long long row = i / nel + 1;
            long long element = i % nel + 1;
            if (i % 3 == 2)
                fits_write_col_null(fptr, icol, row, element, 1, &fstat);
            else
                fits_write_col(fptr, TLOGICAL, icol, row, element, 1, &value, &fstat);
        }
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

// Cells of `bits` bits, set where (row + bit) % 3 is 0.
Writer bitCells(int bits) {
    return [=](fitsfile *fptr, int icol, long rows) {
        int fstat = 0;
        std::vector<char> cell(static_cast<std::size_t>(bits));
        for (long row = 1; row <= rows && fstat == 0; ++row) {
            for (int bit = 0; bit < bits; ++bit)
                cell[static_cast<std::size_t>(bit)] = (row + bit) % 3 == 0 ? 1 : 0;
            fits_write_col_bit(fptr, icol, row, 1, bits, cell.data(), &fstat);
        }
        if (fstat != 0) throw std::runtime_error("cannot write column " + std::to_string(icol));
    };
}

struct Case {
    const char *ttype;
    const char *tform;
    const char *tdim;
    std::vector<std::pair<std::string, std::string>> cards; // after the values
    int type;                                               // held as
    int nel;
    Writer write;
};

const float FNAN = std::numeric_limits<float>::quiet_NaN();
const double DNAN = std::numeric_limits<double>::quiet_NaN();
const float FINF = std::numeric_limits<float>::infinity();

std::vector<Case> cases() {
    const std::vector<long long> k = {LLONG_MIN, LLONG_MAX, 0, -1, (1LL << 53) + 1, 7};
    return {
        {"J", "J", "", {}, KEL__INTTYPE, 1, cycled<int>(TINT, 1, {INT_MIN, 5, 0})},
        {"K", "K", "", {}, KEL__KINTTYPE, 1, cycled<long long>(TLONGLONG, 1, k)},
        {"KGRID", "6K", "(3,2)", {}, KEL__KINTTYPE, 6, cycled<long long>(TLONGLONG, 6, k)},
        {"KNUL", "K", "", {{"TNULL", "-1"}}, KEL__KINTTYPE, 1, cycled<long long>(TLONGLONG, 1, k)},
        {"UK",
         "2K",
         "",
         {{"TZERO", "9223372036854775808"}},
         KEL__UKINTTYPE,
         2,
         cycled<long long>(TLONGLONG, 2, k)},
        {"KSC", "K", "", {{"TZERO", "5"}}, KEL__DOUBLETYPE, 1, cycled<long long>(TLONGLONG, 1, k)},
        {"FLAG", "L", "", {}, KEL__LOGICALTYPE, 1, logicals(1)},
        {"FLAGS", "4L", "(2,2)", {}, KEL__LOGICALTYPE, 4, logicals(4)},
        {"BIT", "X", "", {}, KEL__BITTYPE, 1, bitCells(1)},
        {"BITS", "13X", "", {}, KEL__BITTYPE, 13, bitCells(13)},
        {"WORD", "32X", "", {}, KEL__BITTYPE, 32, bitCells(32)},
        {"CPX",
         "2C",
         "",
         {},
         KEL__COMPLEXTYPE,
         2,
         cycled<float>(TCOMPLEX, 2, {1.5f, -2, FNAN, 0, -0.0f, FINF, 1e-40f, 3e38f}, 2)},
        {"MPX",
         "4M",
         "(2,2)",
         {},
         KEL__DCOMPLEXTYPE,
         4,
         cycled<double>(TDBLCOMPLEX, 4, {1.5, -2, DNAN, 0, -0.0, 4.9e-324, 1e300, -1}, 2)},
    };
}

// The cases' table "T" of `rows` rows in a file of its own.
void makeCases(const std::string &path, long rows) {
    std::vector<Case> columns = cases();
    std::vector<tabletest::Field> fields;
    for (const Case &c : columns)
        fields.push_back({c.ttype, c.tform});
    tabletest::makeTable(path, fields, rows);
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[T]").c_str(), READWRITE, &fstat);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int icol = static_cast<int>(i) + 1;
        if (*columns[i].tdim != '\0')
            fits_write_key_str(fptr, ("TDIM" + std::to_string(icol)).c_str(), columns[i].tdim,
                               nullptr, &fstat);
    }
    fits_set_hdustruc(fptr, &fstat);
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].write(fptr, static_cast<int>(i) + 1, rows);
    // Scaling and null cards once the stored values are in place.
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (const auto &[keyword, value] : columns[i].cards) {
            std::string card = keyword + std::to_string(i + 1);
            card.resize(8, ' ');
            card += "= " + value;
            fits_write_record(fptr, card.c_str(), &fstat);
        }
    fits_close_file(fptr, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// Column `icol` of the current HDU as CFITSIO's own reader of the type
// `ctype` gives it, in the table's layout: logicals 'T', 'F' and 0 for
// undefined, bits packed eight to a byte, the first one highest.
Bytes referenceColumn(fitsfile *fptr, int icol, int ctype, long long rows, int nel) {
    const env::ColumnType &type = *env::columnType(ctype);
    long long totnel = rows * nel;
    Bytes out(static_cast<std::size_t>(rows * env::cellBytesOf(type, nel, 0)));
    if (totnel == 0) return out;
    int anyf = 0;
    int fstat = 0;
    if (ctype == KEL__LOGICALTYPE) {
        std::vector<char> values(static_cast<std::size_t>(totnel));
        fits_read_col(fptr, TLOGICAL, icol, 1, 1, totnel, nullptr, values.data(), &anyf, &fstat);
        std::vector<char> nulls(static_cast<std::size_t>(totnel));
        fits_read_colnull(fptr, TLOGICAL, icol, 1, 1, totnel, values.data(), nulls.data(), &anyf,
                          &fstat);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = nulls[i] != 0 ? 0 : values[i] != 0 ? 'T' : 'F';
    } else if (ctype == KEL__BITTYPE) {
        std::vector<char> bits(static_cast<std::size_t>(nel));
        auto cell = static_cast<std::size_t>(env::cellBytesOf(type, nel, 0));
        for (long long row = 0; row < rows; ++row) {
            fits_read_col_bit(fptr, icol, row + 1, 1, nel, bits.data(), &fstat);
            for (int bit = 0; bit < nel; ++bit)
                if (bits[static_cast<std::size_t>(bit)] != 0)
                    out[static_cast<std::size_t>(row) * cell + static_cast<std::size_t>(bit / 8)] |=
                        static_cast<unsigned char>(0x80 >> (bit % 8));
        }
    } else {
        // Without a null value the readers give every element as it is
        // (converted and scaled): the table's undefined doubles are the
        // most negative double.
        double dnull = -std::numeric_limits<double>::max();
        fits_read_col(fptr, type.native, icol, 1, 1, totnel,
                      ctype == KEL__DOUBLETYPE ? &dnull : nullptr, out.data(), &anyf, &fstat);
    }
    EXPECT_EQ(fstat, 0) << "column " << icol;
    return out;
}

// Every column of `table` against CFITSIO's reading of the same HDU of
// `fptr`, byte for byte; the type each is held as, as the cases say.
void compareWithColumnReaders(int table, fitsfile *fptr) {
    std::vector<Case> all = cases();
    long long nrow = attribute(table, "NRow");
    ASSERT_EQ(attribute(table, "NColumn"), static_cast<int>(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case &c = all[i];
        SCOPED_TRACE(c.ttype);
        std::string name = c.ttype;
        EXPECT_EQ(attribute(table, "ColumnType(" + name + ")"), c.type);
        EXPECT_EQ(attribute(table, "ColumnLength(" + name + ")"), c.nel);
        Bytes want = referenceColumn(fptr, static_cast<int>(i) + 1, c.type, nrow, c.nel);
        int status = 0;
        std::size_t size = kelColumnSize(table, name.c_str(), &status);
        ASSERT_EQ(size, want.size());
        Bytes got(size);
        std::size_t nelem = 0;
        kelGetColumnData(table, name.c_str(), -FLT_MAX, -DBL_MAX, size, got.data(), &nelem,
                         &status);
        ASSERT_EQ(status, 0);
        std::size_t first = 0;
        while (first < size && got[first] == want[first])
            ++first;
        EXPECT_EQ(first, size) << "the bytes differ from the column reader's from byte " << first;
    }
}

class TableTypesTest : public hdrtest::HeaderTest {};

// Read as CFITSIO reads them, through several row blocks and with no rows;
// written back so that CFITSIO reads the copy the same, fitsverify finds
// it clean and astropy finds the same stored bytes and valid checksums.
TEST_F(TableTypesTest, EveryTypeReadsAsCfitsioReadsItAndIsWrittenBackTheSame) {
    for (long rows : {20000L, 0L}) {
        SCOPED_TRACE(rows);
        std::string path = dir.file("types.fits");
        std::string copy = dir.file("copy.fits");
        makeCases(path, rows);
        Holdings before;
        int table = 0;
        {
            UnitFile file = UnitFile::open(path);
            table = bt2ft(file.unit(), "T", 1, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
            int fstat = 0;
            fits_movnam_hdu(file.fits(), BINARY_TBL, const_cast<char *>("T"), 1, &fstat);
            EXPECT_EQ(attribute(table, "NRow"), rows);
            compareWithColumnReaders(table, file.fits());
        }
        {
            UnitFile out = UnitFile::create(copy);
            ft2bt(table, out.unit(), "T", 1, true, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
            compareWithColumnReaders(table, out.fits());
        }
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(copy), "");
        }
        if (fyrtest::haveAstropy()) {
            EXPECT_EQ(tabletest::run(FYR_TABLE_TYPES_SCRIPT, "same " + path + " " + copy + " T"),
                      "");
        }
        kelAnnul(table, &status);
        before.expectSame();
    }
}

// A bit column's padding bits are written as zeros, whatever the table
// holds in them; a missing row of any type is undefined.
TEST_F(TableTypesTest, PaddingBitsAreWrittenAsZerosAndMissingRowsAsUndefined) {
    int table = kelFitsTable(0, " ", &status);
    const int three[] = {3};
    kelAddColumn(table, "BITS", KEL__BITTYPE, 1, three, 0, nullptr, &status);
    kelAddColumn(table, "FLAG", KEL__LOGICALTYPE, 0, nullptr, 0, nullptr, &status);
    kelAddColumn(table, "Z", KEL__COMPLEXTYPE, 0, nullptr, 0, nullptr, &status);
    const unsigned char bits[] = {0xFF, 0xA0};
    kelPutColumnData(table, "BITS", 0, sizeof bits, bits, &status);
    kelPutColumnData(table, "FLAG", 0, 1, "T", &status);
    const float z[] = {1, -1};
    kelPutColumnData(table, "Z", 0, sizeof z, z, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
    std::string path = dir.file("bits.fits");
    {
        UnitFile out = UnitFile::create(path);
        ft2bt(table, out.unit(), "T", 1, false, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
    }
    kelAnnul(table, &status);
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[T]").c_str(), READONLY, &fstat);
    unsigned char rows[2 * 10];
    fits_read_tblbytes(fptr, 1, 1, sizeof rows, rows, &fstat);
    fits_close_file(fptr, &fstat);
    ASSERT_EQ(fstat, 0);
    EXPECT_EQ(rows[0], 0xE0) << "padding bits of row 1";
    EXPECT_EQ(rows[10], 0xA0) << "row 2";
    EXPECT_EQ(rows[1], 'T');
    EXPECT_EQ(rows[11], 0) << "a missing logical";
    float missing[2];
    for (int part = 0; part < 2; ++part) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word = word << 8 | rows[12 + 4 * part + b];
        std::memcpy(&missing[part], &word, 4);
    }
    EXPECT_TRUE(std::isnan(missing[0]) && std::isnan(missing[1])) << "a missing complex number";
}

// Tables astropy writes from numpy integers, unsigned integers, booleans
// and complex numbers, and an event list with a bit-flag column, read whole
// and written back as they were.
TEST_F(TableTypesTest, TablesAstropyWritesReadWholeAndWriteBackTheSame) {
    if (!fyrtest::haveAstropy()) GTEST_SKIP() << "/usr/bin/python3 has no astropy";
    std::string path = dir.file("numpy.fits");
    ASSERT_EQ(tabletest::run(FYR_TABLE_TYPES_SCRIPT, "make " + path), "");
    for (const char *extname : {"NUMPY", "EVENTS"}) {
        SCOPED_TRACE(extname);
        std::string copy = dir.file(std::string(extname) + ".fits");
        int table = 0;
        {
            UnitFile file = UnitFile::open(path);
            table = bt2ft(file.unit(), extname, 0, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
        }
        if (std::string(extname) == "NUMPY") {
            EXPECT_EQ(attribute(table, "ColumnType(COUNT)"), KEL__UKINTTYPE);
            std::vector<std::uint64_t> count = tabletest::column<std::uint64_t>(table, "COUNT");
            ASSERT_EQ(count.size(), 7u);
            EXPECT_EQ(count[1], std::numeric_limits<std::uint64_t>::max());
            EXPECT_EQ(count[2], std::uint64_t{1} << 63);
            EXPECT_EQ(tabletest::column<char>(table, "GOOD"),
                      (std::vector<char>{'T', 'F', 'T', 'T', 'F', 'T', 'F'}));
            std::vector<std::complex<float>> z = tabletest::column<std::complex<float>>(table, "Z");
            ASSERT_EQ(z.size(), 7u);
            EXPECT_EQ(z[0], std::complex<float>(1.5f, -2.0f));
        } else {
            EXPECT_EQ(attribute(table, "ColumnType(STATUS)"), KEL__BITTYPE);
            EXPECT_EQ(attribute(table, "ColumnLength(STATUS)"), 32);
        }
        {
            UnitFile out = UnitFile::create(copy);
            ft2bt(table, out.unit(), extname, 1, false, &status);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
        }
        kelAnnul(table, &status);
        EXPECT_EQ(
            tabletest::run(FYR_TABLE_TYPES_SCRIPT, "same " + path + " " + copy + " " + extname),
            "");
        if (fyrtest::haveFitsverify()) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(copy), "");
        }
    }
}

} // namespace
