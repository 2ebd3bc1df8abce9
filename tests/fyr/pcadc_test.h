// Shared by the tests of fyr_pcadc: files with or without PRODUCT and with
// named extensions, and provenances of parents and root ancestors.
#ifndef FYR_TESTS_FYR_PCADC_TEST_H
#define FYR_TESTS_FYR_PCADC_TEST_H

#include "header_test.h"
#include "live_objects.h"
#include <fyrenv/vox.h>

#include <filesystem>

namespace pcadctest {

using hdrtest::Cards;
using hdrtest::UnitFile;

// A primary HDU with PRODUCT = `product` / Product type (none when null)
// and one image extension per name in `extensions`.
inline void makeFile(const std::string &path, const char *product,
                     const std::vector<std::string> &extensions = {}) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? "."
                                            : std::filesystem::path(path).parent_path());
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_create_file(&file, ("!" + path).c_str(), &fstat);
    long naxes[1] = {0};
    fits_create_img(file, BYTE_IMG, 0, naxes, &fstat);
    if (product != nullptr) fits_write_key_str(file, "PRODUCT", product, "Product type", &fstat);
    for (const std::string &name : extensions) {
        fits_create_img(file, BYTE_IMG, 0, naxes, &fstat);
        fits_write_key_str(file, "EXTNAME", name.c_str(), "name of this HDU", &fstat);
    }
    fits_close_file(file, &fstat);
    if (fstat != 0) throw std::runtime_error("cannot make " + path);
}

// A root ancestor's MORE map with OBSIDSS `obsidss`.
inline int moreWith(const char *obsidss, int *status) {
    int more = kelKeyMap(" ", status);
    kelMapPut0C(more, "OBSIDSS", obsidss, " ", status);
    return more;
}

// A provenance whose dataset has the parents `paths`, each a root ancestor
// with the OBSIDSS texts `obsidss` (null: no MORE).
inline int provenanceOf(const std::vector<std::string> &paths,
                        const std::vector<const char *> &obsidss, int *status) {
    int prov = voxNewProv("/data/red/self.sdf", nullptr, nullptr, status);
    std::vector<int> parents;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        int index = voxAddAncestor(prov, paths[i].c_str(), nullptr, nullptr, status);
        parents.push_back(index);
        if (i < obsidss.size() && obsidss[i] != nullptr) {
            int more = moreWith(obsidss[i], status);
            voxSetMore(prov, index, more, status);
            kelAnnul(more, status);
        }
    }
    voxSetParents(prov, 0, static_cast<int>(parents.size()), parents.data(), status);
    return prov;
}

class PcadcTest : public hdrtest::HeaderTest {
  protected:
    void TearDown() override {
        int ending = 0;
        setMessageFilter(2, &ending);
        *kelGetStatusPtr() = 0;
        HeaderTest::TearDown();
    }
    // Opens `path` for update; written() then gives the cards added to the
    // HDU current at the time of noteHeader().
    UnitFile open(const std::string &path) {
        UnitFile file = UnitFile::open(path, "UPDATE");
        noteHeader(file);
        return file;
    }
    void noteHeader(const UnitFile &file) { before = hdrtest::headerCards(file.fits()); }
    Cards written(const UnitFile &file) const {
        Cards cards = hdrtest::headerCards(file.fits());
        cards.erase(cards.begin(), cards.begin() + std::min(cards.size(), before.size()));
        return cards;
    }
    void pcadc(int prov, const UnitFile &file) { fyr_pcadc_(&prov, file.unitPtr(), &status); }
    static void moveTo(const UnitFile &file, int hdu) {
        int fstat = 0;
        fits_movabs_hdu(file.fits(), hdu, nullptr, &fstat);
        if (fstat != 0) throw std::runtime_error("cannot move");
    }
    static std::string productOf(const UnitFile &file, std::string *comment = nullptr) {
        char value[FLEN_VALUE] = "";
        char text[FLEN_COMMENT] = "";
        int fstat = 0;
        fits_read_key_str(file.fits(), "PRODUCT", value, text, &fstat);
        if (comment != nullptr) *comment = text;
        return fstat == 0 ? value : "(missing)";
    }
    Cards before;
};

} // namespace pcadctest

#endif
