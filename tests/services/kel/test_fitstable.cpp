// FitsTable: columns from a binary-table header (types, cell lengths,
// string lengths), the header made back from the table, column data in and
// out with their null values and the rows a column lacks, columns added
// from C, and what is refused.
#include "kel_test.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include <sys/resource.h>

namespace {

using keltest::card;
using keltest::takeReports;
using Texts = std::vector<std::string>;

// The helpers pass on the fixture's status, so one assertion on it after several calls covers them
// all. A test that provokes a failure has to set it back to 0 itself before going on.
class KelFitsTableTest : public keltest::KelTest {
  protected:
    // The channel is annulled before the table is handed back, so what a test reads later cannot
    // come from the channel's identifier. A header that is refused gives 0 here, with the failure
    // left in status.
    int tableOf(const std::vector<std::string> &cards) {
        int fc = keltest::channelOf(cards);
        int table = kelFitsTable(fc, " ", &status);
        kelAnnul(fc, &status);
        return table;
    }
    // A column's attribute carries the column name in parentheses, as in "ColumnType(C1)", so the
    // caller builds the whole text. A name that is refused gives 0 and sets status, which makes 0
    // ambiguous until status is checked.
    int get(int table, const std::string &attribute) {
        return kelGetI(table, attribute.c_str(), &status);
    }
};

// Header cards of a table of one column per TFORM (and TDIM) of `forms`.
std::vector<std::string> columnsOf(const std::vector<std::pair<std::string, std::string>> &forms) {
    // TFIELDS is taken from the size of the list, so the count always agrees with the columns
    // described below.
    std::vector<std::string> cards = {card("XTENSION= 'BINTABLE'"),
                                      card("TFIELDS =  " + std::to_string(forms.size()))};
    // A FITS keyword fills eight characters before its "= ". TTYPE1 therefore gets two blanks and
    // TTYPE10 gets one; without the padding the value indicator would stand in the wrong place.
    auto keyword = [](std::string name) {
        name.resize(8, ' ');
        return name + "= ";
    };
    // FITS numbers columns from 1, so forms[0] becomes column 1 under the name C1. The tests rely
    // on this to get from a case's index to its column name.
    for (std::size_t i = 0; i < forms.size(); ++i) {
        std::string n = std::to_string(i + 1);
        cards.push_back(card(keyword("TTYPE" + n) + "'C" + n + "'"));
        cards.push_back(card(keyword("TFORM" + n) + "'" + forms[i].first + "'"));
        // An empty TDIM means that the card is left out altogether, not that it is written with an
        // empty value.
        if (!forms[i].second.empty())
            cards.push_back(card(keyword("TDIM" + n) + "'" + forms[i].second + "'"));
    }
    return cards;
}

// All the forms go into one table, so a wrong type or length in one column also shows whether its
// neighbours are read independently of it. Each case is checked by the name its position gave it.
TEST_F(KelFitsTableTest, ColumnsTakeTheirTypeAndCellLengthFromTheHeader) {
    struct Case {
        const char *tform;
        const char *tdim;
        int type;
        int length;
        int lenc;
    };
    // For strings the length counts strings, not characters: 60A20 is 60 / 20 = 3 strings of 20,
    // and 60A with TDIM (20,3) gives the same because the first axis is the string length. In
    // 50A20 the width does not divide 50, so the cell is one string of 50. A variable-length
    // column takes the maximum in its parentheses, 9 for 1PD(9), or 0 where none is given, as in
    // 1QJ. Bits are counted one by one, so 13X has length 13.
    const Case cases[] = {
        {"J", "", KEL__INTTYPE, 1, 0},
        {"1D", "", KEL__DOUBLETYPE, 1, 0},
        {"20A", "", KEL__STRINGTYPE, 1, 20},
        {"A", "", KEL__STRINGTYPE, 1, 1},
        {"60A20", "", KEL__STRINGTYPE, 3, 20},
        {"60A", "(20,3)", KEL__STRINGTYPE, 3, 20},
        {"50A20", "", KEL__STRINGTYPE, 1, 50},
        {"6E", "(3,2)", KEL__FLOATTYPE, 6, 0},
        {"3I", "", KEL__SINTTYPE, 3, 0},
        {"0B", "", KEL__BYTETYPE, 0, 0},
        {"K", "", KEL__KINTTYPE, 1, 0},
        {"L", "", KEL__LOGICALTYPE, 1, 0},
        {"16X", "", KEL__BITTYPE, 16, 0},
        {"1PD(9)", "", KEL__DOUBLETYPE, 9, 0},
        {"1PA(40)", "", KEL__STRINGTYPE, 40, 0},
        {"1QJ", "", KEL__INTTYPE, 0, 0},
        {"1PX(70)", "", KEL__BITTYPE, 70, 0},
        {"C", "", KEL__COMPLEXTYPE, 1, 0},
        {"4M", "(2,2)", KEL__DCOMPLEXTYPE, 4, 0},
        {"13X", "", KEL__BITTYPE, 13, 0},
    };
    std::vector<std::pair<std::string, std::string>> forms;
    for (const Case &c : cases)
        forms.emplace_back(c.tform, c.tdim);
    int table = tableOf(columnsOf(forms));
    // The checks below make sense only for a table that was built, so the test stops here and
    // prints the reports that tell why it was not.
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    EXPECT_EQ(get(table, "NColumn"), static_cast<int>(std::size(cases)));
    // Columns described by a header bring no rows with them; rows come from the data put later.
    EXPECT_EQ(get(table, "NRow"), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string name = "C" + std::to_string(i + 1);
        // The columns are named by number, so the trace adds the TFORM to a failure to show which
        // case it was.
        SCOPED_TRACE(cases[i].tform);
        EXPECT_EQ(get(table, "ColumnType(" + name + ")"), cases[i].type);
        EXPECT_EQ(get(table, "ColumnLength(" + name + ")"), cases[i].length);
        // The attribute is spelt in lower case here and as ColumnLenC in a later test; both have
        // to be understood.
        EXPECT_EQ(get(table, "columnlenc(" + name + ")"), cases[i].lenc);
    }
    EXPECT_EQ(status, 0);
}

// The input mixes column keywords, sizes and unrelated cards. The output must have the structural
// cards recomputed in a fixed order, followed by the cards that do not describe the columns, in
// the order they came.
TEST_F(KelFitsTableTest, TheHeaderDescribesTheWholeExtensionThenTheOtherCards) {
    int table =
        tableOf({card("XTENSION= 'BINTABLE'"), card("NAXIS2  = 99"), card("TFIELDS = 4"),
                 card("OBSERVER= 'Me'"), card("TTYPE1  = 'FLUX'"), card("TFORM1  = 'E'"),
                 card("TUNIT1  = 'Jy'"), card("TTYPE2  = 'NAMES'"), card("TFORM2  = '60A'"),
                 card("TDIM2   = '(20,3)'"), card("TTYPE3  = 'TRIO'"), card("TFORM3  = '30A10'"),
                 card("TTYPE4  = 'GRID'"), card("TFORM4  = '6J'"), card("TDIM4   = '(2,3)'"),
                 card("TNULL4  = -1"), card("COMMENT the end")});
    // Two floats are two rows of the one-element column FLUX, which is found although its name is
    // given in lower case. These rows must replace the 99 that the header claimed in NAXIS2.
    const float flux[] = {1, 2};
    kelPutColumnData(table, "flux", 0, sizeof flux, flux, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    int header = kelGetTableHeader(table, &status);
    // NAXIS1 is the sum of the cell widths: 4 for E, 60 for 60A, 30 for 30A10 and 6 * 4 = 24 for
    // 6J, together 118. Rewritten cards get standard comments and values padded to eight
    // characters, while OBSERVER, TNULL4 and COMMENT come back as they were given. TNULL4 counts
    // among those others, although it belongs to a column.
    EXPECT_EQ(keltest::cardsOf(header),
              (Texts{
                  card("XTENSION= 'BINTABLE'           / binary table extension"),
                  card("BITPIX  =                    8 / 8-bit bytes"),
                  card("NAXIS   =                    2 / 2-dimensional binary table"),
                  card("NAXIS1  =                  118 / width of table in bytes"),
                  card("NAXIS2  =                    2 / number of rows in table"),
                  card("PCOUNT  =                    0 / size of special data area"),
                  card("GCOUNT  =                    1 / one data group"),
                  card("TFIELDS =                    4 / number of fields in each row"),
                  card("TTYPE1  = 'FLUX    '           / label for field"),
                  card("TFORM1  = 'E       '           / data format of field"),
                  card("TUNIT1  = 'Jy      '           / physical unit of field"),
                  card("TTYPE2  = 'NAMES   '           / label for field"),
                  card("TFORM2  = '60A     '           / data format of field"),
                  card("TDIM2   = '(20,3)  '           / dimensions of field"),
                  card("TTYPE3  = 'TRIO    '           / label for field"),
                  card("TFORM3  = '30A10   '           / data format of field"),
                  card("TTYPE4  = 'GRID    '           / label for field"),
                  card("TFORM4  = '6J      '           / data format of field"),
                  card("TDIM4   = '(2,3)   '           / dimensions of field"),
                  card("OBSERVER= 'Me'"),
                  card("TNULL4  = -1"),
                  card("COMMENT the end"),
              }));
    kelAnnul(header, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(KelFitsTableTest, DataComeBackWithNullsForUndefinedAndMissingElements) {
    // With 0 in place of a channel the table starts without columns, and the calls below add them.
    int table = kelFitsTable(0, " ", &status);
    kelAddColumn(table, "F", KEL__FLOATTYPE, 0, nullptr, 0, "Jy", &status);
    kelAddColumn(table, "D", KEL__DOUBLETYPE, 0, nullptr, 0, nullptr, &status);
    // The shape is one axis of length 2, so with strings of 4 characters a cell of S takes 2 * 4 =
    // 8 bytes.
    const int pair[] = {2};
    kelAddColumn(table, "S", KEL__STRINGTYPE, 1, pair, 4, " ", &status);
    kelAddColumn(table, "I", KEL__SINTTYPE, 0, nullptr, 0, nullptr, &status);
    // Both NaN and the most negative finite value stand for an undefined element. Infinity is an
    // ordinary value and has to come back unchanged.
    const float f[] = {1.5f, std::numeric_limits<float>::quiet_NaN(), -FLT_MAX, INFINITY};
    const double d[] = {-DBL_MAX, 2.5};
    kelPutColumnData(table, "F", 0, sizeof f, f, &status);
    kelPutColumnData(table, "D", 0, sizeof d, d, &status);
    // The eight bytes make one row of two strings. The NUL inside the second string checks that
    // text is copied by length and not cut at a terminator.
    kelPutColumnData(table, "S", 4, 8, "ab  cd\0 ", &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    // The row count follows the longest column, here F with its four floats.
    EXPECT_EQ(get(table, "NRow"), 4);

    float fout[4];
    double dout[4];
    char sout[4 * 8];
    // The nines make sure that the zeros expected below were written by the read and were not in
    // the buffer already.
    std::int16_t iout[4] = {9, 9, 9, 9};
    std::size_t nelem = 0;
    // The two null values are for the two floating types: a float column uses the first and a
    // double column the second. Different numbers, -1 and -2, show which one was taken.
    kelGetColumnData(table, "f", -1.0f, -2.0, sizeof fout, fout, &nelem, &status);
    EXPECT_EQ(nelem, 4u);
    EXPECT_EQ(std::vector<float>(fout, fout + 4), (std::vector<float>{1.5f, -1, -1, INFINITY}));
    kelGetColumnData(table, "D", -1.0f, -2.0, sizeof dout, dout, &nelem, &status);
    // The first -2 replaces the stored -DBL_MAX, and the last two stand for rows that D does not
    // have.
    EXPECT_EQ(std::vector<double>(dout, dout + 4), (std::vector<double>{-2, 2.5, -2, -2}));
    // The size covers the rows still to be filled in: 4 rows of 8 bytes, though only one row is
    // stored.
    EXPECT_EQ(kelColumnSize(table, "S", &status), 32u);
    kelGetColumnData(table, "S", 0, 0, sizeof sout, sout, &nelem, &status);
    // For strings the count is of strings, not bytes: 4 rows of 2.
    EXPECT_EQ(nelem, 8u);
    EXPECT_EQ(std::string(sout, 8), std::string("ab  cd\0 ", 8));
    // Missing string cells read as blanks, here the 3 * 8 = 24 bytes of the last three rows.
    EXPECT_EQ(std::string(sout + 8, 24), std::string(24, ' '));
    kelGetColumnData(table, "I", 0, 0, sizeof iout, iout, &nelem, &status);
    // An integer column has no null among the arguments, so its missing rows read as 0.
    EXPECT_EQ(std::vector<std::int16_t>(iout, iout + 4), (std::vector<std::int16_t>{0, 0, 0, 0}));
    // A short buffer takes whole elements only.
    kelGetColumnData(table, "D", 0, 0, 15, dout, &nelem, &status);
    // 15 bytes hold one double of 8; the 7 bytes left over are not used.
    EXPECT_EQ(nelem, 1u);
    char unit[10];
    kelColumnUnit(table, "F", unit, sizeof unit, &status);
    // The unit is padded with blanks to fill the buffer, nine characters and the terminator.
    EXPECT_EQ(std::string(unit), "Jy       ");
    EXPECT_EQ(status, 0);
}

// New storage is the caller's alone while it is filled: the column keeps
// its data until the put, which takes the storage whole, whatever the
// status; storage freed unused changes nothing, and a put into a table
// annulled meanwhile is lost with it.
TEST_F(KelFitsTableTest, NewColumnDataAreFilledAsideAndPutWhole) {
    int table = kelFitsTable(0, " ", &status);
    // Two strings of 3 characters make a cell of S 6 bytes long, so the 12 bytes requested below
    // are two rows.
    const int pair[] = {2};
    kelAddColumn(table, "S", KEL__STRINGTYPE, 1, pair, 3, " ", &status);
    kelAddColumn(table, "J", KEL__INTTYPE, 0, nullptr, 0, nullptr, &status);
    // The vector is sized from the table at the time of the call, so the result shows the number
    // of rows as well as the values, including zeros for rows that J itself lacks.
    auto ints = [&] {
        std::vector<std::int32_t> values(kelColumnSize(table, "J", &status) / 4);
        std::size_t nelem = 0;
        kelGetColumnData(table, "J", 0, 0, values.size() * 4, values.data(), &nelem, &status);
        return values;
    };
    const std::int32_t old[] = {7};
    kelPutColumnData(table, "J", 0, sizeof old, old, &status);
    void *text = nullptr;
    void *numbers = nullptr;
    // Both requests are open at once, to show that the storage of one column does not disturb that
    // of another. S is to have two rows and J 12 / 4 = 3.
    KelNewColumn *newText = kelNewColumnData(table, "s", 3, 12, &text, &status);
    KelNewColumn *newNumbers = kelNewColumnData(table, "J", 0, 12, &numbers, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(numbers, nullptr);
    std::memcpy(text, "ab cd ef gh ", 12);
    for (int i = 0; i < 3; ++i)
        static_cast<std::int32_t *>(numbers)[i] = 10 * i;
    EXPECT_EQ(get(table, "NRow"), 1) << "nothing is in place before the put";
    EXPECT_EQ(ints(), std::vector<std::int32_t>{7});
    kelPutNewColumnData(newText, &status);
    kelPutNewColumnData(newNumbers, &status);
    // Now J, with three rows, is the longer column and sets the count; S has two.
    EXPECT_EQ(get(table, "NRow"), 3);
    EXPECT_EQ(get(table, "ColumnLenC(S)"), 3);
    // The buffer has room for the two stored rows of S and not for the blank third one, so exactly
    // the text that was filled in is compared.
    char sout[12];
    std::size_t nelem = 0;
    kelGetColumnData(table, "S", 0, 0, sizeof sout, sout, &nelem, &status);
    EXPECT_EQ(std::string(sout, 12), "ab cd ef gh ");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 10, 20}));

    void *unused = nullptr;
    // The storage goes with the free, so the pointer in `unused` must not be followed until
    // another request sets it again.
    kelFreeNewColumnData(kelNewColumnData(table, "J", 0, 4, &unused, &status));
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 10, 20})) << "freed unused";
    // No bytes: no storage, and an empty column (of S's two rows of nulls),
    // put although an earlier failure set the status.
    KelNewColumn *empty = kelNewColumnData(table, "J", 0, 0, &unused, &status);
    EXPECT_EQ(unused, nullptr);
    // The failure is set by hand so that the put runs with a bad status. It must still take its
    // storage over and must leave the status as it found it.
    status = KEL__ERROR;
    kelPutNewColumnData(empty, &status);
    EXPECT_EQ(status, KEL__ERROR);
    status = 0;
    // J is empty now, so its two zeros are the rows that S still gives the table.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 0}));

