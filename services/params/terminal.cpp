// The user's side of a prompt; see terminal.h.
#include "params/terminal.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace params {

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

void showPrompt(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void showLine(std::string_view text) {
    showPrompt(text);
    std::fputc('\n', stderr);
    std::fflush(stderr);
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
