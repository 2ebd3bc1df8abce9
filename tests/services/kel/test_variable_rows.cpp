// Variable-length columns of a FitsTable from C: added, put by copy and by
// new storage, read back by row and through a hold, the header made for
// them, and what is refused.
#include "kel_test.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using keltest::card;
using keltest::takeReports;
using Texts = std::vector<std::string>;

// Exercises columns whose rows differ in length: they are added empty, filled by
// kelPutVariableRows from the caller's memory or by the kelNewVariableRows sequence in the table's
// own storage, and read back with kelRowLength, kelGetRowData or a hold. Elements of all rows lie
// end to end, and a list of lengths divides them. The tests pass the fixture's status to every
// call, so after an expected failure they take the report and set it back to 0 before going on.
// The helpers read an integer attribute of the table and a string from its header.
class KelVariableRowsTest : public keltest::KelTest {
  protected:
    int get(int table, const std::string &attribute) {
        return kelGetI(table, attribute.c_str(), &status);
    }
    // The value of `keyword` in the header the table makes.
    std::string headerValue(int table, const char *keyword) {
        int fc = kelGetTableHeader(table, &status);
        // Room for the 80 characters of a card and the terminator.
        char value[81] = "";
        kelGetFitsS(fc, keyword, value, sizeof value, &status);
        kelAnnul(fc, &status);
        return value;
    }
};

TEST_F(KelVariableRowsTest, RowsPutAreReadBackByRowAndThroughAHold) {
    int table = kelFitsTable(0, " ", &status);
    // The order of adding fixes the column numbers 1, 2 and 3, which the hold and the TFORMn
    // keywords below go by. The letters choose the descriptor: P is a pair of 32-bit integers, Q a
    // pair of 64-bit ones.
    kelAddVariableColumn(table, "FLUX", KEL__DOUBLETYPE, 'P', "Jy", &status);
    kelAddVariableColumn(table, "NAME", KEL__STRINGTYPE, 'Q', nullptr, &status);
    kelAddVariableColumn(table, "BITS", KEL__BITTYPE, 'P', nullptr, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    EXPECT_EQ(get(table, "ColumnVariable(FLUX)"), 1);
    EXPECT_EQ(get(table, "ColumnType(NAME)"), KEL__STRINGTYPE);
    EXPECT_EQ(get(table, "ColumnLength(FLUX)"), 0);

    const double flux[] = {1, -2, std::numeric_limits<double>::quiet_NaN(), 4.5};
    // The lengths divide the four values into {1, -2, NaN}, an empty row and {4.5}; their sum
    // times 8 is the 32 bytes passed.
    const std::int64_t fluxLengths[] = {3, 0, 1};
    kelPutVariableRows(table, "FLUX", 3, fluxLengths, sizeof flux, flux, &status);
    // Two rows, "hello" and "X", in a table that already has three: the third row of NAME then
    // reads as empty.
    const std::int64_t nameLengths[] = {5, 1};
    kelPutVariableRows(table, "NAME", 2, nameLengths, 6, "helloX", &status);
    // Rows of 3 and 10 bits: one byte, then two; the padding bits are the
    // caller's and are written as zeros.
    const unsigned char bits[] = {0xFF, 0xAB, 0xFF};
    const std::int64_t bitLengths[] = {3, 10};
    kelPutVariableRows(table, "BITS", 2, bitLengths, sizeof bits, bits, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());

    EXPECT_EQ(get(table, "NRow"), 3);
    // The length of a variable column is that of its longest row, counted in bits for BITS.
    EXPECT_EQ(get(table, "ColumnLength(FLUX)"), 3);
    EXPECT_EQ(get(table, "ColumnLength(BITS)"), 10);
    EXPECT_EQ(kelColumnSize(table, "FLUX", &status), 0u) << "no fixed-length data";
    EXPECT_EQ(kelRowLength(table, "FLUX", 2, &status), 0);
    EXPECT_EQ(kelRowLength(table, "NAME", 3, &status), 0) << "a row past those put";
    // The sevens mark what the call must not write: a row of three leaves row[3] alone.
    double row[4] = {7, 7, 7, 7};
    std::int64_t nelem = 0;
    kelGetRowData(table, "FLUX", 1, 0, -99, sizeof row, row, &nelem, &status);
    EXPECT_EQ(nelem, 3);
    EXPECT_EQ(row[1], -2);
    EXPECT_EQ(row[2], -99) << "an undefined double as dnull";
    EXPECT_EQ(row[3], 7) << "nothing past the row";
    // Room for two doubles and a row of three: the copy stops at two, and nelem tells how many
    // were copied, not how long the row is.
    kelGetRowData(table, "FLUX", 1, 0, -99, 2 * sizeof(double), row, &nelem, &status);
    EXPECT_EQ(nelem, 2) << "as many as the room holds";
    char text[8] = "";
    kelGetRowData(table, "NAME", 2, 0, 0, sizeof text, text, &nelem, &status);
    // The string is built from nelem, so it does not depend on a terminator after the text.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(nelem)), "X");
    unsigned char cell[2] = {0, 0};
    kelGetRowData(table, "BITS", 2, 0, 0, sizeof cell, cell, &nelem, &status);
    // For bits nelem counts bits, not the two bytes they fill.
    EXPECT_EQ(nelem, 10);
    EXPECT_EQ(cell[0], 0xAB);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());

    KelHeldColumns held;
    kelHoldColumns(table, &held, &status);
    // FLUX is emptied while the hold is open, so what the hold shows below can come only from the
    // rows as they were.
    kelPutVariableRows(table, "FLUX", 0, nullptr, 0, nullptr, &status);
    KelVariableColumn rows;
    // kelHeldVariableRows takes a column number from 1, whereas held.columns is indexed from 0;
    // both lines mean FLUX.
    ASSERT_EQ(kelHeldVariableRows(&held, 1, &rows), 1);
    EXPECT_EQ(held.columns[0].rows, 0) << "a variable-length column's fixed data";
    ASSERT_EQ(rows.rows, 3) << "the hold keeps the rows of its time";
    // Offsets are in bytes from the start of the elements. Row 3 follows three doubles and an
    // empty row, so it starts at 24, and its value is element 3.
    EXPECT_EQ(rows.extents[2].offset, 3 * 8);
    EXPECT_EQ(static_cast<const double *>(rows.elements)[3], 4.5);
    ASSERT_EQ(kelHeldVariableRows(&held, 3, &rows), 1);
    // Row 1 has 3 bits but takes up a whole byte, so row 2 starts at byte 1.
    EXPECT_EQ(rows.extents[1].offset, 1) << "a row of bits starts on a byte";
    kelReleaseColumns(&held);
    // With FLUX empty the longest columns are NAME and BITS, so the table shrinks from 3 rows to
    // 2.
    EXPECT_EQ(get(table, "NRow"), 2);

    // The number in brackets is the longest row now in the table: 0 for the emptied FLUX, 5 for
    // "hello", 10 bits for BITS.
    EXPECT_EQ(headerValue(table, "TFORM1"), "1PD(0)");
    EXPECT_EQ(headerValue(table, "TFORM2"), "1QA(5)");
    EXPECT_EQ(headerValue(table, "TFORM3"), "1PX(10)");
    int fc = kelGetTableHeader(table, &status);
    int pcount = -1;
    int naxis1 = -1;
    kelGetFitsI(fc, "PCOUNT", &pcount, &status);
    kelGetFitsI(fc, "NAXIS1", &naxis1, &status);
    kelAnnul(fc, &status);
    // NAME has 5 + 1 bytes and BITS 1 + 2; FLUX no longer adds anything.
    EXPECT_EQ(pcount, 6 + 3) << "the elements of the rows, bits in whole bytes";
    // The fixed part of a row holds descriptors alone: 8 bytes for each P and 16 for the Q.
    EXPECT_EQ(naxis1, 8 + 16 + 8);
    kelAnnul(table, &status);
    EXPECT_EQ(status, 0) << testing::PrintToString(takeReports());
}

