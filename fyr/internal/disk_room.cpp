// Room on the disk for a file to grow into; see disk_room.h.
#include "disk_room.h"

#include "cfitsio_private.h"
#include "write_lock.h"
#include <fyr.h>
#include <fyrenv/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace fyr {

namespace {

constexpr long CARDS_PER_BLOCK = 36;
constexpr LONGLONG BLOCK_BYTES = 2880;

// The scope of the thread, if any (ReservationScope).
thread_local ReservationScope *heldRoom = nullptr;

// Whether the room the scope holds already covers `bytes` beyond the end of
// `file` as CFITSIO holds it, which is where the file's end lies: its disk
// size reaches no further than CFITSIO's writes.
bool insideHeldRoom(fitsfile *file, LONGLONG bytes) {
    if (heldRoom == nullptr || heldRoom->file != cfitsio::sharedFile(file)) return false;
    LONGLONG end = cfitsio::logicalFileSize(file);
    return end >= heldRoom->start && end + bytes <= heldRoom->end;
}

void holdRoom(fitsfile *file, LONGLONG start, LONGLONG bytes) {
    if (heldRoom == nullptr || heldRoom->file != nullptr) return;
    heldRoom->file = cfitsio::sharedFile(file);
    heldRoom->start = start;
    heldRoom->end = start + bytes;
}

} // namespace

// An inner scope would only hide the outer one's room; it holds its own.
ReservationScope::ReservationScope() : outer_(heldRoom) {
    heldRoom = this;
}

ReservationScope::~ReservationScope() {
    heldRoom = outer_;
}

LONGLONG newHduBytes(long cards, LONGLONG dataBytes) {
    LONGLONG dataBlocks = (std::max<LONGLONG>(dataBytes, 0) + BLOCK_BYTES - 1) / BLOCK_BYTES;
    return headerGrowth(cards + 1, 0) + dataBlocks * BLOCK_BYTES;
}

std::string diskFileOpenAs(fitsfile *file, int mode,
                           std::initializer_list<std::string_view> drivers) {
    int fstat = FYR__FITSOK;
    int openMode = READONLY;
    char urlType[FLEN_FILENAME] = "";
    char fileName[FLEN_FILENAME] = "";
    char root[FLEN_FILENAME] = "";
    fits_file_mode(file, &openMode, &fstat);
    fits_url_type(file, urlType, &fstat);
    fits_file_name(file, fileName, &fstat);
    fits_parse_rootname(fileName, root, &fstat);
    std::string_view driver(urlType);
    if (fstat != FYR__FITSOK || openMode != mode ||
        std::find(drivers.begin(), drivers.end(), driver) == drivers.end())
        return "";
    std::string_view name(root);
    if (name.starts_with(driver)) name.remove_prefix(driver.size());
    return std::string(name);
}

std::string writableDiskFile(fitsfile *file) {
    return diskFileOpenAs(file, READWRITE, {"file://"});
}

LONGLONG headerGrowth(long cards, long room) {
    long extra = cards - room;
    return extra > 0 ? (extra + CARDS_PER_BLOCK - 1) / CARDS_PER_BLOCK * BLOCK_BYTES : 0;
}

bool reserveRoomToGrow(fitsfile *file, LONGLONG bytes, const char *routine, int *status) {
    if (bytes <= 0 || insideHeldRoom(file, bytes)) return true;
    std::string name = writableDiskFile(file);
    if (name.empty()) return true;
    // The file the open found, whatever its name means now.
    int fd = heldDescriptor(cfitsio::sharedFile(file));
    bool own = fd < 0;
    if (own) fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat onDisk;
    int failure = 0;
    if (fstat(fd, &onDisk) == 0) {
        LONGLONG end = std::max<LONGLONG>(onDisk.st_size, cfitsio::logicalFileSize(file));
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, end, bytes) != 0)
            failure = errno;
        else
            holdRoom(file, end, bytes);
    }
    if (own) close(fd);
    if (failure != ENOSPC && failure != EDQUOT) return true;
    *status = FYR__ERROR;
    setToken("ROUTINE", routine);
    setToken("BYTES", std::to_string(bytes).c_str());
    setToken("F", name.c_str());
    reportError(" ",
                "^ROUTINE: There is no room on the disk for the ^BYTES bytes that ^F must grow "
                "by; it is left as it was.",
                status);
    return false;
}

bool reserveHeaderRoom(fitsfile *file, long cards, long removed, const char *routine, int &fstat,
                       int *status) {
    int present = 0;
    int room = 0;
    if (fstat > FYR__FITSOK) return true;
    fits_get_hdrspace(file, &present, &room, &fstat);
    if (fstat != FYR__FITSOK) return true;
    return reserveRoomToGrow(file, headerGrowth(cards, room + removed), routine, status);
}

} // namespace fyr
