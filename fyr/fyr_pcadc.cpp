// fyr_pcadc: writes the provenance headers that the CADC archive expects.
//
// Given:
//   iprov   int  identifier of the provenance of the dataset the HDU holds;
//                VOX__NULL skips the provenance cards
//   funit   int  unit of a file open for update; its current HDU is used
// Given and returned:
//   status  int  inherited status
//                (statuses as fyrPcadc, fyr.h)
//
// With a provenance, the header receives: when the dataset has PARENTS, a
// blank card, the heading card ("/ Provenance:" in columns 32 to 44),
// PRVCNT and PRV1, PRV2, ... (each parent's file name after its last "/",
// at most 68 characters); then OBSCNT, OBS1, OBS2, ... (each distinct
// OBSIDSS of the root ancestors once; OBSCNT lowered to their number),
// FILEID (the file's root name after its last "/") and a blank card.
//
// Then PRODUCT: in the primary HDU it is read and remembered, and must be
// there; in an extension it is written, or replaced, as the remembered
// product followed by "_" and the extension's EXTNAME in lower case, with
// the remembered comment.
//
// Reports:
//   "No path found for ancestor ^I in provenance extension (programming
//     error)." for a parent without PATH.
//   "FYR_PCADC: No 'PRODUCT' keyword found in supplied FITS header." for a
//     primary HDU without PRODUCT.
//   "FYR_PCADC: No product from a primary HDU is known; the extension's
//     PRODUCT is not written." (note 3).
//   "FYR_PCADC: ^N ^WHAT do not fit the keywords; at most 99999 do." when
//     parents or root ancestors would need keywords of more than eight
//     characters (note 5).
//   A file open read-only (write_access.h) and a disk without room for the
//     grown header (disk_room.h), both before any card is written.
//   each of them, and any failure of the provenance or object library,
//     followed by "Error writing CADC provenance header cards."; a CFITSIO
//     failure instead by the fyr_fioer chain under "FYR_PCADC_ERR"
//     ("FTPKYJ", "Error writing CADC provenance header cards.").
//   The note "Root ancestor ^I has no OBSIDSS." (name
//     "FYR_PCADC_NOOBSIDSS", shown at the normal message level) for a root
//     ancestor without MORE or without OBSIDSS in it; it is no error.
//
// Notes:
// 1. The provenance is read through a copy, freed on every way out; every
//    map obtained and the parent-index block are released on every way out
//    too, in the reverse order of their making.
// 2. A failure at one of the stop points (parents not obtained, a parent
//    without PATH, a failure found while a parent or root ancestor is read)
//    skips the rest, PRODUCT included. Any other failure of the provenance
//    or object library lets the card writes go on, as CFITSIO's own status
//    decides them.
// 3. The remembered product and its comment are those of the last
//    primary-HDU call that found PRODUCT; a primary-HDU call without it
//    forgets them. Every extension call builds its value from them afresh,
//    so extensions DATA then WEIGHTS of a product 'reduced' get
//    'reduced_data' and 'reduced_weights'. With nothing remembered, the
//    extension gets no PRODUCT card and the call fails with FYR__ERROR.
//    The product is one for the process, kept under a lock of its own:
//    any thread's primary-HDU call sets it for every later extension call,
//    on any thread and any file (fyr_scadc opens its file anew on each
//    call, so a primary HDU and its extensions are never one handle). A
//    program that writes products from several threads at once orders
//    each primary-HDU call and its extensions' calls itself.
// 4. The file name is read whole, whatever its length, and FILEID is the
//    part of its root name after the last "/": the extension or filter
//    CFITSIO's extended syntax added ("fid.fits[EVENTS]") names no file.
// 5. Keywords are "PRV" or "OBS" and at most five digits: more than 99999
//    parents, or root ancestors, are refused before their cards are
//    written. A root ancestor whose OBSIDSS is blank counts as one
//    without OBSIDSS.
// 6. The room on the disk is reserved, before the first card is written,
//    for the most cards the call can add (every parent and root ancestor
//    with a card of its own, PRODUCT added): the provenance's counts are
//    read first, as the note of a root ancestor without OBSIDSS must be
//    shown once, so the cards cannot be tried in a scratch header as
//    fyr_whisr and fyr_wprov do.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/cfitsio_messages.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/memory_service.h>
#include <fyrenv/vox.h>

#include <mutex>
#include <string>
#include <string_view>

