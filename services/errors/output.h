// Internal to the error and message service: token expansion, the output
// seam and the failures kept for later, shared by errors.cpp and
// messages.cpp.
#ifndef FYR_SERVICES_ERRORS_OUTPUT_H
#define FYR_SERVICES_ERRORS_OUTPUT_H

#include <span>
#include <string>
#include <string_view>

namespace env {

// Expands the token references of `text` and clears every token: a token
// lives for exactly one call that uses a text. Trailing blanks are dropped.
std::string expandAndClearTokens(std::string_view text);

// Writes one line to OUTPUT_MESSAGES or OUTPUT_ERRORS through the sink,
// in its visible form: each control character (codes 0-31 and 127) shown
// as \xNN (visible_text.h), so that one line written stays one line on the
// screen and in a log.
void writeLine(int stream, std::string_view line);

// Writes `lines` so, together: no other thread's line comes between them,
// and standard output gets them in one write.
void writeLines(int stream, std::span<const std::string_view> lines);

// Turns the calling thread's unreported failures into pending reports:
// the note of a failed call without a status (setting *status to
// ERR__GENERAL when it is 0) and the count of reports that could not be
// stored. Every call that takes a status does this first.
void takeFailures(int *status) noexcept;

} // namespace env

#endif
