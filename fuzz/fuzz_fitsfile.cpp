// Fuzz target: the bytes of a FITS file, as found on disk, through the
// readers: fyrOpen, fyrShowHeader of every HDU, fyrHd2fc of every HDU and
// fyrBt2ft of every binary table by its EXTNAME and EXTVER, and every row of
// its variable-length columns. The target
// walks the HDUs with the library's own guarded moves, as fyrhead does.
// fyrHd2fc of each HDU must also leave what the copy card by card leaves
// (tests/fyr/hd2fc_reference.h), each on the file opened afresh; a
// difference stops the process.
//
// The bytes are written to a real file first (in the temporary folder,
// named after the process): CFITSIO reads an in-memory image of an
// unpadded file past its end, which a file on disk never gives it. Every
// failure must be a report and a status -- never a crash, a hang, a leak of
// an object, a block or a unit.
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>

#include "hd2fc_reference.h"
#include "internal/hdu_moves.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void discardOutput(int, const char *, void *) {}

const std::string &scratchPath() {
    static const std::string path = [] {
        setOutputSink(discardOutput, nullptr);
        const char *folder = std::getenv("TMPDIR");
        std::string made = std::string(folder != nullptr ? folder : "/tmp") + "/fyr-fuzz-file-" +
                           std::to_string(getpid()) + ".fits";
        std::atexit([] { std::remove(scratchPath().c_str()); });
        return made;
    }();
    return path;
}

// The copy of HDU `hdu` of the scratch file, with the file opened afresh.
hd2fcref::Outcome copyOfHdu(int hdu, bool byReference) {
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, scratchPath().c_str(), READONLY, &fstat);
    fyr::moveToHdu(file, hdu, nullptr, &fstat);
    fits_clear_errmsg();
    hd2fcref::Outcome outcome;
    if (fstat == 0)
        outcome = hd2fcref::observe(
            file, byReference ? hd2fcref::referenceHd2fc : hd2fcref::routineHd2fc, discardOutput);
    fits_close_file(file, &fstat);
    fits_clear_errmsg();
    return outcome;
}

bool writeScratch(const std::uint8_t *data, std::size_t size) {
    std::FILE *file = std::fopen(scratchPath().c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Every row of every variable-length column of `table`, copied out.
void readVariableRows(int table) {
    int status = 0;
    int nrow = kelGetI(table, "NRow", &status);
    for (int icol = 1; icol <= kelGetI(table, "NColumn", &status) && status == 0; ++icol) {
        char name[201];
        kelColumnName(table, icol, name, &status);
        if (kelGetI(table, (std::string("ColumnVariable(") + name + ")").c_str(), &status) == 0)
            continue;
        std::vector<unsigned char> row;
        for (int r = 1; r <= nrow && status == 0; ++r) {
            row.resize(static_cast<std::size_t>(kelRowLength(table, name, r, &status)) * 16);
            std::int64_t nelem = 0;
            kelGetRowData(table, name, r, 0, 0, row.size(), row.data(), &nelem, &status);
        }
    }
    annulErrors(&status);
}

// fyrBt2ft of the binary table that is the current HDU, by its own name.
void readTable(fitsfile *file, int *status) {
    char extname[FLEN_VALUE] = "";
    int extver = 1;
    int fstat = 0;
    fits_read_key_str(file, "EXTNAME", extname, nullptr, &fstat);
    fstat = 0;
    fits_read_key(file, TINT, "EXTVER", &extver, nullptr, &fstat);
    fits_clear_errmsg();
    KelFitsTable *table = nullptr;
    fyrBt2ft(file, extname, extver, 0, &table, status);
    if (table != nullptr) {
        int local = 0;
        readVariableRows(kelP2I(table, &local));
        kelAnnul(kelP2I(table, &local), &local);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!writeScratch(data, size)) return 0;
    long blocksBefore = blocksInUse();
    int objectsBefore = kelObjectCount();
    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(scratchPath().c_str(), "READ", &file, &blockf, &status);
    fyrShowHeader(file, 1, &status);
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    int hdus = file != nullptr ? fyr::hduCount(file) : 0;
    int fstat = 0;
    for (int hdu = 1; hdu <= hdus && status == 0; ++hdu) {
        int type = 0;
        fyr::moveToHdu(file, hdu, &type, &fstat);
        if (fstat != 0) break;
        fyrHd2fc(file, static_cast<KelFitsChan *>(kelI2P(fc, &status)), &status);
        if (type == BINARY_TBL) readTable(file, &status);
        annulErrors(&status);
        if (!(copyOfHdu(hdu, true) == copyOfHdu(hdu, false))) std::abort();
    }
    fits_clear_errmsg();
    kelAnnul(fc, &status);
    fyrClose(&file, &status);
    annulErrors(&status);
    if (blocksInUse() != blocksBefore || kelObjectCount() != objectsBefore) std::abort();
    return 0;
}
