// fyr_bthdu: a table chosen by its HDU number holds what fyr_bt2ft reads of
// the same HDU, for any range of its rows (ranges across the reader's row
// blocks among them); a table without EXTNAME is read so; and every HDU
// that is no table, or a range that is not all there, is a report, with the
// file back on its HDU and no object or memory block left behind.
#include "table_test.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fyrtest::pendingTexts;
using fyrtest::Texts;
using hdrtest::UnitFile;
using tabletest::attribute;
using tabletest::bt2ft;
using tabletest::Holdings;

int bthdu(int unit, int hdunum, int first, int count, int *status) {
    int table = -1;
    fyr_bthdu_(&unit, &hdunum, &first, &count, &table, status);
    return table;
}

class BthduTest : public hdrtest::HeaderTest {};

// Rows of 22 bytes: the reader's blocks of a mebibyte hold 47662 of them.
constexpr long ROWS = 150000;

// A table T of ROWS rows, each column's values a function of the row, with
// a scaled column, so that a wrong row or a lost scaling shows; an image
// extension and an ASCII table after it.
void makeNumberedTable(const std::string &path) {
    tabletest::makeTable(path, {{"N", "J"}, {"X", "D"}, {"S", "8A"}, {"SCALED", "I"}}, ROWS);
    fitsfile *fptr = nullptr;
    int fstat = 0;
    fits_open_file(&fptr, (path + "[1]").c_str(), READWRITE, &fstat);
    fits_write_key_dbl(fptr, "TSCAL4", 0.5, -15, nullptr, &fstat);
    fits_write_key_dbl(fptr, "TZERO4", 100, -15, nullptr, &fstat);
    fits_write_key_str(fptr, "OBJECT", "M31", "kept as it is", &fstat);
    fits_set_hdustruc(fptr, &fstat);
    std::vector<std::int32_t> n(ROWS);
    std::vector<double> x(ROWS);
    std::vector<std::string> texts(ROWS);
    std::vector<char *> s(ROWS);
    std::vector<short> raw(ROWS);
    for (long row = 0; row < ROWS; ++row) {
        n[row] = static_cast<std::int32_t>(row + 1);
        x[row] = (row + 1) * 0.25;
        texts[row] = "r" + std::to_string(row + 1);
        s[row] = texts[row].data();
        raw[row] = static_cast<short>(row % 30000);
    }
    fits_write_col(fptr, TINT, 1, 1, 1, ROWS, n.data(), &fstat);
    fits_write_col(fptr, TDOUBLE, 2, 1, 1, ROWS, x.data(), &fstat);
    fits_write_col(fptr, TSTRING, 3, 1, 1, ROWS, s.data(), &fstat);
    // Raw values, as stored: the scaling is the reader's to apply.
    fits_set_tscale(fptr, 4, 1, 0, &fstat);
    fits_write_col(fptr, TSHORT, 4, 1, 1, ROWS, raw.data(), &fstat);
    long axes[1] = {4};
    fits_create_img(fptr, SHORT_IMG, 1, axes, &fstat);
    char *ttype[] = {const_cast<char *>("A")};
    char *tform[] = {const_cast<char *>("I8")};
    fits_create_tbl(fptr, ASCII_TBL, 2, 1, ttype, tform, nullptr, "ASCII", &fstat);
    fits_close_file(fptr, &fstat);
    ASSERT_EQ(fstat, 0);
}

// The bytes of every row of column `name`, as the table copies them out.
std::vector<unsigned char> columnBytes(int table, const std::string &name) {
    int status = 0;
    std::size_t size = kelColumnSize(table, name.c_str(), &status);
    std::vector<unsigned char> bytes(size);
    std::size_t nelem = 0;
    kelGetColumnData(table, name.c_str(), -3.2326822e+38f, -1.7078084781191998e+308, size,
                     bytes.data(), &nelem, &status);
    EXPECT_EQ(status, 0) << name;
    return bytes;
}

Texts headerCards(int table) {
    int status = 0;
    int header = kelGetTableHeader(table, &status);
    Texts cards = hdrtest::cardsOf(header);
    kelAnnul(header, &status);
    return cards;
}

