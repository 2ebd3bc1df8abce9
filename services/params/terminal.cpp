// The user's side of a prompt; see terminal.h.
#include "params/terminal.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace params {

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

namespace {

// Where the user sees a prompt: standard error, unless only standard
// output is the terminal ("program 2>log" still shows its prompts).
std::FILE *promptStream() {
    return isatty(STDERR_FILENO) == 0 && isatty(STDOUT_FILENO) == 1 ? stdout : stderr;
}

} // namespace

void showPrompt(std::string_view text) {
    std::fflush(stdout);
    std::FILE *stream = promptStream();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void showLine(std::string_view text) {
    showPrompt(text);
    std::FILE *stream = promptStream();
    std::fputc('\n', stream);
    std::fflush(stream);
}

bool readLine(std::string &line) {
    line.clear();
    for (;;) {
        char c;
        ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return !line.empty();
        if (c == '\n') return true;
        line += c;
    }
}

} // namespace params
