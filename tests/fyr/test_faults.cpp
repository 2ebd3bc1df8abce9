// Faults of the world outside the library: a read-only disk, extended
// file names that do not parse, a file that vanishes between calls, and a
// disk that fills while a header is written. Each gives the FTOPEN or
// FTCLOS chain (or succeeds where the system lets it), leaks no unit or
// descriptor, and leaves what was already on disk readable. Every writer
// refuses a file open read-only and a header that cannot grow on a full
// disk, with the file as it was.
#include "routine_test.h"

#include <fyrenv/history.h>
#include <fyrenv/kel.h>
#include <fyrenv/params.h>
#include <fyrenv/vox.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace fyrtest;

class Faults : public M31FileTest {
  protected:
    void expectNothingKept(int unit) {
        expectAllGivenBack(unit);
        EXPECT_TRUE(cfitsioMessages().empty()) << "CFITSIO's stack was not drained";
    }
    // The FTOPEN chain for `shown`, CFITSIO's own messages behind it.
    void expectOpenChain(const std::string &shown) {
        Texts texts = pendingTexts();
        ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0], "FTOPEN: Error opening FITS file " + shown + ".   Error was:");
        discardReports();
    }
};

TEST_F(Faults, UpdateOfAFileOnAReadOnlyDiskIsAFailedOpen) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    makeFitsFile(disk.file("m31.fit"), "m31");
    ASSERT_TRUE(disk.makeReadOnly());
    int status = 0;
    int unit = openUnit(disk.file("m31.fit"), "UPDATE", &status);
    EXPECT_EQ(status, FYR__ERROR);
    expectOpenChain(disk.file("m31.fit"));
    expectNothingKept(unit);

    // Reading it is still allowed.
    status = 0;
    unit = openUnit(disk.file("m31.fit"), "READ", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(labelOf(unit), "m31");
    fyr_close_(&unit, &status);
    expectNothingKept(unit);
}

TEST_F(Faults, ExtendedNamesThatDoNotParseAreFailedOpens) {
    for (const char *name : {"m31.fit[", "m31.fit[1", "m31.fit[nosuch]", "m31.fit[1][",
                             "m31.fit[#row<]", "m31.fit[0:1"}) {
        SCOPED_TRACE(name);
        int status = 0;
        int unit = openUnit(name, "READ", &status);
        EXPECT_EQ(status, FYR__ERROR);
        expectOpenChain(name);
        expectNothingKept(unit);
    }
}

