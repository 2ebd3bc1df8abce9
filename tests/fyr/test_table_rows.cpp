// fyr_ft2bt's row blocks against the method they replace, kept here as the
// reference: one CFITSIO column writer call per column for all rows, then
// fits_write_chksum. On a table of cases (every column type, vectors, TDIM
// cells, string forms, undefined and missing elements, zero rows, 999
// columns, a header that fills its block, scaled columns, several blocks)
// both write a file and the files must be the same byte for byte, bar the
// time in the comments of CHECKSUM and DATASUM and the CHECKSUM that
// follows from it; both checksums must verify. DataSum is held to
// fits_write_chksum's DATASUM on its own as well.
#include "header_test.h"
#include "internal/table_rows.h"

#include <fyrenv/kel.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace {

using hdrtest::card;
using hdrtest::Cards;
using hdrtest::UnitFile;

struct ColumnSpec {
    ColumnSpec(std::string form, std::string dim = "", long stored = -1)
        : tform(std::move(form)), tdim(std::move(dim)), rows(stored) {}
    std::string tform;
    std::string tdim; // none when empty
    long rows;        // stored rows; -1: all of the table's
};

struct Case {
    const char *why;
    std::vector<ColumnSpec> columns;
    long rows;
    Cards extra;           // further cards of the table's header
    bool anyBytes = false; // strings of any bytes, which fitsverify refuses
};

// The reference: the method fyr_ft2bt used before row blocks, step for
// step, with the two intended differences: undefined float and double
// elements are written as NaN (the old method wrote -3.2326822e+38 and
// -1.7078084781191998e+308, ordinary numbers), and a float or double
// column's TNULLn card is left out (fitsverify refuses it).
void writeByColumns(int table, const UnitFile &file, const std::string &extnam) {
    int status = 0;
    int fstat = 0;
    int header = kelGetTableHeader(table, &status);
    int ncol = kelGetI(table, "NColumn", &status);
    int nrow = kelGetI(table, "NRow", &status);
    std::vector<std::string> names;
    for (int icol = 1; icol <= ncol; ++icol) {
        char name[201];
        kelColumnName(table, icol, name, &status);
        names.emplace_back(name, std::string_view(name).find_last_not_of(' ') + 1);
        int type = kelGetI(table, ("ColumnType(" + names.back() + ")").c_str(), &status);
        fyr::Card found;
        std::string tnull = "TNULL" + std::to_string(icol);
        kelClear(header, "Card", &status);
        while ((type == KEL__FLOATTYPE || type == KEL__DOUBLETYPE) &&
               kelFindFits(header, tnull.c_str(), found.data(), 0, &status))
            kelDelFits(header, &status);
    }
    fits_create_hdu(file.fits(), &fstat);
    int clear = 1;
    fyr_fc2hd_(&header, &clear, file.unitPtr(), &status);
    kelAnnul(header, &status);
    fits_write_key_str(file.fits(), "EXTNAME", extnam.c_str(), " ", &fstat);
    for (int icol = 1; icol <= ncol; ++icol) {
        const std::string &name = names[static_cast<std::size_t>(icol - 1)];
        int type = kelGetI(table, ("ColumnType(" + name + ")").c_str(), &status);
        long long totnel = static_cast<long long>(
                               kelGetI(table, ("ColumnLength(" + name + ")").c_str(), &status)) *
                           nrow;
        std::size_t size = kelColumnSize(table, name.c_str(), &status);
        std::vector<unsigned char> buffer(size);
        std::size_t nelem = 0;
        kelGetColumnData(table, name.c_str(), std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN(), size, buffer.data(), &nelem,
                         &status);
        if (totnel == 0) continue;
        void *data = buffer.data();
        switch (type) {
        case KEL__INTTYPE:
            fits_write_col_int(file.fits(), icol, 1, 1, totnel, static_cast<int *>(data), &fstat);
            break;
        case KEL__SINTTYPE:
            fits_write_col_sht(file.fits(), icol, 1, 1, totnel, static_cast<short *>(data), &fstat);
            break;
        case KEL__BYTETYPE:
            fits_write_col_byt(file.fits(), icol, 1, 1, totnel, buffer.data(), &fstat);
            break;
        case KEL__DOUBLETYPE:
            fits_write_col_dbl(file.fits(), icol, 1, 1, totnel, static_cast<double *>(data),
                               &fstat);
            break;
        case KEL__FLOATTYPE:
            fits_write_col_flt(file.fits(), icol, 1, 1, totnel, static_cast<float *>(data), &fstat);
            break;
        case KEL__STRINGTYPE:
            fits_write_col_byt(file.fits(), icol, 1, 1, static_cast<LONGLONG>(size), buffer.data(),
                               &fstat);
            break;
        }
    }
    fits_write_chksum(file.fits(), &fstat);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fstat, 0);
}

