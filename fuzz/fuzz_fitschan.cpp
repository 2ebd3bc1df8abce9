// Fuzz target: arbitrary bytes as header cards through the FitsChan and the
// readers of card values and world coordinates.
//
// The input is cut into 81-byte records: one byte of flags (bit 0: put with
// overwrite, bit 1: move to the first card first, bit 2: delete the current
// card after the put) and 80 bytes of card, which may hold anything --
// refused cards must be reported, never crash or corrupt the channel. Then
// the channel is read and cleaned as fyr_clean does it.
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t RECORD = 81;
const char *const TEMPLATES[] = {"SIMPLE", "BITPIX", "NAXIS", "NAXIS%d", "%f", "TSCAL%d"};

void putRecords(int fc, const std::uint8_t *data, std::size_t size, int *status) {
    for (std::size_t at = 0; at + RECORD <= size; at += RECORD) {
        std::uint8_t flags = data[at];
        char card[81];
        std::memcpy(card, data + at + 1, 80);
        card[80] = '\0';
        if (flags & 2) kelClear(fc, "Card", status);
        kelPutFits(fc, card, flags & 1, status);
        if (*status != 0) annulErrors(status);
        if (flags & 4) kelDelFits(fc, status);
    }
}

void readBack(int fc, int *status) {
    char card[81];
    int value = 0;
    char text[70];
    kelGetFitsI(fc, "NAXIS2", &value, status);
    kelGetFitsS(fc, "TFORM1", text, sizeof text, status);
    annulErrors(status);
    kelBegin(status);
    for (int object = 1; object != 0 && *status == 0;) {
        kelClear(fc, "Card", status);
        object = kelRead(fc, status);
        if (object != 0) {
            double number = 0;
            kelWcsGetC(object, "CTYPE1", text, sizeof text, status);
            kelWcsGetD(object, "CRVAL1", &number, status);
        }
    }
    annulErrors(status);
    for (const char *templt : TEMPLATES) {
        kelClear(fc, "Card", status);
        while (kelFindFits(fc, templt, card, 0, status))
            kelDelFits(fc, status);
    }
    kelEnd(status);
    annulErrors(status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    int status = 0;
    int fc = kelFitsChan(nullptr, nullptr, " ", &status);
    putRecords(fc, data, size, &status);
    readBack(fc, &status);
    kelAnnul(fc, &status);
    annulErrors(&status);
    return 0;
}
