// The old file of an overwrite, kept until the new one is whole.
//
// An overwrite that removed the old file at once would lose it to a crash,
// a killed process or a full disk before the new file is closed. The old
// file is therefore moved aside, in its own folder, to "<name>.fyr-old-"
// and six random characters (".fyr-old-" and six characters when the name
// is too long for that); a failed create moves it back, and fyr_close of
// the new file removes it once the new file is flushed and checked. After
// a crash it is found beside the partial new file.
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
    // the old one waits for its close (finishReplacement).
    void keepUntilClose(int unit, const void *handle);

  private:
    std::string disk_;
    std::string aside_;
    mode_t mode_ = 0;
};

// After the close of the file that was open under `unit` with `handle`:
// when it replaced an old file, gives it the old file's permission bits
// and removes the old file if `closedWell`; otherwise keeps it and reports
// "The file it replaces is kept as <aside>." with FYR__ERROR. A unit and
// handle that replaced nothing are left alone.
void finishReplacement(int unit, const void *handle, bool closedWell, int *status);

} // namespace fyr

#endif