// Bytes of one cell of column `name`.
long long cellBytes(int table, const std::string &name) {
    int status = 0;
    int type = kelGetI(table, ("ColumnType(" + name + ")").c_str(), &status);
    long long nel = kelGetI(table, ("ColumnLength(" + name + ")").c_str(), &status);
    long long element = 0;
    switch (type) {
    case KEL__INTTYPE:
    case KEL__FLOATTYPE:
        element = 4;
        break;
    case KEL__DOUBLETYPE:
        element = 8;
        break;
    case KEL__SINTTYPE:
        element = 2;
        break;
    case KEL__BYTETYPE:
        element = 1;
        break;
    case KEL__STRINGTYPE:
        element = kelGetI(table, ("ColumnLenC(" + name + ")").c_str(), &status);
        break;
    }
    return nel * element;
}

// Floats and doubles that a write must keep to the bit, or make NaN.
template <class T> std::vector<T> specialValues() {
    using limits = std::numeric_limits<T>;
    return {T(-0.0),
            limits::denorm_min(),
            -limits::denorm_min(),
            limits::min() / 4,
            limits::lowest(),
            limits::quiet_NaN(),
            limits::infinity(),
            -limits::infinity(),
            limits::max(),
            T(1) / 3};
}

template <class T> void putSpecials(std::vector<unsigned char> &bytes) {
    std::vector<T> values = specialValues<T>();
    std::size_t count = std::min(values.size(), bytes.size() / sizeof(T));
    if (count != 0) std::memcpy(bytes.data(), values.data(), count * sizeof(T));
}

// The table of `c`: its columns from cards, each filled with random bytes
// (NaNs of every kind and subnormals among them; printable characters in
// strings, which fitsverify wants, unless the case asks for any bytes) and
// the special values first.
std::string keyCard(const std::string &keyword, const std::string &value) {
    std::string key = keyword;
    key.resize(8, ' ');
    return card(key + "= " + value);
}

int tableOf(const Case &c, std::mt19937 &random) {
    Cards cards = {keyCard("TFIELDS", std::to_string(c.columns.size()))};
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        std::string n = std::to_string(i + 1);
        cards.push_back(keyCard("TTYPE" + n, "'C" + n + "'"));
        cards.push_back(keyCard("TFORM" + n, "'" + c.columns[i].tform + "'"));
        if (!c.columns[i].tdim.empty())
            cards.push_back(keyCard("TDIM" + n, "'" + c.columns[i].tdim + "'"));
    }
    cards.insert(cards.end(), c.extra.begin(), c.extra.end());
    int status = 0;
    int fc = hdrtest::channelOf(cards);
    int table = kelFitsTable(fc, " ", &status);
    kelAnnul(fc, &status);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        std::string name = "C" + std::to_string(i + 1);
        long rows = c.columns[i].rows < 0 ? c.rows : c.columns[i].rows;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(cellBytes(table, name) * rows));
        int type = kelGetI(table, ("ColumnType(" + name + ")").c_str(), &status);
        for (unsigned char &byte : bytes)
            byte = static_cast<unsigned char>(
                type == KEL__STRINGTYPE && !c.anyBytes ? ' ' + random() % 95 : random());
        if (type == KEL__FLOATTYPE) putSpecials<float>(bytes);
        if (type == KEL__DOUBLETYPE) putSpecials<double>(bytes);
        int clen = kelGetI(table, ("ColumnLenC(" + name + ")").c_str(), &status);
        kelPutColumnData(table, name.c_str(), clen, bytes.size(), bytes.data(), &status);
    }
    EXPECT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
    return table;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `bytes` with the time in the comments of the CHECKSUM and DATASUM cards,
// and the CHECKSUM value, blanked: what differs between two writes of the
// same HDU in different seconds.
std::string withoutChecksumTimes(std::string bytes) {
    for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
        std::string_view text(bytes.data() + at, 80);
        bool checksum = text.starts_with("CHECKSUM= '");
        if (!checksum && !text.starts_with("DATASUM = '")) continue;
        if (checksum) bytes.replace(at + 11, 16, 16, '.');
        std::size_t updated = text.find("updated ");
        if (updated != std::string_view::npos)
            bytes.replace(at + updated + 8, 80 - updated - 8, 80 - updated - 8, '.');
    }
    return bytes;
}

bool everyChecksumVerifies(const std::string &path) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, path.c_str(), READONLY, &fstat);
    int count = 0;
    fits_get_num_hdus(file, &count, &fstat);
    bool good = fstat == 0;
    for (int hdu = 2; hdu <= count; ++hdu) {
        int dataok = 0;
        int hduok = 0;
        fits_movabs_hdu(file, hdu, nullptr, &fstat);
        fits_verify_chksum(file, &dataok, &hduok, &fstat);
        good = good && dataok == 1 && hduok == 1;
    }
    fits_close_file(file, &fstat);
    return good && fstat == 0;
}

class TableRowsTest : public hdrtest::HeaderTest {};

std::vector<ColumnSpec> manyColumns(int count, const char *tform) {
    return std::vector<ColumnSpec>(static_cast<std::size_t>(count), ColumnSpec(tform));
}

