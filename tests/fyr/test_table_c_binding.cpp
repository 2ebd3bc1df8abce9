// fyrBt2ft, fyrFt2bt and fyrBthdu: the C functions carry pointers, texts,
// flags and status to their routines in the order of their steps: fyrBt2ft
// and fyrBthdu look at the object library's status before anything else,
// fyrFt2bt converts its table first and then looks at it.
#include "table_test.h"

#include <memory>

namespace {

using fyrtest::pendingTexts;
using fyrtest::Texts;
using hdrtest::UnitFile;
using tabletest::attribute;

class TableCBindingTest : public hdrtest::HeaderTest {
  protected:
    void SetUp() override {
        HeaderTest::SetUp();
        tabletest::makeTable(dir.file("in.fits"), {{"A", "J"}, {"B", "20A"}});
    }
    void TearDown() override {
        *kelGetStatusPtr() = 0;
        HeaderTest::TearDown();
    }
    static int idOf(KelFitsTable *table) {
        int kstat = 0;
        return kelP2I(table, &kstat);
    }
    static int hduCount(fitsfile *file) {
        int count = 0;
        int fstat = 0;
        fits_get_num_hdus(file, &count, &fstat);
        return count;
    }
};

TEST_F(TableCBindingTest, CarryTheirArgumentsToTheRoutines) {
    tabletest::Holdings before;
    UnitFile in = UnitFile::open(dir.file("in.fits"));
    KelFitsTable *table = nullptr;
    fyrBt2ft(in.fits(), "T", 1, 0, &table, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(attribute(idOf(table), "NRow"), 3);
    EXPECT_EQ(attribute(idOf(table), "ColumnLenC(B)"), 20);

    // No such extension: *table is written, null.
    KelFitsTable *none = table;
    fyrBt2ft(in.fits(), "NOSUCH", 1, 0, &none, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(none, nullptr);

    // An mkchdu of 7 is true: the new extension is current.
    UnitFile out = UnitFile::create(dir.file("out.fits"));
    fyrFt2bt(table, out.fits(), "COPY", 1, 7, &status);
    EXPECT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(fyrtest::currentHdu(out.unit()), 2);
    fyrFt2bt(table, out.fits(), "AGAIN", 1, 0, &status);
    EXPECT_EQ(fyrtest::currentHdu(out.unit()), 2) << "the HDU current on entry";
    EXPECT_EQ(hduCount(out.fits()), 3);

    kelAnnul(idOf(table), &status);
    before.expectSame();
}

TEST_F(TableCBindingTest, ObjectLibraryStatusStopsThemAtTheirStep) {
    UnitFile in = UnitFile::open(dir.file("in.fits"));
    UnitFile out = UnitFile::create(dir.file("out.fits"));
    KelFitsTable *table = nullptr;
    fyrBt2ft(in.fits(), "T", 1, 0, &table, &status);
    ASSERT_EQ(status, 0);
    int hdus = hduCount(out.fits());

    // fyrBt2ft: nothing is converted or written, not even for a pointer
    // that cannot be exported.
    auto full = std::make_unique<fyrtest::FullUnitTable>();
    fitsfile *unexportable = nullptr;
    int fstat = 0;
    fits_open_file(&unexportable, dir.file("in.fits").c_str(), READONLY, &fstat);
    *kelGetStatusPtr() = KEL__ERROR;
    KelFitsTable *untouched = reinterpret_cast<KelFitsTable *>(0x1234);
    int callers = 42;
    fyrBt2ft(unexportable, "T", 1, 0, &untouched, &callers);
    EXPECT_EQ(callers, 42);
    EXPECT_EQ(untouched, reinterpret_cast<KelFitsTable *>(0x1234));
    EXPECT_EQ(pendingTexts(), Texts{});

    // fyrFt2bt: the same once its table is converted.
    fyrFt2bt(table, out.fits(), "COPY", 1, 1, &callers);
    EXPECT_EQ(callers, 42);
    EXPECT_EQ(hduCount(out.fits()), hdus);
    *kelGetStatusPtr() = 0;

    // Without the object library's status the export failure is reported
    // and the routine does nothing.
    callers = 0;
    fyrBt2ft(unexportable, "T", 1, 0, &untouched, &callers);
    EXPECT_EQ(callers, FYR__ERROR);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(pendingTexts(), (Texts{"Failed to export a fitsfile pointer"}));
    fyrtest::discardReports();
    full.reset();
    fits_close_file(unexportable, &fstat);

    // A table pointer that names no object sets the object library's status
    // when it is converted (objectId), and the object library check then
    // stops fyrFt2bt.
    callers = 0;
    fyrFt2bt(reinterpret_cast<KelFitsTable *>(0x7ffffff0), out.fits(), "COPY", 1, 1, &callers);
    EXPECT_EQ(callers, 0);
    EXPECT_EQ(*kelGetStatusPtr(), KEL__ERROR);
    EXPECT_EQ(pendingTexts(), (Texts{"kelP2I: the pointer names no live object."}));
    EXPECT_EQ(hduCount(out.fits()), hdus);
    *kelGetStatusPtr() = 0;
    kelAnnul(idOf(table), &status);
}

TEST_F(TableCBindingTest, NonZeroStatusComesBackUnchanged) {
    UnitFile in = UnitFile::open(dir.file("in.fits"));
    KelFitsTable *table = reinterpret_cast<KelFitsTable *>(0x1234);
    int callers = FYR__ERROR;
    fyrBt2ft(in.fits(), "T", 1, 0, &table, &callers);
    EXPECT_EQ(callers, FYR__ERROR);
    EXPECT_EQ(table, nullptr) << "the routine returns no table";
    fyrFt2bt(nullptr, in.fits(), "T", 1, 0, &callers);
    EXPECT_EQ(callers, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{});
}

TEST_F(TableCBindingTest, FyrBthduCarriesTheHduAndTheRows) {
    tabletest::Holdings before;
    UnitFile in = UnitFile::open(dir.file("in.fits"));
    KelFitsTable *table = nullptr;
    fyrBthdu(in.fits(), 2, 2, 1, &table, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(attribute(idOf(table), "NRow"), 1);
    EXPECT_EQ(fyrtest::currentHdu(in.unit()), 1);
    kelAnnul(idOf(table), &status);

    // A failure writes *table, null.
    KelFitsTable *none = reinterpret_cast<KelFitsTable *>(0x1234);
    int failing = 0;
    fyrBthdu(in.fits(), 1, 1, -1, &none, &failing);
    EXPECT_EQ(failing, FYR__ERROR);
    EXPECT_EQ(none, nullptr);
    fyrtest::discardReports();

    // A status set on entry: *table null, no report.
    none = reinterpret_cast<KelFitsTable *>(0x1234);
    int callers = FYR__ERROR;
    fyrBthdu(in.fits(), 2, 1, -1, &none, &callers);
    EXPECT_EQ(callers, FYR__ERROR);
    EXPECT_EQ(none, nullptr);

    // The object library's status: nothing is written.
    *kelGetStatusPtr() = KEL__ERROR;
    none = reinterpret_cast<KelFitsTable *>(0x1234);
    callers = 42;
    fyrBthdu(in.fits(), 2, 1, -1, &none, &callers);
    EXPECT_EQ(callers, 42);
    EXPECT_EQ(none, reinterpret_cast<KelFitsTable *>(0x1234));
    *kelGetStatusPtr() = 0;
    EXPECT_EQ(pendingTexts(), Texts{});
    before.expectSame();
}

} // namespace

namespace {

// The twins that take identifiers carry them to the same routines, with
// no pointer on the way: a whole read, clean and copy holds every object
// as an identifier, and a bad identifier is the object library's report.
TEST_F(TableCBindingTest, IdentifierTwinsCarryIdentifiersToTheRoutines) {
    UnitFile in = UnitFile::open(dir.file("in.fits"));
    int table = -1;
    fyrBt2ftId(in.fits(), "T", 1, 0, &table, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(attribute(table, "NRow"), 3);
    int none = -1;
    fyrBt2ftId(in.fits(), "NOSUCH", 1, 0, &none, &status);
    EXPECT_EQ(none, 0);

    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    fyrHd2fcId(in.fits(), fc, &status);
    kelSetFitsS(fc, "OBJECT", "copy", nullptr, &status);
    fyrCleanId(fc, &status);
    UnitFile out = UnitFile::create(dir.file("out.fits"));
    fyrFc2hdId(fc, 0, out.fits(), &status);
    fyrFt2btId(table, out.fits(), "COPY", 1, 1, &status);
    ASSERT_EQ(status, 0) << testing::PrintToString(pendingTexts());
    EXPECT_EQ(hduCount(out.fits()), 2);
    EXPECT_EQ(fyrtest::currentHdu(out.unit()), 2);
    char object[FLEN_VALUE] = "";
    int fstat = 0;
    fits_movabs_hdu(out.fits(), 1, nullptr, &fstat);
    fits_read_key_str(out.fits(), "OBJECT", object, nullptr, &fstat);
    EXPECT_EQ(fstat, 0);
    EXPECT_STREQ(object, "copy");

    kelAnnul(fc, &status);
    fyrCleanId(fc, &status);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(pendingTexts().size(), 1u);
    fyrtest::discardReports();
    kelAnnul(table, kelGetStatusPtr());
}

} // namespace
