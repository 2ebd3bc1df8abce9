// Internal to the Kel object library: the texts and numbers that cross its
// C interface.
//
// Texts given are C strings whose trailing blanks do not count (a null
// pointer is an empty text). Texts returned go into a caller buffer of
// `length` bytes: the first length-1 hold the text, cut to fit and blank
// padded, and the last holds a NUL, so card[81] receives a whole 80-column
// card and a C caller always gets a terminated string.
//
// Numbers are read locale-independently, the whole text (bar surrounding
// blanks) must be the number, and nothing here reports: callers say what
// the text was meant to be.
#ifndef FYR_SERVICES_KEL_TEXTS_H
#define FYR_SERVICES_KEL_TEXTS_H

#include <string>
#include <string_view>

namespace kel {

std::string_view inputText(const char *text);

// `text` without its leading and trailing blanks.
std::string_view trimmed(std::string_view text);

void putText(std::string_view text, char *buffer, int length);
// `text`, cut to length-1 characters, and a NUL straight after it: for a
// value that a C caller reads as a C string.
void putCString(std::string_view text, char *buffer, int length);

// A real number in C or FITS form ("1.5E3", "1.5D3", "-.5", "7").
// `fitsForm` refuses what FITS cannot write (nan, inf) and takes a D
// exponent; otherwise nan and inf are accepted, so that every text
// formatDouble makes reads back.
bool parseReal(std::string_view text, double *value, bool fitsForm);

// The shortest text that reads back as exactly `value`.
std::string formatDouble(double value);

// `text` with every character outside printable ASCII shown as '?', for
// report tokens.
std::string printable(std::string_view text);

} // namespace kel

#endif