    KelNewColumn *late = kelNewColumnData(table, "J", 0, 4, &unused, &status);
    kelAnnul(table, &status);
    // The storage belongs to the pending column and not to the table, so it can still be written
    // after the table's identifier is annulled. The put that follows ends its life without any
    // report.
    std::memset(unused, 0, 4);
    kelPutNewColumnData(late, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(takeReports(), Texts{});
}

// A hold gives each column's stored data as they were when it was taken,
// and keeps them alive and unchanged through a put and an annul; a column
// of no data type and a failure give nothing.
TEST_F(KelFitsTableTest, AHoldKeepsTheColumnsAsTheyWere) {
    // The columns cover a numeric cell of two elements, a column left without data, two strings of
    // three characters, and a second column without data.
    int table = tableOf(columnsOf({{"2J", ""}, {"K", ""}, {"6A", "(3,2)"}, {"E", ""}}));
    const std::int32_t ints[] = {1, 2, 3, 4, 5, 6};
    // 24 bytes at 8 a cell are three rows of C1, whereas the 6 bytes for C3 are a single row.
    kelPutColumnData(table, "C1", 0, sizeof ints, ints, &status);
    kelPutColumnData(table, "C3", 3, 6, "abcdef", &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());

    KelHeldColumns held;
    kelHoldColumns(table, &held, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(takeReports());
    // This is the row count of the table, set by C1. The count in a column's own entry can be
    // smaller, because a hold shows what is stored and fills in nothing.
    EXPECT_EQ(held.nrow, 3);
    ASSERT_EQ(held.ncol, 4);
    // This reference and c3 point into the array of the hold, so they may be used up to the
    // release and not after it.
    const KelColumnData &c1 = held.columns[0];
    EXPECT_EQ((std::vector<int>{c1.type, c1.nel, c1.clen, c1.rows}),
              (std::vector<int>{KEL__INTTYPE, 2, 0, 3}));
    EXPECT_EQ((std::vector<int>{held.columns[1].type, held.columns[1].rows}),
              (std::vector<int>{KEL__KINTTYPE, 0}));
    // A column without data still gives its type, with a null pointer and no rows.
    EXPECT_EQ(held.columns[1].data, nullptr);
    const KelColumnData &c3 = held.columns[2];
    EXPECT_EQ((std::vector<int>{c3.type, c3.nel, c3.clen, c3.rows}),
              (std::vector<int>{KEL__STRINGTYPE, 2, 3, 1}));
    EXPECT_EQ((std::vector<int>{held.columns[3].rows}), (std::vector<int>{0}));

    const std::int32_t others[] = {9, 9};
    // The put leaves C1 with one row in the table. The hold must go on showing the earlier three,
    // even once the table is annulled as well.
    kelPutColumnData(table, "C1", 0, sizeof others, others, &status);
    kelAnnul(table, &status);
    EXPECT_EQ(std::vector<std::int32_t>(static_cast<const std::int32_t *>(c1.data),
                                        static_cast<const std::int32_t *>(c1.data) + 6),
              std::vector<std::int32_t>(ints, ints + 6));
    EXPECT_EQ(std::string(static_cast<const char *>(c3.data), 6), "abcdef");
    kelReleaseColumns(&held);
    EXPECT_EQ(held.columns, nullptr);
    // A release leaves `columns` null, and a second one on the same hold must do no harm.
    kelReleaseColumns(&held);

    // The expected failure goes into a status of its own, so the fixture's status can still show
    // at the end that nothing else failed. The hold is used again to check that a failed call
    // leaves it with no columns.
    int failing = 0;
    kelHoldColumns(0, &held, &failing);
    EXPECT_EQ(failing, KEL__ERROR);
    EXPECT_EQ(held.ncol, 0);
    EXPECT_EQ(takeReports(), (Texts{"kelHoldColumns: no object was given (the identifier is 0)."}));
    EXPECT_EQ(status, 0);
}

// Three groups of refusals are checked: headers that make no table, data that do not fit a column,
// and bad names, types or indices. The exact report is part of what is tested.
TEST_F(KelFitsTableTest, WhatATableCannotTakeIsRefused) {
    struct Case {
        const char *what;
        std::vector<std::string> cards;
        const char *report;
    };
    // Each header has one fault. TDIM (4,2) asks for 8 elements where 6E has 6, and x repeats X
    // because column names are compared without regard to case.
    const Case headers[] = {
        {"no TFORM",
         {card("TFIELDS = 1"), card("TTYPE1  = 'A'")},
         "kelFitsTable: the header gives no TFORM1 for column 1."},
        {"a TFORM CFITSIO cannot read",
         {card("TFIELDS = 1"), card("TFORM1  = 'Y'")},
         "kelFitsTable: TFORM1 = 'Y' is no binary-table column format that can be read."},
        {"a TDIM that is no list",
         {card("TFIELDS = 1"), card("TFORM1  = '6E'"), card("TDIM1   = '6'")},
         "kelFitsTable: TDIM1 = '6' is no list of axis lengths."},
        {"a TDIM of other elements",
         {card("TFIELDS = 1"), card("TFORM1  = '6E'"), card("TDIM1   = '(4,2)'")},
         "kelFitsTable: TDIM1 = '(4,2)' does not hold the elements of TFORM1 = '6E'."},
        {"two columns of one name",
         {card("TFIELDS = 2"), card("TTYPE1  = 'X'"), card("TFORM1  = 'J'"), card("TTYPE2  = 'x'"),
          card("TFORM2  = 'J'")},
         "kelFitsTable: column 2 has the name \"x\" of an earlier column."},
        {"a TFIELDS out of range",
         {card("TFIELDS = 1000")},
         "kelFitsTable: TFIELDS is not a number of columns from 0 to 999."},
    };
    for (const Case &c : headers) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tableOf(c.cards), 0);
        EXPECT_EQ(status, KEL__ERROR);
        EXPECT_EQ(takeReports(), Texts{c.report});
        // The next case must start from 0, or its KEL__ERROR could be left over from this one.
        status = 0;
    }

