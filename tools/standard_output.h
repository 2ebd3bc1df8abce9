// Standard output of the tools: a listing that did not reach it is a
// failure, never a quiet success.
#ifndef FYR_TOOLS_STANDARD_OUTPUT_H
#define FYR_TOOLS_STANDARD_OUTPUT_H

namespace tools {

// Whether standard output is open. A tool started with it closed would
// otherwise have the first file it opens take its descriptor, and its
// listing would go to that file; it reports this (as `tool`) and stops.
bool standardOutputIsOpen(const char *tool);

// Whether everything written to standard output so far went out. Cheap
// enough to ask after each block of a long listing, which then stops.
bool standardOutputFailed();

// Flushes standard output; false, with a message on standard error naming
// `tool` and the system's reason, when any write or the flush failed.
bool finishStandardOutput(const char *tool);

} // namespace tools

#endif
