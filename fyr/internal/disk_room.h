// Room on the disk for a file to grow into, taken before CFITSIO grows it.
//
// CFITSIO grows a file in place: a header that outgrows its blocks moves
// the data behind it, and it writes its buffers out only when it flushes.
// When the disk fills half way, the file is left damaged -- a header
// overwritten with no END behind it -- and even what was in it before is
// lost. Routines that grow a file therefore reserve the room first, and
// refuse the write with a report when there is none, leaving the file as
// it was.
#ifndef FYR_DISK_ROOM_H
#define FYR_DISK_ROOM_H

#include <fitsio.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace fyr {

// The bytes a header grows by when `cards` more cards are written into it
// while it has room for `room` before its END needs a new block: whole
// 2880-byte blocks, 0 when they fit.
LONGLONG headerGrowth(long cards, long room);

// The bytes a new HDU takes on disk: a header of `cards` cards and its END,
// and `dataBytes` of data, each in whole 2880-byte blocks.
LONGLONG newHduBytes(long cards, LONGLONG dataBytes);

// The disk file, without the driver's prefix, that `file` reads or writes
// in place when it is open in `mode` (READONLY, READWRITE) through one of
// `drivers` ("file://" ...); empty otherwise.
std::string diskFileOpenAs(fitsfile *file, int mode,
                           std::initializer_list<std::string_view> drivers);

// The disk file behind `file` when it is a plain disk file open for
// writing (not standard output, memory or a compressed stream), else
// empty: the files whose room on disk is looked at. CFITSIO keeps the name
// it was opened by ("out.fits[2]"); this is its root file ("out.fits").
std::string writableDiskFile(fitsfile *file);

// Reserves `bytes` of disk beyond the end of `file` without changing its
// size, so that CFITSIO's writes that grow it find room. When the disk has
// none, reports "<routine>: There is no room on the disk for the <bytes>
// bytes that <file> must grow by; it is left as it was." with FYR__ERROR and
// returns false. Files that are not plain disk files open for writing, and
// file systems that cannot reserve, are left to CFITSIO (true).
bool reserveRoomToGrow(fitsfile *file, LONGLONG bytes, const char *routine, int *status);

// A scope in which the room that the thread's next reservation of a file
// takes (reserveRoomToGrow) stands for the later ones that lie inside it:
// those are not made again. For a routine that reserves the whole room of
// a new HDU and then writes its parts through routines that each reserve
// their own (fyr_ft2bt writing the header with fyr_fc2hd), so that an
// append asks the disk once. A later reservation lies inside when it
// starts no earlier than the first and ends no later, which a file that
// shrank in between (an HDU deleted) fails. An inner scope holds the room
// of its own first reservation until it ends.
class ReservationScope {
  public:
    ReservationScope();
    ~ReservationScope();
    ReservationScope(const ReservationScope &) = delete;
    ReservationScope &operator=(const ReservationScope &) = delete;

    // The room held: the file (its shared CFITSIO state) and the bytes
    // reserved, from `start` to `end`; no file while none is reserved yet.
    const void *file = nullptr;
    LONGLONG start = 0;
    LONGLONG end = 0;

  private:
    ReservationScope *outer_;
};

// The one way a routine makes room before it adds header cards: reserves
// what the current header of `file` grows by when `cards` cards are added
// after `removed` of its own were deleted, as reserveRoomToGrow does.
// `fstat` is the routine's FITSIO status for its run of writes: nothing is
// done while it is positive, and a header whose space CFITSIO cannot tell
// (its HDU gone under the handle) leaves CFITSIO's failure in it, so that
// the writes are skipped and the routine reports it as its own (true).
bool reserveHeaderRoom(fitsfile *file, long cards, long removed, const char *routine, int &fstat,
                       int *status);

} // namespace fyr

#endif