    int table = tableOf(columnsOf({{"2J", ""}, {"1PJ(4)", ""}, {"10A", ""}}));
    // These 12 bytes are one and a half cells of C1, whose cell is two integers. The other cases
    // ask for no more than 12 bytes, so the array is long enough to be their source too.
    const std::int32_t three[] = {1, 2, 3};
    struct Put {
        const char *column;
        int clen;
        std::size_t size;
        const char *report;
    };
    // Each report follows the routine's name, the same for both routines.
    const Put puts[] = {
        {"C1", 0, sizeof three,
         ": 12 bytes are no whole number of rows (of at most 2147483647) for "
         "column \"C1\", whose cells have 8 bytes."},
        {"C2", 0, 8,
         ": the column \"C2\" is of variable length: its rows are put by kelPutVariableRows."},
        {"C3", 0, 10, ": the strings of column \"C3\" cannot be 0 characters long."},
        {"C4", 0, 8, ": the table has no column named \"C4\"."},
    };
    for (const Put &p : puts) {
        SCOPED_TRACE(p.column);
        kelPutColumnData(table, p.column, p.clen, p.size, three, &status);
        EXPECT_EQ(status, KEL__ERROR);
        EXPECT_EQ(takeReports(), Texts{"kelPutColumnData" + std::string(p.report)});
        status = 0;
        // The pointer starts out non-null, so finding it null afterwards proves that the failing
        // call cleared it.
        void *storage = &status;
        EXPECT_EQ(kelNewColumnData(table, p.column, p.clen, p.size, &storage, &status), nullptr);
        EXPECT_EQ(storage, nullptr);
        EXPECT_EQ(status, KEL__ERROR);
        EXPECT_EQ(takeReports(), Texts{"kelNewColumnData" + std::string(p.report)});
        status = 0;
    }
    // The name differs from C1 in case alone, which is enough to count as a duplicate.
    kelAddColumn(table, "c1", KEL__INTTYPE, 0, nullptr, 0, nullptr, &status);
    EXPECT_EQ(takeReports(), Texts{"kelAddColumn: the table already has a column named \"c1\"."});
    status = 0;
    kelAddColumn(table, "NEW", KEL__UNDEFTYPE, 0, nullptr, 0, nullptr, &status);
    EXPECT_EQ(takeReports(), Texts{"kelAddColumn: 8 is no column type a table can hold data of."});
    status = 0;
    // The size of a column has its own function, kelColumnSize, and is not among the integer
    // attributes, so asking for it this way gives 0 and a report.
    EXPECT_EQ(get(table, "ColumnSize(C1)"), 0);
    EXPECT_EQ(takeReports(),
              Texts{"kelGetI: a FitsTable has no integer attribute \"ColumnSize(C1)\"."});
    status = 0;
    char name[201];
    kelColumnName(table, 4, name, &status);
    EXPECT_EQ(takeReports(), Texts{"kelColumnName: there is no column 4 in a table of 3 columns."});
    status = 0;
    // Neither refused column may leave a trace, so the three from the header remain.
    EXPECT_EQ(get(table, "NColumn"), 3) << "nothing was added";
}