TEST_F(BthduTest, RowsOfAnHduAreThoseRowsOfTheTableReadByName) {
    std::string path = dir.file("numbered.fits");
    makeNumberedTable(path);
    UnitFile file = UnitFile::open(path);
    int whole = bt2ft(file.unit(), "T", 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    Texts wholeHeader = headerCards(whole);

    struct Range {
        int first;
        int count;
        long rows; // that the table holds
    };
    const Range ranges[] = {
        {1, -1, ROWS},         // every row, through three row blocks
        {1, 1, 1},             // the first row alone
        {40000, 60000, 60000}, // across the end of the reader's first block
        {47663, 47662, 47662}, // exactly one block, not the file's first
        {ROWS, 1, 1},          // the last row
        {ROWS - 9, -1, 10},    // to the end
        {5, 0, 0},             // no rows
        {ROWS + 1, -1, 0},     // the row after the last: no rows
    };
    for (const Range &range : ranges) {
        SCOPED_TRACE("rows " + std::to_string(range.first) + " count " +
                     std::to_string(range.count));
        Holdings before;
        fits_movabs_hdu(file.fits(), 3, nullptr, &status);
        int table = bthdu(file.unit(), 2, range.first, range.count, &status);
        ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 3) << "back on the HDU current on entry";
        ASSERT_EQ(attribute(table, "NRow"), range.rows);
        for (const char *name : {"N", "X", "S", "SCALED"}) {
            std::vector<unsigned char> all = columnBytes(whole, name);
            std::size_t rowBytes = all.size() / ROWS;
            auto from = all.begin() + static_cast<long>(rowBytes) * (range.first - 1);
            std::vector<unsigned char> want(from, from + static_cast<long>(rowBytes) * range.rows);
            EXPECT_EQ(columnBytes(table, name), want) << name;
        }
        // The header is the whole table's but for the rows it counts.
        Texts want = wholeHeader;
        for (std::string &card : want)
            if (card.starts_with("NAXIS2 "))
                card = hdrtest::card(
                    "NAXIS2  = " + std::string(20 - std::to_string(range.rows).size(), ' ') +
                    std::to_string(range.rows) + " / number of rows in table");
        EXPECT_EQ(headerCards(table), want);
        kelAnnul(table, &status);
        before.expectSame();
    }
    kelAnnul(whole, &status);
}