TEST_F(TableRowsTest, WriteTheSameFileAsOneColumnWriterCallPerColumn) {
    const std::vector<Case> cases = {
        {"every type, one element", {{"J"}, {"I"}, {"B"}, {"E"}, {"D"}, {"20A"}, {"A"}}, 37, {}},
        {"vectors, TDIM cells and string forms",
         {{"3J"},
          {"2I"},
          {"5B"},
          {"6E", "(3,2)"},
          {"2D"},
          {"60A20"},
          {"60A", "(20,3)"},
          {"12D", "(2,3,2)"}},
         23,
         {}},
        {"columns shorter than the table: their other rows undefined",
         {{"E", "", 3}, {"2D", "", 1}, {"J", "", 5}, {"4A", "", 2}, {"B"}},
         9,
         {}},
        {"TNULLn on float and integer columns",
         {{"J"}, {"E"}, {"D"}, {"4A"}},
         6,
         {card("TNULL1  = -999"), card("TNULL2  = 7"), card("TNULL3  = 7")}},
        {"zero rows", {{"J"}, {"3E"}, {"20A"}}, 0, {}},
        {"no columns", {}, 0, {card("OBSERVER= 'Somebody'")}},
        {"a header that fills its block before the checksum cards", manyColumns(13, "J"), 4, {}},
        {"999 columns", manyColumns(999, "I"), 3, {}},
        {"several row blocks, a row of odd length", {{"D"}, {"3A"}, {"E"}, {"I"}}, 90001, {}},
        {"strings of any bytes, NULs and bytes above 127 among them",
         {{"20A"}, {"60A20"}, {"A"}},
         300,
         {},
         true},
        {"scaled columns: CFITSIO's writer applies the scaling",
         {{"J"}, {"I"}, {"E"}, {"D"}, {"B"}, {"10A"}, {"J"}},
         40,
         // Scalings that no stored value overflows.
         {card("TSCAL1  = 2"), card("TZERO1  = 10"), card("TSCAL2  = 4"), card("TZERO3  = 1.5"),
          card("TZERO4  = 1.5"), card("TSCAL5  = 2"), card("TZERO6  = 5")}},
    };
    std::mt19937 random(20261221);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int table = tableOf(c, random);
        std::string blocks = dir.file("blocks.fits");
        std::string columns = dir.file("columns.fits");
        {
            UnitFile file = UnitFile::create(blocks);
            int kelver = 1;
            int mkchdu = 1;
            fyr_ft2bt_(&table, file.unitPtr(), "T", &kelver, &mkchdu, &status, 1);
            ASSERT_EQ(status, 0) << testing::PrintToString(fyrtest::pendingTexts());
        }
        {
            UnitFile file = UnitFile::create(columns);
            writeByColumns(table, file, "T");
        }
        kelAnnul(table, &status);
        std::string written = fileBytes(blocks);
        std::string reference = fileBytes(columns);
        EXPECT_EQ(written.size(), reference.size());
        EXPECT_TRUE(withoutChecksumTimes(written) == withoutChecksumTimes(reference))
            << "the files differ";
        EXPECT_TRUE(everyChecksumVerifies(blocks));
        EXPECT_TRUE(everyChecksumVerifies(columns));
        if (fyrtest::haveFitsverify() && !c.anyBytes) {
            EXPECT_EQ(fyrtest::fitsverifyErrors(blocks), "");
        }
    }
}

// DataSum against the DATASUM that fits_write_chksum computes, on data
// that make every carry: all ones, a lone word, pieces of odd sizes.
TEST_F(TableRowsTest, DataSumIsWhatFitsWriteChksumComputes) {
    std::mt19937 random(7);
    std::vector<std::vector<unsigned char>> cases;
    cases.push_back(std::vector<unsigned char>(2880 * 3, 0xFF));
    cases.push_back({0, 0, 0, 1});
    cases.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
    cases.push_back({});
    std::vector<unsigned char> noise(100'003);
    for (unsigned char &byte : noise)
        byte = static_cast<unsigned char>(random());
    cases.push_back(noise);
    for (const std::vector<unsigned char> &data : cases) {
        SCOPED_TRACE(data.size());
        std::string path = dir.file("sum.fits");
        std::remove(path.c_str());
        fitsfile *file = nullptr;
        int fstat = 0;
        fits_create_file(&file, path.c_str(), &fstat);
        fits_create_img(file, BYTE_IMG, 0, nullptr, &fstat);
        long width = static_cast<long>(data.size());
        fits_create_img(file, BYTE_IMG, 1, &width, &fstat);
        if (!data.empty())
            fits_write_img_byt(file, 1, 1, width, const_cast<unsigned char *>(data.data()), &fstat);
        fits_write_chksum(file, &fstat);
        char datasum[FLEN_VALUE] = "";
        fits_read_key_str(file, "DATASUM", datasum, nullptr, &fstat);
        fits_close_file(file, &fstat);
        ASSERT_EQ(fstat, 0);

        fyr::DataSum sum;
        for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1)
            sum.add(data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(sum.value(), std::stoul(datasum));
    }
}

} // namespace