TEST_F(KelFitsTableTest, ObjectsAreCountedTillTheyGo) {
    // The count is compared with its value at the start, since objects made elsewhere may be alive
    // too.
    int before = kelObjectCount();
    int table = kelFitsTable(0, " ", &status);
    // The header made from a table is an object of its own, to be annulled apart from the table;
    // hence the rise of 2 below.
    int header = kelGetTableHeader(table, &status);
    EXPECT_EQ(kelObjectCount(), before + 2);
    kelAnnul(header, &status);
    kelAnnul(table, &status);
    EXPECT_EQ(kelObjectCount(), before);
}

// The storage of a new table's column J of `size` bytes, filled and put in
// place; the table is left in `table`.
void *columnStorage(std::size_t size, int *table, int *status) {
    *table = kelFitsTable(0, " ", status);
    kelAddColumn(*table, "J", KEL__INTTYPE, 0, nullptr, 0, nullptr, status);
    void *memory = nullptr;
    // `size` has to be a multiple of 4, the cell of J, or the request is refused and the function
    // returns null.
    KelNewColumn *made = kelNewColumnData(*table, "J", 0, size, &memory, status);
    // Writing all the bytes touches each page, so memory that is not yet present costs its page
    // faults here, where the test below can count them.
    if (memory != nullptr) std::memset(memory, 1, size);
    // The put hands the storage itself to the column, so the address returned is that of the
    // column's data. It is meant for comparing; the memory lasts no longer than the table keeps
    // it.
    kelPutNewColumnData(made, status);
    return memory;
}

