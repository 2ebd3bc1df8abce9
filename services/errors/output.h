// Internal to the error and message service: token expansion and the output
// seam shared by errors.cpp and messages.cpp.
#ifndef FYR_SERVICES_ERRORS_OUTPUT_H
#define FYR_SERVICES_ERRORS_OUTPUT_H

#include <string>
#include <string_view>

namespace env {

// Expands the token references of `text` and clears every token: a token
// lives for exactly one call that uses a text. Trailing blanks are dropped.
std::string expandAndClearTokens(std::string_view text);

// Writes one line to OUTPUT_MESSAGES or OUTPUT_ERRORS through the sink.
void writeLine(int stream, std::string_view line);

// `text` without its trailing blanks.
std::string_view withoutTrailingBlanks(std::string_view text);

} // namespace env

#endif
