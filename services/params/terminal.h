// Internal to the parameter service: the user's side of a prompt. Lines are
// read from standard input's descriptor without stdio's buffering, so that
// nothing is read ahead of the answer asked for and a closed or exhausted
// input is seen at once.
#ifndef FYR_SERVICES_PARAMS_TERMINAL_H
#define FYR_SERVICES_PARAMS_TERMINAL_H

#include <string>
#include <string_view>

namespace params {

// True when standard input is a terminal: prompts are then shown.
bool inputIsTerminal();

// Shows `text` without a newline on standard error, or on standard output
// when only that is a terminal (standard output is flushed first, so that
// what the program wrote comes before the prompt).
void showPrompt(std::string_view text);

// Shows `text` and a newline where showPrompt does.
void showLine(std::string_view text);

// Reads one line of standard input into `line`, without its newline. False
// when standard input is closed, has ended or fails before any character
// of a line; a last line without a newline still counts.
bool readLine(std::string &line);

} // namespace params

#endif
