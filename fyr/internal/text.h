// Fixed-width, blank-padded texts: the character arguments that callers
// pass (CharArg) and the library's own working buffers (FixedText<N>).
#ifndef FYR_TEXT_H
#define FYR_TEXT_H

// The one typedef both libraries read hidden lengths with, reached from
// wherever fyr's internal headers are included.
#include "../../services/support/fortran_length.h"
#include <fyr.h>
#include <fyrenv/string_helpers.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace fyr {

// Hidden length of a character argument, passed by value after all listed
// arguments of a Fortran-binding routine (size_t, as gfortran passes it).
using env::FortranLength;
using env::textLength;

// A view of a character argument: `length` characters, blank padded, no
// terminator. Only its used length (trailing blanks left out) counts.
class CharArg {
  public:
    CharArg(const char *text, FortranLength length) : text_(text), length_(textLength(length)) {}
    std::string_view whole() const { return {text_, static_cast<std::size_t>(length_)}; }
    int usedLength() const { return ::usedLength(text_, length_); }
    std::string_view used() const { return whole().substr(0, usedLength()); }
    bool isBlank() const { return usedLength() == 0; }
    // The used text as a C string, for services that take one.
    std::string usedString() const { return std::string(used()); }

  private:
    const char *text_;
    int length_;
};

// A working text of exactly N characters, blank padded. A NUL follows the
// N characters so that c_str() hands the whole padded text to C services.
template <int N> class FixedText {
  public:
    static constexpr int size = N;

    FixedText() { clear(); }
    explicit FixedText(std::string_view text) { assign(text); }

    void clear() {
        std::fill_n(text_, N, ' ');
        text_[N] = '\0';
    }
    // Copies `text`, cut to N characters.
    void assign(std::string_view text) {
        clear();
        text.copy(text_, std::min<std::size_t>(text.size(), N));
    }
    // Appends `text` without its trailing blanks after `position` characters,
    // stopping at the end, and advances `position`.
    void append(std::string_view text, int &position) {
        appendString(text.data(), static_cast<int>(text.size()), text_, N, &position);
    }

    // After a C routine wrote a terminated string into data(): blanks from
    // the terminator on, so the text is blank padded again.
    void padFromTerminator() {
        const void *terminator = std::memchr(text_, '\0', N);
        char *end =
            terminator != nullptr ? static_cast<char *>(const_cast<void *>(terminator)) : text_ + N;
        std::fill(end, text_ + N, ' ');
        text_[N] = '\0';
    }

    int usedLength() const { return ::usedLength(text_, N); }
    bool isBlank() const { return usedLength() == 0; }
    std::string_view whole() const { return {text_, N}; }
    std::string_view used() const { return whole().substr(0, usedLength()); }
    // The first `count` characters (0 to N).
    std::string_view first(int count) const { return whole().substr(0, std::clamp(count, 0, N)); }
    char *data() { return text_; }
    const char *data() const { return text_; }
    const char *c_str() const { return text_; }

  private:
    char text_[N + 1];
};

using Card = FixedText<FYR__HEDLEN>;
using PathText = FixedText<FYR__MXPTH>;

} // namespace fyr

#endif
