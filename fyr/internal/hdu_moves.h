// Moves between HDUs that never let CFITSIO read a header it cannot read
// safely.
//
// CFITSIO copies each TTYPEn value of a table into a fixed field of 70
// bytes without looking at its length. A quoted string always fits; an
// unquoted value of 70 characters or more (never valid FITS, but a damaged
// or hand-made file holds one) overruns the field, and a fortified build
// stops the process. And when a file ends inside a block of a header,
// CFITSIO parses that block with whatever its buffer held after the bytes
// that were there. CFITSIO reads a header when it first moves to its HDU --
// also when it counts HDUs or looks for one by name -- so these moves read
// the raw cards of every HDU they are about to enter and refuse one that
// holds such a card (status NO_QUOTE) or is cut short (NO_END). A refusal
// is a CFITSIO failure like any other: its status, and messages on
// CFITSIO's stack that name the HDU (and the card).
//
// Routines that move between HDUs use these in place of CFITSIO's own
// moves. HDUs up to the highest one CFITSIO has read (the current one or
// further) have been read safely already and are not checked again. A search by name, as CFITSIO's
// passes every HDU that is not the one sought, fails when any HDU after the current one is refused.
#ifndef FYR_HDU_MOVES_H
#define FYR_HDU_MOVES_H

#include <fitsio.h>

#include <string>
#include <utility>

namespace fyr {

// fits_movabs_hdu to HDU `hdu`, the headers between checked first. On a
// refusal the HDU before the refused one is current, as after CFITSIO's
// own failed moves.
void moveToHdu(fitsfile *file, int hdu, int *hdutype, int *fstat);

// fits_movnam_hdu, with every header after the current one checked first.
void moveToNamedHdu(fitsfile *file, int hdutype, const char *extname, int extver, int *fstat);

// The number of HDUs in `file` as fits_get_num_hdus counts them, up to the
// first one that cannot be read or is refused; never less than the current
// HDU's number. The current HDU stays current; nothing is reported.
int hduCount(fitsfile *file);

// Whether the file holds an HDU past those it counts that cannot be read:
// CFITSIO's count, and its search by name, stop without a status at the
// first HDU they cannot read (a header cut short or without END, required
// keywords that it refuses), so that a damaged file looks shorter than it
// is. Returns the status of the move to the HDU after the
// last one counted, its messages left queued for the caller's report; 0
// when the file ends there (END_OF_FILE, as after any last HDU, or a block
// of zeros). The current HDU is current again afterwards.
int unreadableHdu(fitsfile *file);

// The root file of a name, opened for the check of its headers and held
// for the open of the name: when the name chooses only an HDU (no filter,
// binning or section), the open is this file moved to that HDU, so that
// CFITSIO reads the headers once rather than again for a second open.
// Closed at the end of its scope unless given to a unit.
//
// A root opened for writing is held without write access (writesHeld)
// until it is the open file, on its HDU: CFITSIO rewrites the fill of each
// HDU that a file open for writing leaves, so a walk with write access
// would change HDUs the caller never asked for.
class HeldRoot {
  public:
    HeldRoot() = default;
    HeldRoot(fitsfile *file, bool onlyAnHdu, std::string extension, bool writesHeld)
        : file_(file), onlyAnHdu_(onlyAnHdu), writesHeld_(writesHeld),
          extension_(std::move(extension)) {}
    HeldRoot(HeldRoot &&other) noexcept;
    HeldRoot &operator=(HeldRoot &&other) noexcept;
    ~HeldRoot();

    // Opens `name` under the reserved unit `unit` as the held file, made
    // current on the HDU that the name chooses and named as CFITSIO's own
    // open names a file (fits_file_name), as openUnderUnit would; false
    // when that cannot be (a name that does more than choose an HDU, an
    // HDU that is not there, a unit not free), for openUnderUnit to open
    // it and report on it.
    bool openUnder(int unit, const char *name);

  private:
    // openUnder's work, the held file kept on a failure.
    bool becomeUnit(int unit, const char *name);
    void close();

    fitsfile *file_ = nullptr;
    bool onlyAnHdu_ = false;
    bool writesHeld_ = false;
    std::string extension_;
};

// Checks every header of the file that `name` (CFITSIO's extended syntax)
// names, when opening it would make CFITSIO move beyond the primary HDU (an
// extension, a filter or a binning is named) and the file can be read twice
// (a disk file); other names are left to the open. The root file is opened
// in `rwmode`, the mode of the open that follows, and, when the name only
// chooses an HDU (or is opened for reading), held open for it. Nothing is
// written to the file.
HeldRoot checkHeadersBeforeOpen(const char *name, int rwmode, int *fstat);

} // namespace fyr

#endif
