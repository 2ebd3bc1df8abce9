// What the tools read from their command lines alike.
#ifndef FYR_TOOLS_COMMAND_LINE_H
#define FYR_TOOLS_COMMAND_LINE_H

#include "text_formats.h"

namespace tools {

// A whole decimal number of `text` in [low, high], or false.
bool readWholeNumber(const char *text, long low, long high, long *value);

// The value of --format ("text", "csv", "json"); false, with a message on
// standard error behind `tool`, for another.
bool readFormatOption(const char *tool, const char *text, Format *format);

} // namespace tools

#endif