TEST_F(KelVariableRowsTest, NewRowsAreFilledInPlaceThenPut) {
    int table = kelFitsTable(0, " ", &status);
    kelAddVariableColumn(table, "N", KEL__INTTYPE, 'P', " ", &status);
    KelRowExtent *extents = nullptr;
    // First of three steps: this gives the extents, whose lengths the caller fills in;
    // kelNewVariableElements then makes storage for their sum, and kelPutNewColumnData puts the
    // rows into the table.
    KelNewColumn *made = kelNewVariableRows(table, "N", 3, &extents, &status);
    ASSERT_NE(made, nullptr);
    extents[0].length = 2;
    extents[1].length = 0;
    extents[2].length = 1;
    extents[0].offset = 12345; // the caller's until the put
    // The lengths have to be set by now, as they decide the size: 2 + 0 + 1 gives three elements.
    auto *elements = static_cast<std::int32_t *>(kelNewVariableElements(made, &status));
    ASSERT_NE(elements, nullptr);
    elements[0] = 10;
    elements[1] = 11;
    elements[2] = 12;
    // The storage is given out once for a handle; a second request is refused, but the handle can
    // still be put.
    EXPECT_EQ(kelNewVariableElements(made, &status), nullptr);
    EXPECT_EQ(takeReports(), Texts{"kelNewVariableElements: the handle is not one of new "
                                   "variable-length rows, or has its elements already."});
    status = 0;
    kelPutNewColumnData(made, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    std::int32_t row[2] = {0, 0};
    std::int64_t nelem = 0;
    // Row 3 is found after the two elements of row 1 and none of row 2, so it is element 2, the
    // 12, whatever was written to the offset.
    kelGetRowData(table, "N", 3, 0, 0, sizeof row, row, &nelem, &status);
    EXPECT_EQ(nelem, 1);
    EXPECT_EQ(row[0], 12);

    made = kelNewVariableRows(table, "N", 1, &extents, &status);
    extents[0].length = 1;
    // Lengths without elements are refused, even though the extents were filled in.
    kelPutNewColumnData(made, &status);
    EXPECT_EQ(takeReports(), Texts{"kelPutNewColumnData: the rows of column \"N\" were given no "
                                   "elements (kelNewVariableElements)."});
    status = 0;
    // Row 1 still has the two elements of the first put; the refused one would have made it 1.
    EXPECT_EQ(kelRowLength(table, "N", 1, &status), 2) << "the column as it was";
    kelAnnul(table, &status);
}

TEST_F(KelVariableRowsTest, WhatCannotBeDoneIsRefused) {
    int table = kelFitsTable(0, " ", &status);
    kelAddVariableColumn(table, "V", KEL__FLOATTYPE, 'P', nullptr, &status);
    // A fixed-length column beside V, so that each kind can be given to the calls meant for the
    // other.
    kelAddColumn(table, "F", KEL__FLOATTYPE, 0, nullptr, 0, nullptr, &status);
    const std::int64_t negative[] = {1, -2};
    // Two rows of one float each need 8 bytes, so the case that passes 4 is refused before
    // anything is stored.
    const std::int64_t two[] = {1, 1};
    const float values[] = {1, 2};
    ASSERT_EQ(status, 0);
    struct Case {
        const char *what;
        // Each call works on the table and the fixture's status by reference, so it runs when the
        // loop reaches it and leaves its error there.
        std::function<void()> call;
        const char *report;
    };
    // Column names are compared without regard to case, so "v" collides with V. Rows are numbered
    // from 1 in the reports: the -2 at index 1 is row 2.
    const Case cases[] = {
        {"a descriptor of another letter",
         [&] { kelAddVariableColumn(table, "W", KEL__INTTYPE, 'R', nullptr, &status); },
         "kelAddVariableColumn: 'R' is no array descriptor; give 'P' or 'Q'."},
        {"a type that holds no data",
         [&] { kelAddVariableColumn(table, "W", KEL__UNDEFTYPE, 'P', nullptr, &status); },
         "kelAddVariableColumn: 8 is no column type a table can hold data of."},
        {"a name already there",
         [&] { kelAddVariableColumn(table, "v", KEL__INTTYPE, 'P', nullptr, &status); },
         "kelAddVariableColumn: the table already has a column named \"v\"."},
        {"rows of a fixed-length column",
         [&] { kelPutVariableRows(table, "F", 2, two, sizeof values, values, &status); },
         "kelPutVariableRows: the column \"F\" is not of variable length."},
        {"fixed cells for a variable-length column",
         [&] { kelPutColumnData(table, "V", 0, sizeof values, values, &status); },
         "kelPutColumnData: the column \"V\" is of variable length: its rows are put by "
         "kelPutVariableRows."},
        {"a negative number of rows",
         [&] { kelPutVariableRows(table, "V", -1, two, 0, values, &status); },
         "kelPutVariableRows: -1 is no number of rows (0 to 2147483647)."},
        {"a negative length",
         [&] { kelPutVariableRows(table, "V", 2, negative, 4, values, &status); },
         "kelPutVariableRows: row 2 of column \"V\" has a negative length (-2)."},
        {"bytes that are not the rows' elements",
         [&] { kelPutVariableRows(table, "V", 2, two, 4, values, &status); },
         "kelPutVariableRows: 4 bytes are not the 8 bytes of the elements of the rows given "
         "for column \"V\"."},
        {"no lengths", [&] { kelPutVariableRows(table, "V", 2, nullptr, 8, values, &status); },
         "kelPutVariableRows: no data were given for column \"V\"."},
        {"a row out of the table", [&] { kelRowLength(table, "V", 1, &status); },
         "kelRowLength: there is no row 1 in a table of 0 rows."},
        {"a row of a fixed-length column copied out",
         [&] {
             // F has no rows either, yet the report is about the kind of column: that is checked
             // before the row number.
             float out[2];
             std::int64_t nelem = 0;
             kelGetRowData(table, "F", 1, 0, 0, sizeof out, out, &nelem, &status);
         },
         "kelGetRowData: the column \"F\" is not of variable length."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(status, KEL__ERROR);
        // Exactly one report for each case; a second one, or one left over from the case before,
        // would fail here.
        EXPECT_EQ(takeReports(), Texts{c.report});
        status = 0;
    }
    EXPECT_EQ(get(table, "NColumn"), 2);
    // The refused puts must not have added rows, even where the row count itself was good.
    EXPECT_EQ(get(table, "NRow"), 0) << "nothing was put";
    kelAnnul(table, &status);
}

} // namespace
