// fyr_pcadc before any primary HDU's PRODUCT is known in the process: an
// extension gets no PRODUCT card and the call fails with a clear report.
// A process of its own, since the product is remembered process-wide.
#include "pcadc_test.h"

using hdrtest::card;
using hdrtest::Cards;
using Texts = std::vector<std::string>;

namespace {

class PcadcFirst : public pcadctest::PcadcTest {};

TEST_F(PcadcFirst, AnExtensionBeforeAnyPrimaryGetsNoProduct) {
    pcadctest::makeFile("c.fits", "reduced", {"DATA"});
    hdrtest::UnitFile file = open("c.fits");
    moveTo(file, 2);
    noteHeader(file);
    pcadc(VOX__NULL, file);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"FYR_PCADC: No product from a primary HDU is known; the extension's "
                     "PRODUCT is not written.",
                     "Error writing CADC provenance header cards."}));
    EXPECT_EQ(written(file), Cards());
    EXPECT_EQ(productOf(file), "(missing)");
}

} // namespace
