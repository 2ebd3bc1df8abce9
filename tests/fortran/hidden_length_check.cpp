// The hidden length both libraries read (fyr::FortranLength) is the one
// this build's Fortran compiler passes: the compiler's own C prototype of a
// routine with a character argument and an integer after it must be
// exactly (const char *, int *, FortranLength). Compiling this file is the check.
#include "internal/text.h"

#include "hidden_length_prototypes.h"

#include <type_traits>

static_assert(
    std::is_same_v<decltype(hidden_length_probe_), void(const char *, int *, fyr::FortranLength)>,
    "the Fortran compiler passes hidden character lengths in another type than "
    "fyr::FortranLength (services/support/fortran_length.h)");
