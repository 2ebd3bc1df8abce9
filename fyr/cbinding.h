// The steps from which every function of the C binding is built, each
// written once:
//   E  unitOf           fitsfile pointer to unit
//   S  CharArgument     C string to character argument
//   F  logical          int flag to logical
//   T                   status copy: a local `int` taking *status
//   K  objectId         object pointer to identifier
//   X  objectLibraryFailed  stop when the object library's status is set
//   L  locked           the routine called under the global lock
//   W  writeBackFile    unit to fitsfile pointer for the caller
#ifndef FYR_CBINDING_H
#define FYR_CBINDING_H

#include "scoped.h"
#include "text.h"

#include <fitsio.h>

namespace fyr::cbinding {

// E: the unit of `fptr`, FYR__NOLUN for a null pointer. When CFITSIO has no
// unit for it, 0 is returned and, if *status was 0, "Failed to export a
// fitsfile pointer" is reported with FYR__ERROR.
int unitOf(fitsfile *fptr, int *status);

// S: a character argument for a C string; null and "" give one blank. Freed
// at the end of its scope, after the lock has been released.
class CharArgument {
  public:
    explicit CharArgument(const char *cstring);
    ~CharArgument();
    CharArgument(const CharArgument &) = delete;
    CharArgument &operator=(const CharArgument &) = delete;
    const char *data() const { return text_; }
    FortranLength length() const { return length_; }

  private:
    // Declared first: text_'s initialiser sets it.
    FortranLength length_ = 0;
    char *text_;
};

// F
inline int logical(int flag) {
    return flag != 0 ? 1 : 0;
}

// K: kelP2I with the object library's own status.
int objectId(const void *pointer);

// X
bool objectLibraryFailed();

// L
template <class Call> void locked(Call &&call) {
    GlobalLock lock;
    call();
}

// W: *fptr for the unit the routine returned: null for FYR__NOLUN,
// otherwise CUnit2FITS(unit); when that gives null, "Failed to import a
// fitsfile pointer" is reported with FYR__ERROR if *status was 0.
void writeBackFile(int unit, fitsfile **fptr, int *status);

} // namespace fyr::cbinding

#endif
