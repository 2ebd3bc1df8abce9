// The steps from which every function of the C binding is built, each
// written once. A function is these steps in the order its routine needs
// (fyr.cpp), so reading one shows its order at a glance:
//
//   unitOf               the caller's fitsfile pointer to the unit the
//                        routine takes, held as a CallUnit for the whole
//                        function (`CallUnit unit = unitOf(fptr, status);`,
//                        the routine given `&unit.number`)
//   CharArgument         a C string to a character argument
//   logical              an int flag to a logical (1 or 0)
//   local status copy    `int lstatus = *status;` taken after the
//                        conversions, so it holds an export failure's status
//   objectId             an object pointer to its identifier
//   objectLibraryFailed  stop, writing nothing more, when the object
//                        library's own status is set
//   lock step            the routine called under the lock its function
//                        needs, one of three:
//                          withFileLock(fptr, ...)  the lock of the file
//                                                   the call works on
//                          withGlobalLock(...)      the global lock, whole
//                          withoutLock(...)         none (the routine
//                                                   guards what it shares)
//   write-back           `*status = lstatus;`, then writeBackFile: the
//                        returned unit to the caller's fitsfile pointer
//
// The locks (which function takes which is fyr.h's to tell): a call on an
// open file holds that file's lock, so calls on different files run at once
// and calls on one file (through any of the handles that CFITSIO shares for
// it) one after another. What is shared by the whole process is guarded
// where it is touched, for as short as it takes: CFITSIO's unit table by
// the unit allocator's lock (units.h), the common area that fyr_whisr hands
// to fyr_hecho by the global lock, each service and each object by its own
// (kel's rules are in services/kel/objects.h). A routine that cannot be
// split so holds the global lock for its whole call. The locks are taken in
// one order, never the reverse: a file's lock, then the global lock, then a
// service's own.
#ifndef FYR_CBINDING_H
#define FYR_CBINDING_H

#include "internal/text.h"
#include "scoped.h"

#include <fitsio.h>

#include <mutex>

namespace fyr::cbinding {

// The unit of `fptr` for one call, FYR__NOLUN for a null pointer. When
// CFITSIO has no unit for it, the unit is 0 and, if *status was 0, "Failed
// to export a fitsfile pointer" is reported with FYR__ERROR.
//
// A pointer that CFITSIO's unit table did not hold (a file the caller
// opened with CFITSIO itself) is entered under a unit for this call alone,
// given back when the CallUnit goes; a unit under which fyr opened the file,
// or that the caller already had, stays. Without that, every such call
// would keep a unit for ever, and the table runs full after some ten
// thousand files. The table is searched under the unit allocator's lock.
class CallUnit {
  public:
    CallUnit(int unit, fitsfile *entered) : number(unit), entered_(entered), enteredUnit_(unit) {}
    ~CallUnit();
    CallUnit(const CallUnit &) = delete;
    CallUnit &operator=(const CallUnit &) = delete;

    // What the routine is given. A routine that changes it (fyr_close sets
    // FYR__NOLUN) has dealt with the unit itself, which is then not given
    // back here.
    int number;

  private:
    fitsfile *entered_;
    int enteredUnit_;
};

CallUnit unitOf(fitsfile *fptr, int *status);

// A character argument for a C string; null and "" give one blank. Freed
// at the end of its scope, after the lock has been released.
class CharArgument {
  public:
    explicit CharArgument(const char *cstring);
    ~CharArgument();
    CharArgument(const CharArgument &) = delete;
    CharArgument &operator=(const CharArgument &) = delete;
    const char *data() const { return text_; }
    FortranLength length() const { return static_cast<FortranLength>(count_); }

  private:
    // Declared first: text_'s initialiser sets it.
    int count_ = 0;
    char *text_;
};

// 1 for any non-zero flag, else 0.
inline int logical(int flag) {
    return flag != 0 ? 1 : 0;
}

// kelP2I with the object library's own status.
int objectId(const void *pointer);

// True when the object library's own status is set.
bool objectLibraryFailed();

// The lock of the file behind `fptr` for as long as it lives; none for a
// null pointer. CFITSIO shares one file structure (cfitsio::sharedFile)
// between all the handles of a file opened more than once in the process,
// and that structure, not the handle, is what must not be used by two
// threads at once: so the lock is that structure's. A file's lock exists
// while a call holds or waits for it.
class FileLock {
  public:
    explicit FileLock(fitsfile *fptr);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

  private:
    const void *file_;
    // The file's entry, which stays while this lock counts as its user.
    std::mutex *mutex_;
};

// The lock steps: `call` under the lock of the file behind `fptr`, under
// the global lock, or under no lock of the binding's; each lock is released
// on every way out.
template <class Call> void withFileLock(fitsfile *fptr, Call &&call) {
    FileLock lock(fptr);
    call();
}

template <class Call> void withGlobalLock(Call &&call) {
    env::GlobalLock lock;
    call();
}

template <class Call> void withoutLock(Call &&call) {
    call();
}

// *fptr for the unit the routine returned: null for FYR__NOLUN,
// otherwise CUnit2FITS(unit); when that gives null, "Failed to import a
// fitsfile pointer" is reported with FYR__ERROR if *status was 0.
void writeBackFile(int unit, fitsfile **fptr, int *status);

} // namespace fyr::cbinding

#endif
