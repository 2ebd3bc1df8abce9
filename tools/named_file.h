// The file that a tool's command line names, looked at before it is opened.
#ifndef FYR_TOOLS_NAMED_FILE_H
#define FYR_TOOLS_NAMED_FILE_H

namespace tools {

// Whether `name`, as given, may be opened as a FITS file. A name that exists
// and is a directory or another file that is not a regular one (a device, a
// pipe) cannot be (CFITSIO reads only regular files), and the open would
// then report the name completed with ".fit", which does not exist: this
// says what the name is instead, on standard error behind `tool`, and
// returns false. Names that do not exist (extended syntax, a name to
// complete), and those whose completed name does ("m31" a folder beside
// "m31.fit"), are left to the open.
bool openableName(const char *tool, const char *name);

} // namespace tools

#endif