TEST_F(BthduTest, ATableWithoutExtnameIsReadByItsNumberAndRefusedByABlankName) {
    std::string path = dir.file("unnamed.fits");
    tabletest::makeTable(path, {{"A", "J"}}, 4);
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, (path + "[1]").c_str(), READWRITE, &fstat);
        fits_delete_key(fptr, "EXTNAME", &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    Holdings before;
    UnitFile file = UnitFile::open(path);
    int table = bthdu(file.unit(), 2, 1, -1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(attribute(table, "NRow"), 4);
    kelAnnul(table, &status);

    // The current HDU, by 0.
    fits_movabs_hdu(file.fits(), 2, nullptr, &status);
    table = bthdu(file.unit(), 0, 3, 2, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(attribute(table, "NRow"), 2);
    EXPECT_EQ(fyrtest::currentHdu(file.unit()), 2);
    kelAnnul(table, &status);

    // A blank name finds nothing, and says so rather than report no table.
    fits_movabs_hdu(file.fits(), 1, nullptr, &status);
    for (const char *blank : {"", "    "}) {
        int failing = 0;
        EXPECT_EQ(bt2ft(file.unit(), blank, 1, &failing), 0);
        EXPECT_EQ(failing, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), (Texts{"FYR_BT2FT: The extension name is blank: a table "
                                         "without one is read by its HDU number (FYR_BTHDU)."}));
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
        fyrtest::discardReports();
    }
    before.expectSame();
}

TEST_F(BthduTest, AnHduThatIsNoTableOrRowsNotAllThereAreReported) {
    std::string path = dir.file("kinds.fits");
    tabletest::makeTable(path, {{"A", "J"}, {"B", "4A"}}, 3);
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        fits_open_file(&fptr, path.c_str(), READWRITE, &fstat);
        long axes[1] = {4};
        fits_create_img(fptr, SHORT_IMG, 1, axes, &fstat);
        char *ttype[] = {const_cast<char *>("A")};
        char *tform[] = {const_cast<char *>("I8")};
        fits_create_tbl(fptr, ASCII_TBL, 2, 1, ttype, tform, nullptr, "ASCII", &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    struct Case {
        int hdunum, first, count;
        Texts reports;
    };
    auto closing = [](int hdu) {
        return "Failed to read the binary table of HDU " + std::to_string(hdu) + ".";
    };
    const Case cases[] = {
        {-1,
         1,
         -1,
         {"FYR_BTHDU: -1 is no HDU number: HDUs are numbered from 1, and 0 is the "
          "current one.",
          closing(-1)}},
        {5, 1, -1, {"FYR_BTHDU: The file has no HDU 5: it has 4.", closing(5)}},
        {1, 1, -1, {"FYR_BTHDU: HDU 1 is the primary array, not a binary table.", closing(1)}},
        {3, 1, -1, {"FYR_BTHDU: HDU 3 is an image extension, not a binary table.", closing(3)}},
        {4,
         1,
         -1,
         {"FYR_BTHDU: HDU 4 is an ASCII table extension, not a binary table.", closing(4)}},
        {2,
         0,
         1,
         {"FYR_BTHDU: The table of HDU 2 has 3 rows: the rows read cannot start at row 0.",
          closing(2)}},
        {2,
         5,
         -1,
         {"FYR_BTHDU: The table of HDU 2 has 3 rows: the rows read cannot start at row 5.",
          closing(2)}},
        {2,
         2,
         3,
         {"FYR_BTHDU: The table of HDU 2 has 3 rows: rows 2 to 4 are not all there.", closing(2)}},
        {0,
         4,
         1,
         {"FYR_BTHDU: The table of HDU 2 has 3 rows: rows 4 to 4 are not all there.", closing(2)}},
    };
    Holdings before;
    UnitFile file = UnitFile::open(path);
    for (const Case &c : cases) {
        SCOPED_TRACE("HDU " + std::to_string(c.hdunum) + " from row " + std::to_string(c.first));
        fits_movabs_hdu(file.fits(), 2, nullptr, &status);
        int failing = 0;
        EXPECT_EQ(bthdu(file.unit(), c.hdunum, c.first, c.count, &failing), 0);
        EXPECT_EQ(failing, FYR__ERROR);
        EXPECT_EQ(pendingTexts(), c.reports);
        EXPECT_EQ(hdrtest::queuedFitsioMessages(), Texts{});
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 2);
        fyrtest::discardReports();
    }
    before.expectSame();

    int entry = FYR__ERROR;
    EXPECT_EQ(bthdu(file.unit(), 2, 1, -1, &entry), 0);
    EXPECT_EQ(entry, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{});
}

TEST_F(BthduTest, AFailedTableReadKeepsItsReportsBeforeTheClosingLine) {
    std::string path = dir.file("string.fits");
    tabletest::makeTable(path, {{"A", "J"}, {"C", "20a"}}, 3);
    Holdings before;
    int table = 0;
    {
        UnitFile file = UnitFile::open(path);
        int failing = 0;
        table = bthdu(file.unit(), 2, 2, 1, &failing);
        EXPECT_EQ(failing, FYR__ERROR);
        EXPECT_EQ(fyrtest::currentHdu(file.unit()), 1);
    }
    EXPECT_EQ(pendingTexts(),
              (Texts{"Cannot determine the length of fixed-length strings in column 2.",
                     "Failed to read the binary table of HDU 2."}));
    fyrtest::discardReports();
    ASSERT_NE(table, 0) << "the table of the columns before the failure";
    EXPECT_EQ(attribute(table, "NRow"), 1);
    before.expectSame(1);
    kelAnnul(table, &status);
}

} // namespace
