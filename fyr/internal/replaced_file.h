// The old file of an overwrite, kept until the new one is whole.
//
// An overwrite that removed the old file at once would lose it to a crash,
// a killed process or a full disk before the new file is closed. The old
// file is therefore moved aside, in its own folder, to "<name>.fyr-old-"
// and six random characters (".fyr-old-" and six characters when the name
// is too long for that); a failed create moves it back. The new file gets
// the old one's permission bits at its create. fyr_close of the new file
// removes the old one once the new file is flushed and checked; a new file
// closed some other way (CFITSIO's own close) has it removed by the next
// call that finds the new file closed, and at the end of the process a new
// file still open is flushed and checked, and the old one then removed.
// After a crash it is found beside the partial new file; the next write of
// that name keeps the newest such leftover only, and says so.
//
// The names are made absolute when the old file is moved aside, so that a
// change of folder before the close does not make it look at another file.
#ifndef FYR_REPLACED_FILE_H
#define FYR_REPLACED_FILE_H

#include <fitsio.h>
#include <sys/types.h>

#include <string>

namespace fyr {

// An old file moved aside for an overwrite, until the create has worked.
class SetAside {
  public:
    SetAside() = default;
    SetAside(const SetAside &) = delete;
    SetAside &operator=(const SetAside &) = delete;
    // Moves it back unless it was kept for the new file's close.
    ~SetAside() { restore(); }

    // Moves `disk` aside when it is a regular file; false, with a report,
    // when something else of that name is in the way, or another process
    // is writing it. When it cannot be moved (no permission) it stays, and
    // the create reports it as an existing file.
    bool take(const std::string &completed, const std::string &disk, int *status);
    // The create failed: the old file comes back.
    void restore();
    // The new file is open under `unit` with the CFITSIO handle `handle`:
    // it gets the old file's permission bits now, and the old file waits
    // for its close (finishReplacement).
    void keepUntilClose(int unit, const void *handle);

  private:
    std::string disk_;       // absolute
    std::string aside_;      // absolute
    std::string shownAside_; // named as the caller named the file
    mode_t mode_ = 0;
};

// For a create that replaces nothing: false, reported as SetAside::take
// reports a symbolic link, when `disk` is a symbolic link to nothing, whose
// target the create would make. A link to a file is left to the create,
// which reports the existing file.
bool notALinkToNothing(const std::string &completed, const std::string &disk, int *status);

// After the close of the file that was open under `unit` with `handle`:
// when it replaced an old file, removes the old file if `closedWell`;
// otherwise keeps it and reports "The file it replaces is kept as <aside>."
// with FYR__ERROR. A unit and handle that replaced nothing are left alone.
void finishReplacement(int unit, const void *handle, bool closedWell, int *status);

// Removes the old files of overwrites whose new file is no longer open in
// this process, though fyr_close never closed it (CFITSIO's own close
// did). Called by the routines that open, create and close files; cheap
// when no overwrite waits for its close.
void finishAbandonedReplacements();

// Before a write of the disk file `disk` (named as the caller named it),
// which this process now holds for writing: of the old files beside it
// that earlier overwrites left (a crash, a killed process), only the
// newest whole one is kept -- a name that was taken but never moved to is
// empty -- and the rest removed. When one is kept, "WARNING: An earlier
// write of <disk> did not finish; the file it replaced is kept as <old>."
// is shown at once under the name `warningName`; the caller's status is not
// changed. The old files of this process's overwrites that wait for their
// close are no leftovers.
void boundLeftovers(const std::string &disk, const char *warningName);

} // namespace fyr

#endif