namespace {

using fyr::Card;
using fyr::FixedText;

constexpr int MAX_NUMBERED = 99999;
constexpr int NORMAL_LEVEL = 2;
constexpr const char *OBSCNT_COMMENT = "Number of root-ancestor headers";
constexpr const char *CLOSING = "Error writing CADC provenance header cards.";

// The product text and comment of the last primary-HDU call (note 3).
struct Product {
    bool known = false;
    FixedText<68> produc;
    FixedText<47> coment;
};

// The process's remembered product, read and set whole under its lock.
class RememberedProduct {
  public:
    Product get() const {
        std::lock_guard<std::mutex> held(lock_);
        return product_;
    }
    void set(const Product &product) {
        std::lock_guard<std::mutex> held(lock_);
        product_ = product;
    }

  private:
    mutable std::mutex lock_;
    Product product_;
};

// Never destroyed: a call made from an atexit handler still finds it.
RememberedProduct &remembered() {
    static RememberedProduct *product = new RememberedProduct;
    return *product;
}

// An object identifier annulled at the end of its scope unless let go.
class HeldObject {
  public:
    explicit HeldObject(int *status) : status_(status) {}
    ~HeldObject() { release(); }
    HeldObject(const HeldObject &) = delete;
    HeldObject &operator=(const HeldObject &) = delete;
    int *ptr() { return &id_; }
    int id() const { return id_; }
    void release() {
        kelAnnul(id_, status_);
        id_ = 0;
    }

  private:
    int *status_;
    int id_ = 0;
};

// The copy of the provenance, freed at the end of its scope.
class HeldCopy {
  public:
    explicit HeldCopy(int *status) : status_(status) {}
    ~HeldCopy() { voxFreeProv(&id_, status_); }
    HeldCopy(const HeldCopy &) = delete;
    HeldCopy &operator=(const HeldCopy &) = delete;
    int *ptr() { return &id_; }
    int id() const { return id_; }

  private:
    int *status_;
    int id_ = VOX__NULL;
};

// A memory block freed at the end of its scope.
class HeldBlock {
  public:
    explicit HeldBlock(int *status) : status_(status) {}
    ~HeldBlock() { release(); }
    HeldBlock(const HeldBlock &) = delete;
    HeldBlock &operator=(const HeldBlock &) = delete;
    MemoryBlock **ptr() { return &block_; }
    int *integers() const { return static_cast<int *>(blockAddress(block_)); }
    void release() { freeMemory(&block_, status_); }

