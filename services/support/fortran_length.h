// The hidden length of a character argument of a Fortran-callable entry
// point of either library: passed by value after all the listed arguments.
// gfortran (8 and later) passes it as size_t; the build with a Fortran
// compiler checks that the compiler agrees (tests/fortran). Internal,
// header only, never installed: fyr includes it as "fortran_length.h", the
// services as "support/fortran_length.h".
#ifndef FYR_SERVICES_SUPPORT_FORTRAN_LENGTH_H
#define FYR_SERVICES_SUPPORT_FORTRAN_LENGTH_H

#include <climits>
#include <cstddef>

namespace env {

using FortranLength = std::size_t;

// A hidden length as the string helpers count (int): a text longer than
// INT_MAX characters is taken as its first INT_MAX.
inline int textLength(FortranLength length) {
    return length > static_cast<FortranLength>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

} // namespace env

#endif