// On a POSIX system an open file lives on after its name is removed: the
// calls that follow work on it, and the close succeeds.
TEST_F(Faults, FileRemovedBetweenCallsStaysUsableUntilClosed) {
    int status = 0;
    int unit = openUnit("m31.fit", "UPDATE", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(unlink("m31.fit"), 0);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    fyr_hd2fc_(&unit, &fc, &status);
    EXPECT_GT(kelNCard(fc, &status), 0);
    kelEmptyFits(fc, &status);
    kelPutFits(fc, "ADDED   = 'after the name went'", 0, &status);
    int clear = 0;
    fyr_fc2hd_(&fc, &clear, &unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
    kelAnnul(fc, &status);
    expectNothingKept(unit);
}

// A header that outgrows its blocks on a disk with no room left: the write
// is refused before anything changes, so the file as it was stays readable;
// with room made, the same cards are written.
TEST_F(Faults, HeaderThatCannotGrowOnAFullDiskIsRefusedAndTheFileKept) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string path = disk.file("grow.fit");
    makeFitsFile(path, "grow", 0);
    disk.fill();

    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (int i = 0; i < 400; ++i) {
        char card[81];
        std::snprintf(card, sizeof card, "KEY%-5d = %d", i, i);
        kelPutFits(fc, card, 0, &status);
    }
    auto writeAndClose = [&](int *status) {
        int unit = openUnit(path, "UPDATE", status);
        int clear = 0;
        fyr_fc2hd_(&fc, &clear, &unit, status);
        fyr_close_(&unit, status);
        EXPECT_EQ(unit, FYR__NOLUN);
    };
    writeAndClose(&status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(pendingTexts(), Texts{"FYR_FC2HD: There is no room on the disk for the 31680 bytes "
                                    "that " +
                                    path + " must grow by; it is left as it was."});
    discardReports();
    EXPECT_EQ(unitsInUse(), usedBefore);
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }

    disk.makeRoom(32768);
    status = 0;
    writeAndClose(&status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    int unit = openUnit(path, "READ", &status);
    EXPECT_EQ(labelOf(unit), "grow");
    int nkeys = 0;
    int room = 0;
    int fstat = 0;
    fits_get_hdrspace(fileOf(unit), &nkeys, &room, &fstat);
    EXPECT_EQ(nkeys, 7 + 400) << "the seven cards of the file and the 400 written";
    fyr_close_(&unit, &status);
    kelAnnul(fc, &status);
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

// A table written into a file on a disk without room for it: refused
// before anything of the new extension is made, the file as it was; with
// room made, the same table is written.
TEST_F(Faults, TableWithoutRoomOnTheDiskIsRefusedAndTheFileKept) {
    ScratchDisk disk(262144);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string path = disk.file("table.fit");
    {
        fitsfile *fptr = nullptr;
        int fstat = 0;
        char ttype[] = "X", tform[] = "D";
        char *ttypes[] = {ttype}, *tforms[] = {tform};
        fits_create_file(&fptr, path.c_str(), &fstat);
        fits_create_img(fptr, 8, 0, nullptr, &fstat);
        fits_create_tbl(fptr, BINARY_TBL, 10000, 1, ttypes, tforms, nullptr, "T", &fstat);
        fits_close_file(fptr, &fstat);
        ASSERT_EQ(fstat, 0);
    }
    int status = 0;
    int unit = openUnit(path, "UPDATE", &status);
    int table = 0;
    std::string extnam = "T";
    int extver = 1;
    int extlevel = 1;
    fyr_bt2ft_(&unit, extnam.data(), &extver, &extlevel, &table, &status, 1);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    disk.fill();

    std::string copy = "COPY";
    int kelver = 1;
    int mkchdu = 0;
    fyr_ft2bt_(&table, &unit, copy.data(), &kelver, &mkchdu, &status, 4);
    EXPECT_EQ(status, FYR__ERROR);
    Texts texts = pendingTexts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(texts[0].starts_with("FYR_FT2BT: There is no room on the disk for the "))
        << texts[0];
    EXPECT_EQ(texts[1], "Failed to create a binary table in FITS extension COPY.");
    discardReports();
    status = 0;
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }

    disk.makeRoom(131072);
    unit = openUnit(path, "UPDATE", &status);
    fyr_ft2bt_(&table, &unit, copy.data(), &kelver, &mkchdu, &status, 4);
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    kelAnnul(table, &status);
    if (haveFitsverify()) {
        EXPECT_EQ(fitsverifyErrors(path), "");
    }
}

} // namespace

namespace {

std::string bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A primary header that fills its block to the last card (with PRODUCT, for
// fyr_pcadc), then 5760 bytes of data that a growing header must move, then
// a table EVENTS of one J column: a header card more needs a new block.
const std::string PRIMARY_DATA = [] {
    std::string data(5760, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251 + 1);
    return data;
}();

void writeFullHeaderFile(const std::string &path) {
    std::vector<std::string> cards{
        "SIMPLE  =                    T", "BITPIX  =                    8",
        "NAXIS   =                    1", "NAXIS1  =                 5760",
        "EXTEND  =                    T", "PRODUCT = 'reduced'"};
    while (cards.size() < 35) {
        std::string key = "KEY" + std::to_string(cards.size());
        key.resize(8, ' ');
        cards.push_back(key + "=                    1");
    }
    std::ofstream(path, std::ios::binary) << rawHduBytes(cards, PRIMARY_DATA);
    appendEventsTable(path);
}

// A routine that writes into the current HDU of `unit` (or, by name, into
// the file at `path`), and the reports it makes after the refusal.
struct Writer {
    const char *routine;
    std::function<void(const std::string &path, int unit, int *status)> write;
    Texts after;
    bool byName = false;
};

const char *const CADC_CLOSING = "Error writing CADC provenance header cards.";

class WriterFaults : public Faults {
  protected:
    void SetUp() override {
        Faults::SetUp();
        clearParameters();
        writeFullHeaderFile("events.fits");
        int status = 0;
        dataset = historyOpen("m31", "2009-JAN-05 13:22:41.000", nullptr, &status);
        int record =
            historyAddRecord(dataset, nullptr, "MYAPP", "me", "host", 72, nullptr, &status);
        historyAddText(dataset, record, "Flat fielded", &status);
        prov = voxNewProv("/data/red/m31.sdf", nullptr, "MYAPP", &status);
        int raw = voxAddAncestor(prov, "/data/raw/scan_0001.sdf", nullptr, "ACSIS", &status);
        int more = kelKeyMap(" ", &status);
        kelMapPut0C(more, "OBSIDSS", "acsis_00017", " ", &status);
        voxSetMore(prov, raw, more, &status);
        kelAnnul(more, &status);
        voxSetParents(prov, 0, 1, &raw, &status);
        fc = kelFitsChan(nullptr, nullptr, " ", &status);
        kelPutFits(fc, "ADDED   = 'one card'", 0, &status);
        noColumns = kelFitsTable(0, " ", &status);
        int unit = openUnit("events.fits", "READ", &status);
        std::string extnam = "EVENTS";
        int extver = 1;
        int extlevel = 1;
        fyr_bt2ft_(&unit, extnam.data(), &extver, &extlevel, &events, &status, 6);
        fyr_close_(&unit, &status);
        ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        usedBefore = unitsInUse();
        descriptorsBefore = openDescriptors();
    }
    void TearDown() override {
        int status = 0;
        historyClose(dataset, &status);
        voxFreeProv(&prov, &status);
        kelAnnul(fc, &status);
        kelAnnul(noColumns, &status);
        kelAnnul(events, &status);
        clearParameters();
        Faults::TearDown();
    }
    static void ft2bt(int table, int unit, int *status) {
        std::string extnam = "COPY";
        int kelver = 1;
        int mkchdu = 0;
        fyr_ft2bt_(&table, &unit, extnam.data(), &kelver, &mkchdu, status, 4);
    }
    // Every routine that adds to a file opened for it.
    std::vector<Writer> unitWriters() {
        const Texts tableClosing{"Failed to create a binary table in FITS extension COPY."};
        return {
            {"FYR_FC2HD",
             [this](const std::string &, int unit, int *status) {
                 int clear = 0;
                 fyr_fc2hd_(&fc, &clear, &unit, status);
             },
             {}},
            {"FYR_WHISR",
             [this](const std::string &, int unit, int *status) {
                 fyr_whisr_(&dataset, &unit, status);
             },
             {}},
            {"FYR_WPROV",
             [this](const std::string &, int unit, int *status) {
                 fyr_wprov_(&prov, &unit, status);
             },
             {}},
            {"FYR_PCADC",
             [this](const std::string &, int unit, int *status) {
                 fyr_pcadc_(&prov, &unit, status);
             },
             {CADC_CLOSING}},
            {"FYR_FT2BT",
             [this](const std::string &, int unit, int *status) { ft2bt(events, unit, status); },
             tableClosing},
            {"FYR_FT2BT",
             [this](const std::string &, int unit, int *status) { ft2bt(noColumns, unit, status); },
             tableClosing},
        };
    }
    int dataset = 0;
    int prov = VOX__NULL;
    int fc = 0;
    int noColumns = 0;
    int events = 0;
};

// CFITSIO lets the writes into a file open read-only pass until the close
// (and its column writer crashes once a new HDU is made): each writer
// refuses the file before its first write instead, and it is unchanged.
TEST_F(WriterFaults, EveryWriterRefusesAFileOpenReadOnly) {
    const std::string before = bytesOf("events.fits");
    for (const Writer &writer : unitWriters()) {
        SCOPED_TRACE(writer.routine);
        int status = 0;
        int unit = openUnit("events.fits", "READ", &status);
        writer.write("events.fits", unit, &status);
        EXPECT_EQ(status, FYR__ERROR);
        Texts want{std::string(writer.routine) +
                   ": The FITS file events.fits is open read-only, so nothing is written to it."};
        want.insert(want.end(), writer.after.begin(), writer.after.end());
        EXPECT_EQ(pendingTexts(), want);
        discardReports();
        status = 0;
        fyr_close_(&unit, &status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        expectNothingKept(unit);
        EXPECT_TRUE(bytesOf("events.fits") == before) << "the file was changed";
    }
}

// A header that must grow by a block on a full disk: refused before the
// first card, the file byte for byte as it was; with room made, the same
// call writes its cards and the data behind the header move whole.
TEST_F(WriterFaults, EveryWriterOnAFullDiskRefusesAHeaderThatCannotGrow) {
    std::vector<Writer> writers = unitWriters();
    writers.erase(writers.begin() + 4, writers.end()); // the tables have a test of their own
    // fyr_scadc by the plain name and by one that chooses the HDU: the room
    // is reserved on the disk file behind CFITSIO's extended syntax.
    for (const char *suffix : {"", "[0]"}) {
        writers.push_back({"FYR_PCADC",
                           [this, suffix](const std::string &path, int, int *status) {
                               int setting = 0;
                               setParameter("OUT", (path + suffix).c_str(), &setting);
                               std::string param = "OUT";
                               fyr_scadc_(&prov, param.data(), status, 3);
                           },
                           {CADC_CLOSING},
                           true});
    }
    for (const Writer &writer : writers) {
        SCOPED_TRACE(std::string(writer.routine) + (writer.byName ? " by name" : ""));
        ScratchDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        std::string path = disk.file("full.fits");
        writeFullHeaderFile(path);
        const std::string before = bytesOf(path);
        disk.fill();
        auto writeAndClose = [&](int *status) {
            int unit = writer.byName ? FYR__NOLUN : openUnit(path, "UPDATE", status);
            writer.write(path, unit, status);
            fyr_close_(&unit, status);
        };
        int status = 0;
        writeAndClose(&status);
        EXPECT_EQ(status, FYR__ERROR);
        Texts want{std::string(writer.routine) + ": There is no room on the disk for the 2880 " +
                   "bytes that " + path + " must grow by; it is left as it was."};
        want.insert(want.end(), writer.after.begin(), writer.after.end());
        EXPECT_EQ(pendingTexts(), want);
        discardReports();
        EXPECT_TRUE(bytesOf(path) == before) << "the file was changed";
        if (haveFitsverify()) {
            EXPECT_EQ(fitsverifyErrors(path), "");
        }

        disk.makeRoom(16384);
        status = 0;
        writeAndClose(&status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
        discardReports();
        std::string after = bytesOf(path);
        EXPECT_EQ(after.size(), before.size() + 2880);
        EXPECT_TRUE(after.substr(5760, 5760) == PRIMARY_DATA) << "the data did not move whole";
        if (haveFitsverify()) {
            EXPECT_EQ(fitsverifyErrors(path), "");
        }
        EXPECT_EQ(unitsInUse(), usedBefore);
    }
}

} // namespace

namespace {

// An overwrite whose new file cannot be written whole (the disk fills
// before the close): the close fails, and the old file is kept beside it,
// named in a report.
TEST_F(Faults, OverwriteThatFailsAtTheCloseKeepsTheOldFile) {
    ScratchDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string path = disk.file("over.fit");
    makeFitsFile(path, "old", 0);
    int status = 0;
    int unit = newUnit(path, true, &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    int fstat = 0;
    long naxes[1] = {200000};
    fits_create_img(fileOf(unit), BYTE_IMG, 1, naxes, &fstat);
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, FYR__ERROR);
    Texts texts = pendingTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "FTCLOS: Error closing FITS file " + path + ".   Error was:");
    ASSERT_TRUE(texts.back().starts_with("The file it replaces is kept as " + path + ".fyr-old-"))
        << texts.back();
    std::string aside = texts.back().substr(32, path.size() + 15);
    discardReports();
    status = 0;
    unit = openUnit(aside, "READ", &status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(pendingTexts());
    EXPECT_EQ(labelOf(unit), "old");
    fyr_close_(&unit, &status);
    EXPECT_EQ(status, 0);
}

} // namespace
