// Fuzz target: arbitrary bytes as the cards of a FitsChan, cleaned by
// fyrClean and written by fyrFc2hd into the primary header of a real file.
//
// The input is cut into 80-byte cards, which may hold anything: the ones
// the channel refuses are reported and left out. The cleaned channel then
// replaces the header of one file that stays open for the whole run (in the
// temporary folder, named after the process), so that CFITSIO's writing of
// whatever survives the clean is exercised too. Nothing may crash, leak or
// leave the header unreadable to fyrHd2fc. The clean must also leave what
// the clean by one search a template leaves (tests/fyr/clean_reference.h),
// from the first card and from the middle; a difference stops the process.
#include <fyr.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include "clean_reference.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t CARD = 80;

void discardOutput(int, const char *, void *) {}

fitsfile *sharedFile() {
    static fitsfile *file = [] {
        setOutputSink(discardOutput, nullptr);
        const char *folder = std::getenv("TMPDIR");
        std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/fyr-fuzz-clean-" +
                           std::to_string(getpid()) + ".fit";
        int status = 0;
        fitsfile *made = nullptr;
        fyrNew(path.c_str(), 0, 1, &made, &status);
        if (status != 0) std::abort();
        std::atexit([] {
            int status = 0;
            fitsfile *closing = file;
            char name[FLEN_FILENAME] = "";
            fits_file_name(closing, name, &status);
            fyrClose(&closing, &status);
            std::remove(name);
        });
        return made;
    }();
    return file;
}

} // namespace

// Whether fyrClean leaves what the reference leaves, with card `start`
// current at first.
bool cleansAsTheReference(const std::vector<std::string> &cards, int start) {
    return cleanref::observe(cards, start, cleanref::referenceClean) ==
           cleanref::observe(cards, start, cleanref::routineClean);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fitsfile *file = sharedFile();
    std::vector<std::string> cards;
    for (std::size_t at = 0; at + CARD <= size; at += CARD)
        cards.emplace_back(reinterpret_cast<const char *>(data + at), CARD);
    if (!cleansAsTheReference(cards, 1) ||
        !cleansAsTheReference(cards, static_cast<int>(cards.size()) / 2 + 1))
        std::abort();
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    for (const std::string &card : cards) {
        kelPutFits(fc, card.c_str(), 0, &status);
        if (status != 0) annulErrors(&status);
    }
    fyrClean(static_cast<KelFitsChan *>(kelI2P(fc, &status)), &status);
    fyrFc2hd(static_cast<KelFitsChan *>(kelI2P(fc, &status)), 1, file, &status);
    // What was written must read back.
    fyrHd2fc(file, static_cast<KelFitsChan *>(kelI2P(fc, &status)), &status);
    kelAnnul(fc, &status);
    annulErrors(&status);
    return 0;
}