  private:
    int *status_;
    MemoryBlock *block_ = nullptr;
};

// "PRV" or "OBS" followed by `number`.
FixedText<8> numberedKeyword(const char *prefix, int number) {
    FixedText<8> keywrd(prefix);
    int cpos = 3;
    putInteger(number, keywrd.data(), FixedText<8>::size, &cpos);
    return keywrd;
}

// "Name of the " + number + suffix + tail, cut at 47; its length in cpos.
FixedText<47> nameComment(int number, const char *tail, int &cpos) {
    FixedText<47> anccom("Name of the ");
    cpos = 12;
    putInteger(number, anccom.data(), FixedText<47>::size, &cpos);
    char suffix[2];
    ordinalSuffix(number, suffix);
    anccom.append(std::string_view(suffix, 2), cpos);
    anccom.append(tail, cpos);
    return anccom;
}

void writeNumbered(fitsfile *file, const char *prefix, int number, std::string_view value,
                   const char *tail, int &fstat) {
    int cpos = 0;
    FixedText<47> anccom = nameComment(number, tail, cpos);
    std::string keyword(numberedKeyword(prefix, number).used());
    std::string text(value);
    std::string comment(anccom.first(cpos));
    fits_write_key_str(file, keyword.c_str(), text.c_str(), comment.c_str(), &fstat);
}

bool refuseCount(int count, const char *what, int *status) {
    if (count <= MAX_NUMBERED) return false;
    *status = FYR__ERROR;
    setTokenInt("N", count);
    setToken("WHAT", what);
    reportError(" ", "FYR_PCADC: ^N ^WHAT do not fit the keywords; at most 99999 do.", status);
    return true;
}

// The blank card, heading, PRVCNT and PRVn cards; false at a stop.
bool writeParents(int iprov2, int prvkm, fitsfile *file, int &fstat, int *status) {
    HeldBlock parents(status);
    int npar = kelMapLength(prvkm, "PARENTS", status);
    allocateIntegers(npar, parents.ptr(), status);
    kelMapGet1I(prvkm, "PARENTS", npar, &npar, parents.integers(), status);
    if (*status != 0) return false;
    if (refuseCount(npar, "parents", status)) return false;

    const Card card;
    fits_write_record(file, card.c_str(), &fstat);
    Card heading;
    int cpos = 31;
    heading.append("/ Provenance:", cpos);
    fits_write_record(file, heading.c_str(), &fstat);
    fits_write_key_lng(file, "PRVCNT", npar, "Number of parents", &fstat);

    for (int irec = 1; irec <= npar; ++irec) {
        int idp = 0;
        fyr_retri_(&npar, &irec, parents.integers(), &idp, status);
        HeldObject anckm(status);
        voxGetProv(iprov2, idp, anckm.ptr(), status);
        FixedText<256> path;
        bool found =
            kelMapGet0C(anckm.id(), "PATH", path.data(), FixedText<256>::size + 1, status) != 0;
        if (!found) {
            if (*status != 0) return false;
            *status = FYR__ERROR;
            setTokenInt("I", idp);
            reportError(" ",
                        "No path found for ancestor ^I in provenance extension (programming "
                        "error).",
                        status);
            return false;
        }
        if (*status != 0) return false;
        path.padFromTerminator();
        int slash = lastOccurrence(path.data(), FixedText<256>::size, '/');
        FixedText<68> name(path.whole().substr(static_cast<std::size_t>(slash)));
        writeNumbered(file, "PRV", irec, name.used(), " parent", fstat);
    }
    return true;
}

// The OBSCNT and OBSn cards; false at a stop.
bool writeRootAncestors(int iprov2, fitsfile *file, int &fstat, int *status) {
    HeldObject keymap(status);
    HeldObject kmidss(status);
    voxRootProv(iprov2, keymap.ptr(), status);
    int nroot = kelMapSize(keymap.id(), status);
    if (refuseCount(nroot, "root ancestors", status)) return false;
    fits_write_key_lng(file, "OBSCNT", nroot, OBSCNT_COMMENT, &fstat);

    int nobsid = 0;
    *kmidss.ptr() = kelKeyMap(" ", status);
    for (int irec = 1; irec <= nroot; ++irec) {
        char key[201] = "";
        kelMapKey(keymap.id(), irec, key, status);
        int id = 0;
        kelMapGet0I(keymap.id(), key, &id, status);
        HeldObject anckm(status);
        HeldObject morekm(status);
        voxGetProv(iprov2, id, anckm.ptr(), status);
        FixedText<30> obidss;
        bool hasMore = kelMapGet0A(anckm.id(), "MORE", morekm.ptr(), status) != 0;
        bool hasObsid = hasMore && kelMapGet0C(morekm.id(), "OBSIDSS", obidss.data(),
                                               FixedText<30>::size + 1, status) != 0;
        obidss.padFromTerminator();
        if (hasObsid && !obidss.isBlank()) {
            if (*status != 0) return false;
            std::string text(obidss.used());
            if (!kelMapHasKey(kmidss.id(), text.c_str(), status)) {
                ++nobsid;
                kelMapPut0I(kmidss.id(), text.c_str(), nobsid, " ", status);
                writeNumbered(file, "OBS", nobsid, text, " root ancestor", fstat);
            }
        } else {
            morekm.release();
            setTokenInt("I", irec);
            outputMessageIf(NORMAL_LEVEL, "FYR_PCADC_NOOBSIDSS", "Root ancestor ^I has no OBSIDSS.",
                            status);
        }
    }
    kmidss.release();
    keymap.release();
    if (nobsid < nroot) fits_modify_key_lng(file, "OBSCNT", nobsid, OBSCNT_COMMENT, &fstat);
    return true;
}

// The provenance cards as a whole; false at a stop.
bool writeProvenance(int iprov, fitsfile *file, int &fstat, int *status) {
    HeldCopy iprov2(status);
    voxCopyProv(iprov, 1, iprov2.ptr(), status);
    {
        HeldObject prvkm(status);
        voxGetProv(iprov2.id(), 0, prvkm.ptr(), status);
        if (kelMapHasKey(prvkm.id(), "PARENTS", status) &&
            !writeParents(iprov2.id(), prvkm.id(), file, fstat, status))
            return false;
    }
    if (!writeRootAncestors(iprov2.id(), file, fstat, status)) return false;
    return true;
}

void writeFileId(fitsfile *file, int &fstat, int *status) {
    char fname[FLEN_FILENAME] = "";
    char root[FLEN_FILENAME] = "";
    fits_file_name(file, fname, status);
    fits_parse_rootname(fname, root, status);
    std::string_view name(root);
    std::size_t slash = name.rfind('/');
    std::string fileid(slash == std::string_view::npos ? name : name.substr(slash + 1));
    fits_write_key_str(file, "FILEID", fileid.c_str(), "Filename", &fstat);
    const Card card;
    fits_write_record(file, card.c_str(), &fstat);
}

void readPrimaryProduct(fitsfile *file, int &fstat, int *status) {
    char value[FLEN_VALUE] = "";
    char comment[FLEN_COMMENT] = "";
    fits_read_key_str(file, "PRODUCT", value, comment, &fstat);
    if (fstat == FYR__FITSOK) {
        Product found;
        found.produc.assign(value);
        found.coment.assign(comment);
        found.known = true;
        remembered().set(found);
        return;
    }
    if (fstat != KEY_NO_EXIST) return;
    remembered().set(Product{});
    if (*status != 0) return;
    fstat = FYR__FITSOK;
    fits_clear_errmsg();
    *status = FYR__ERROR;
    reportError(" ", "FYR_PCADC: No 'PRODUCT' keyword found in supplied FITS header.", status);
}

void writeExtensionProduct(fitsfile *file, int &fstat, int *status) {
    char extname[FLEN_VALUE] = "";
    char extcom[FLEN_COMMENT] = "";
    fits_read_key_str(file, "EXTNAME", extname, extcom, &fstat);
    const Product known = remembered().get();
    if (!known.known) {
        if (*status == 0) {
            *status = FYR__ERROR;
            reportError(" ",
                        "FYR_PCADC: No product from a primary HDU is known; the extension's "
                        "PRODUCT is not written.",
                        status);
        }
        return;
    }
    FixedText<68> extnam(extname);
    toLower(extnam.data(), FixedText<68>::size);
    FixedText<68> product;
    int cpos = 0;
    product.append(known.produc.used(), cpos);
    product.append("_", cpos);
    product.append(extnam.used(), cpos);
    std::string text(product.first(cpos));
    std::string comment(known.coment.used());
    fits_update_key_str(file, "PRODUCT", text.c_str(), comment.c_str(), &fstat);
}

// The most cards the call adds (note 6): with a provenance a blank card,
// the heading, PRVCNT, a PRVn per parent, OBSCNT, an OBSn per root
// ancestor, FILEID and a blank card; then PRODUCT. Each is one card.
long cardsAtMost(int iprov) {
    constexpr long PRODUCT = 1;
    constexpr long AROUND_THE_NAMES = 6;
    if (iprov == VOX__NULL) return PRODUCT;
    // What fails here fails again, and is reported, when the cards are made.
    env::ErrorMark mark;
    int status = 0;
    long parents = 0;
    long roots = 0;
    {
        HeldObject dataset(&status);
        HeldObject rootAncestors(&status);
        voxGetProv(iprov, 0, dataset.ptr(), &status);
        if (kelMapHasKey(dataset.id(), "PARENTS", &status))
            parents = kelMapLength(dataset.id(), "PARENTS", &status);
        voxRootProv(iprov, rootAncestors.ptr(), &status);
        roots = kelMapSize(rootAncestors.id(), &status);
    }
    annulErrors(&status);
    return PRODUCT + AROUND_THE_NAMES + parents + roots;
}

void writeCadc(int iprov, int funit, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_PCADC", status);
    if (file == nullptr) return;
    int fstat = FYR__FITSOK;
    if (!fyr::openForWriting(file, "FYR_PCADC", status) ||
        !fyr::reserveHeaderRoom(file, cardsAtMost(iprov), 0, "FYR_PCADC", fstat, status)) {
        reportError(" ", CLOSING, status);
        return;
    }
    bool stopped = false;
    if (iprov != VOX__NULL) {
        stopped = !writeProvenance(iprov, file, fstat, status);
        if (!stopped) writeFileId(file, fstat, status);
    }
    if (!stopped) {
        int nhdu = 0;
        fits_get_hdu_num(file, &nhdu);
        if (nhdu == 1) {
            readPrimaryProduct(file, fstat, status);
        } else if (nhdu > 1) {
            writeExtensionProduct(file, fstat, status);
        }
    }
    if (fstat > FYR__FITSOK) {
        fyr::fioer(fstat, "FYR_PCADC_ERR", "FTPKYJ", CLOSING, status);
    } else if (*status != 0) {
        reportError(" ", CLOSING, status);
    }
}

} // namespace

extern "C" void fyr_pcadc_(const int *iprov, const int *funit, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_PCADC", status, [&] { writeCadc(*iprov, *funit, status); });
}