// Column storage freed by an annul is kept by the thread that freed it:
// its next column of about that size gets the same memory, already present
// (no page faults), while a column of under half that size and another
// thread's columns get other memory.
TEST_F(KelFitsTableTest, FreedColumnStorageIsReusedByTheSameThread) {
    constexpr std::size_t MIB = std::size_t{1} << 20;
    int table = 0;
    void *freed = columnStorage(MIB, &table, &status);
    kelAnnul(table, &status);
    // One page less than before is near enough in size to be given the block that was just freed.
    void *reused = columnStorage(MIB - 4096, &table, &status);
    EXPECT_EQ(reused, freed);
    // The block goes back to this thread here, so it is free while the two requests below are made
    // and they could be given it by mistake.
    kelAnnul(table, &status);
    int small = 0;
    // A quarter of the size is under the half that reuse requires, so the kept block must be
    // passed over.
    EXPECT_NE(columnStorage(MIB / 4, &small, &status), freed);
    void *theirs = nullptr;
    // The thread is joined at once, so `theirs` is set before it is compared. It asks for the full
    // size, which leaves the change of thread as the reason for getting other memory.
    std::thread([&theirs] {
        int threadStatus = 0;
        int their = 0;
        theirs = columnStorage(MIB, &their, &threadStatus);
        kelAnnul(their, &threadStatus);
        EXPECT_EQ(threadStatus, 0);
    }).join();
    EXPECT_NE(theirs, freed);
    kelAnnul(small, &status);

    rusage before{};
    rusage after{};
    // The comma makes columnStorage run, and so set `table`, before `table` is read as the
    // argument of the annul. This first round takes the page faults of the 4 MiB block before the
    // counting starts.
    kelAnnul((columnStorage(4 * MIB, &table, &status), table), &status);
    // The count is for this thread alone, so faults taken by other threads do not disturb it.
    getrusage(RUSAGE_THREAD, &before);
    for (int i = 0; i < 8; ++i) {
        columnStorage(4 * MIB, &table, &status);
        kelAnnul(table, &status);
    }
    getrusage(RUSAGE_THREAD, &after);
    // 4 MiB are 1024 pages of 4096 bytes, so the limit is 256 faults. Eight tables in fresh memory
    // would need about 8 * 1024 = 8192, which leaves ample room for unrelated faults.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 4 * MIB / 4096 / 4)
        << "eight tables of 4 MiB after the first fault on less than a quarter of one's pages";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(takeReports(), Texts{});
}

} // namespace
