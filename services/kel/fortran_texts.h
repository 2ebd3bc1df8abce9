// Internal to the Kel object library: the character arguments of its
// Fortran routines (kel_fortran.cpp, kel_fortran_tables.cpp). A text given
// is `length` characters, blank padded, without a terminator; a text
// returned is written blank padded to its whole length.
#ifndef FYR_SERVICES_KEL_FORTRAN_TEXTS_H
#define FYR_SERVICES_KEL_FORTRAN_TEXTS_H

#include "support/fortran_length.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace kel {

using env::FortranLength;

// The character argument as a C string, its trailing blanks left out.
inline std::string fortranText(const char *text, FortranLength length) {
    std::string_view whole(text, length);
    std::size_t used = whole.find_last_not_of(' ');
    return std::string(used == std::string_view::npos ? std::string_view()
                                                      : whole.substr(0, used + 1));
}

// `text`, cut to `length` and blank padded to it.
inline void putFortranText(std::string_view text, char *buffer, FortranLength length) {
    std::size_t count = std::min<std::size_t>(text.size(), length);
    std::memcpy(buffer, text.data(), count);
    std::fill(buffer + count, buffer + length, ' ');
}

// A C string that a call wrote into `buffer` (its NUL within `length` + 1
// bytes), given back to the Fortran caller blank padded.
inline void padFortranText(char *buffer, const char *written, FortranLength length) {
    putFortranText(std::string_view(written, strnlen(written, length)), buffer, length);
}

// A Fortran LOGICAL (gfortran: 0 is false) as the object library's flag.
inline int flagOf(const int *logical) {
    return *logical != 0 ? 1 : 0;
}

} // namespace kel

#endif
