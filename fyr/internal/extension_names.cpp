// The record of a file's extension names; see extension_names.h.
#include "extension_names.h"

#include "cfitsio_private.h"

#include <fyr.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace fyr {

namespace {

// The HDUs CFITSIO knows of a file, as one handle sees them
// (cfitsio_private.h).
struct HandleLayout {
    const void *file = nullptr;
    int handles = 0;
    // The start of each HDU CFITSIO has read, and the end of the last.
    std::vector<LONGLONG> hduStarts;

    int hdus() const { return static_cast<int>(hduStarts.size()) - 1; }
};

HandleLayout handleLayout(fitsfile *file) {
    HandleLayout layout;
    layout.file = cfitsio::sharedFile(file);
    layout.handles = cfitsio::handlesOnFile(file);
    const LONGLONG *starts = cfitsio::hduStarts(file);
    layout.hduStarts.assign(starts, starts + cfitsio::hdusRead(file) + 1);
    return layout;
}

// Whether the layout of `file` is `layout`, compared in place.
bool sameLayout(fitsfile *file, const HandleLayout &layout) {
    const LONGLONG *starts = cfitsio::hduStarts(file);
    return layout.file == cfitsio::sharedFile(file) &&
           layout.handles == cfitsio::handlesOnFile(file) &&
           layout.hdus() == cfitsio::hdusRead(file) &&
           std::equal(layout.hduStarts.begin(), layout.hduStarts.end(), starts);
}

// What fits_movnam_hdu looks at in an HDU: its type as fits_get_hdu_type
// gives it (a compressed image is an image), its EXTNAME -- or HDUNAME when
// it has none -- compared without regard to case, and its EXTVER, 1 when
// it has none or one that is no integer.
struct Extension {
    int type = ANY_HDU;
    long version = 1;
};

// A name as the search compares it: upper case, without trailing blanks.
std::string searchKey(std::string name) {
    name.erase(name.find_last_not_of(' ') + 1);
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

struct Record {
    std::vector<Extension> hdus;                             // HDU 1 first
    std::unordered_map<std::string, std::vector<int>> named; // HDU numbers, ascending
    std::vector<std::string> keys;                           // each HDU's name, "" for none

    // The state fyr's last call left the file in; `left` false until then.
    bool left = false;
    int currentHdu = 0;
    int keywords = 0;
    int position = 0;
    HandleLayout layout;

    void add(int hdu, const Extension &extension, const std::string &key) {
        hdus.resize(std::max<std::size_t>(hdus.size(), static_cast<std::size_t>(hdu)));
        keys.resize(hdus.size());
        hdus[static_cast<std::size_t>(hdu - 1)] = extension;
        keys[static_cast<std::size_t>(hdu - 1)] = key;
        if (key.empty()) return;
        std::vector<int> &numbers = named[key];
        numbers.insert(std::lower_bound(numbers.begin(), numbers.end(), hdu), hdu);
    }

    void remove(int hdu) {
        const std::string &key = keys[static_cast<std::size_t>(hdu - 1)];
        if (key.empty()) return;
        std::vector<int> &numbers = named[key];
        numbers.erase(std::find(numbers.begin(), numbers.end(), hdu));
        if (numbers.empty()) named.erase(key);
    }

    int find(int hdutype, const std::string &key, int extver) const {
        auto found = named.find(key);
        if (found == named.end()) return 0;
        for (int hdu : found->second) {
            const Extension &extension = hdus[static_cast<std::size_t>(hdu - 1)];
            if ((hdutype == ANY_HDU || extension.type == hdutype) &&
                (extver == 0 || extension.version == extver))
                return hdu;
        }
        return 0;
    }
};

std::mutex recordsLock;
std::unordered_map<const fitsfile *, Record> records;

// The name and version of the current HDU, read as the search reads them:
// the first such card of the header.
void readCurrent(fitsfile *file, Extension &extension, std::string &key, int *fstat) {
    char value[FLEN_VALUE] = "";
    char card[FLEN_CARD] = "";
    fits_write_errmark();
    fits_get_hdu_type(file, &extension.type, fstat);
    // Record 0 puts CFITSIO's keyword position at the start of the header.
    fits_read_record(file, 0, card, fstat);
    int local = FYR__FITSOK;
    fits_read_key_str(file, "EXTNAME", value, nullptr, &local);
    if (local == KEY_NO_EXIST) {
        local = FYR__FITSOK;
        fits_read_key_str(file, "HDUNAME", value, nullptr, &local);
    }
    key = local == FYR__FITSOK ? searchKey(value) : std::string();
    local = FYR__FITSOK;
    extension.version = 1;
    fits_read_key_lng(file, "EXTVER", &extension.version, nullptr, &local);
    if (local != FYR__FITSOK) extension.version = 1;
    fits_clear_errmark();
}

// Whether the file is as fyr's last call left it (extension_names.h).
bool leftAsRecorded(fitsfile *file, const Record &record) {
    if (!record.left) return false;
    int hdu = 0;
    int keywords = 0;
    int position = 0;
    int fstat = FYR__FITSOK;
    fits_get_hdu_num(file, &hdu);
    fits_get_hdrpos(file, &keywords, &position, &fstat);
    return fstat == FYR__FITSOK && hdu == record.currentHdu && keywords == record.keywords &&
           position == record.position && record.layout.handles == 1 &&
           record.layout.hdus() == static_cast<int>(record.hdus.size()) &&
           sameLayout(file, record.layout);
}

} // namespace

int recordedExtension(fitsfile *file, int hdutype, const std::string &extname, int extver) {
    std::lock_guard<std::mutex> hold(recordsLock);
    auto found = records.find(file);
    if (found == records.end()) return -1;
    Record &record = found->second;
    if (!leftAsRecorded(file, record)) {
        records.erase(found);
        return -1;
    }
    int current = record.currentHdu;
    Extension extension;
    std::string key;
    int fstat = FYR__FITSOK;
    readCurrent(file, extension, key, &fstat);
    if (fstat != FYR__FITSOK) {
        records.erase(found);
        return -1;
    }
    record.remove(current);
    record.add(current, extension, key);
    record.left = false;
    return record.find(hdutype, searchKey(extname), extver);
}

int recordedHdus(fitsfile *file) {
    std::lock_guard<std::mutex> hold(recordsLock);
    auto found = records.find(file);
    return found == records.end() ? 0 : static_cast<int>(found->second.hdus.size());
}

void recordExtensions(fitsfile *file) {
    int current = 0;
    fits_get_hdu_num(file, &current);
    int hdus = handleLayout(file).hdus();
    Record record;
    int fstat = FYR__FITSOK;
    for (int hdu = 1; hdu <= hdus && fstat == FYR__FITSOK; ++hdu) {
        int hdutype = 0;
        fits_movabs_hdu(file, hdu, &hdutype, &fstat);
        Extension extension;
        std::string key;
        readCurrent(file, extension, key, &fstat);
        record.add(hdu, extension, key);
    }
    int back = FYR__FITSOK;
    fits_movabs_hdu(file, current, nullptr, &back);
    std::lock_guard<std::mutex> hold(recordsLock);
    if (fstat == FYR__FITSOK && back == FYR__FITSOK)
        records[file] = std::move(record);
    else
        records.erase(file);
}

void recordAppendedExtension(fitsfile *file) {
    std::lock_guard<std::mutex> hold(recordsLock);
    auto found = records.find(file);
    if (found == records.end()) return;
    int hdu = 0;
    fits_get_hdu_num(file, &hdu);
    Record &record = found->second;
    Extension extension;
    std::string key;
    int fstat = FYR__FITSOK;
    readCurrent(file, extension, key, &fstat);
    if (fstat != FYR__FITSOK || hdu != static_cast<int>(record.hdus.size()) + 1) {
        records.erase(found);
        return;
    }
    record.add(hdu, extension, key);
}

void recordFileAsLeft(fitsfile *file) {
    std::lock_guard<std::mutex> hold(recordsLock);
    auto found = records.find(file);
    if (found == records.end()) return;
    Record &record = found->second;
    // Reading the last card leaves CFITSIO's keyword position behind it.
    int keywords = 0;
    int more = 0;
    int fstat = FYR__FITSOK;
    char card[FLEN_CARD] = "";
    fits_write_errmark();
    fits_get_hdrspace(file, &keywords, &more, &fstat);
    if (keywords > 0) fits_read_record(file, keywords, card, &fstat);
    fits_get_hdrpos(file, &record.keywords, &record.position, &fstat);
    fits_clear_errmark();
    fits_get_hdu_num(file, &record.currentHdu);
    record.layout = handleLayout(file);
    record.left = fstat == FYR__FITSOK && keywords > 0;
    if (!record.left) records.erase(found);
}

void forgetExtensions(fitsfile *file) {
    std::lock_guard<std::mutex> hold(recordsLock);
    records.erase(file);
}

} // namespace fyr
