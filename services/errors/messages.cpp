// Message tokens, expansion, output and the message filter; see errors.h.
//
// Notes:
// 1. Tokens belong to the thread that set them, like the reports they go
//    into: another thread's expansion must not use or clear them.
// 2. The filter level and the output seam are shared by all threads. Lines
//    are written one at a time under outputLock, so each comes out whole
//    and a sink is never called by two threads at once.
// 3. Token names are compared without regard to case by the map itself, so
//    finding or dropping one never allocates.
// 4. Each control character of a line written is shown as \xNN (see
//    errors.h). Standard output is not flushed line by line: a listing of
//    100,000 cards goes out in a few large writes; it is flushed before a
//    line goes to standard error, so that what the user sees stays in
//    order.
// 5. A text with no token set has nothing to expand: it is written as it
//    stands. A listing goes out in runs of lines through outputTexts, each
//    run in one write.
#include "output.h"
#include "strings/string_views.h"
#include "support/boundary.h"
#include "support/thread_state.h"
#include "support/visible_text.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int QUIET = 1;
constexpr int NORMAL = 2;
constexpr int VERBOSE = 3;

struct IgnoringCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return env::upperCaseOf(x) < env::upperCaseOf(y); });
    }
};

using Tokens = std::map<std::string, std::string, IgnoringCase>;

Tokens &tokens() {
    return env::ThreadState<Tokens>::get();
}
std::atomic<int> filterLevel{NORMAL};

std::mutex outputLock;
OutputSink sink = nullptr;
void *sinkContext = nullptr;

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Sets token `name` to `value`. Whatever it held goes first, so that a set
// that fails leaves the token unset rather than holding an older value.
void putToken(const char *name, std::string_view value) {
    std::string_view key(name != nullptr ? name : "");
    auto old = tokens().find(key);
    if (old != tokens().end()) tokens().erase(old);
    tokens().emplace(std::string(key), std::string(value));
}

// Whether `line` holds a control character. A listing writes every card
// through here, so eight characters are tested at a time in a 64-bit word:
// a byte below 0x20 borrows into its high bit when 0x20 is taken from it,
// and 0x7F becomes a zero byte, found the same way, when XORed with 0x7F
// (a borrow only ever reaches a byte above one that is found already).
bool holdsControl(std::string_view line) {
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGH = 0x8080808080808080;
    std::size_t at = 0;
    std::uint64_t found = 0;
    for (; at + sizeof(std::uint64_t) <= line.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + at, sizeof word);
        std::uint64_t deletes = word ^ (0x7F * ONES);
        found |= ((word - 0x20 * ONES) & ~word) | ((deletes - ONES) & ~deletes);
    }
    return (found & HIGH) != 0 || std::any_of(line.begin() + static_cast<std::ptrdiff_t>(at),
                                              line.end(), env::isControlByte);
}

// Appends `line` to `out` with each control character shown as \xNN.
void appendVisible(std::string &out, std::string_view line) {
    if (!holdsControl(line)) {
        out += line;
        return;
    }
    out += env::visibleText(line, [](char c) { return !env::isControlByte(c); });
}

} // namespace

namespace env {

std::string expandAndClearTokens(std::string_view text) {
    if (tokens().empty()) return std::string(env::withoutTrailingBlanks(text));
    // Cleared on every way out, a failed expansion included.
    struct ClearTokens {
        ~ClearTokens() { tokens().clear(); }
    } clear;
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool percent = text[i] == '%' && i + 1 < text.size() && text[i + 1] == '^';
        std::size_t caret = percent ? i + 1 : i;
        if (text[caret] == '^' && caret + 1 < text.size() && isNameStart(text[caret + 1])) {
            std::size_t end = caret + 1;
            while (end < text.size() && isNameChar(text[end]))
                ++end;
            auto token = tokens().find(text.substr(caret + 1, end - caret - 1));
            if (token != tokens().end()) {
                result += token->second;
                i = end;
                continue;
            }
        }
        result += text[i++];
    }
    result.resize(env::withoutTrailingBlanks(result).size());
    return result;
}

void writeLine(int stream, std::string_view line) {
    writeLines(stream, {&line, 1});
}

// The block is made outside the lock; a sink gets its lines one at a time
// from it, each ended by a NUL in place of its newline.
void writeLines(int stream, std::span<const std::string_view> lines) {
    std::string block;
    std::size_t bytes = 0;
    for (std::string_view line : lines)
        bytes += line.size() + 1;
    block.reserve(bytes);
    for (std::string_view line : lines) {
        appendVisible(block, line);
        block += '\n';
    }
    std::lock_guard<std::mutex> hold(outputLock);
    if (sink != nullptr) {
        for (std::size_t start = 0; start < block.size();) {
            std::size_t end = block.find('\n', start);
            block[end] = '\0';
            sink(stream, block.data() + start, sinkContext);
            start = end + 1;
        }
        return;
    }
    std::FILE *file = stream == OUTPUT_ERRORS ? stderr : stdout;
    if (stream == OUTPUT_ERRORS) std::fflush(stdout);
    std::fwrite(block.data(), 1, block.size(), file);
    if (stream == OUTPUT_ERRORS) std::fflush(file);
}

} // namespace env

extern "C" {

void setToken(const char *token, const char *text) {
    env::atBoundary("setToken", [&] {
        putToken(token, env::withoutTrailingBlanks(text != nullptr ? text : ""));
    });
}

void setTokenInt(const char *token, int value) {
    env::atBoundary("setTokenInt", [&] { putToken(token, std::to_string(value)); });
}

void loadMessage(const char * /*name*/, const char *text, char *buffer, int bufferLength,
                 int *length, int *status) {
    env::takeFailures(status);
    env::atBoundary("loadMessage", status, [&] {
        std::string expanded = env::expandAndClearTokens(text);
        if (*status != 0) return;
        std::size_t room = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
        std::size_t count = expanded.size() < room ? expanded.size() : room;
        expanded.copy(buffer, count);
        for (std::size_t i = count; i < room; ++i)
            buffer[i] = ' ';
        *length = static_cast<int>(count);
    });
}

void outputMessage(const char * /*name*/, const char *text, int *status) {
    env::takeFailures(status);
    env::atBoundary("outputMessage", status, [&] {
        if (tokens().empty()) {
            if (*status == 0)
                env::writeLine(OUTPUT_MESSAGES,
                               env::withoutTrailingBlanks(text != nullptr ? text : ""));
            return;
        }
        std::string expanded = env::expandAndClearTokens(text);
        if (*status == 0) env::writeLine(OUTPUT_MESSAGES, expanded);
    });
}

void outputTexts(const char *texts, int count, int length, int *status) {
    env::takeFailures(status);
    env::atBoundary("outputTexts", status, [&] {
        if (*status != 0 || count <= 0 || length <= 0) return;
        auto width = static_cast<std::size_t>(length);
        std::vector<std::string_view> lines(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const char *text = texts + i * width;
            lines[i] = env::withoutTrailingBlanks(std::string_view(text, strnlen(text, width)));
        }
        env::writeLines(OUTPUT_MESSAGES, lines);
    });
}

void outputMessageIf(int level, const char *name, const char *text, int *status) {
    if (level <= filterLevel.load()) {
        outputMessage(name, text, status);
        return;
    }
    env::takeFailures(status);
    tokens().clear();
}

void outputBlank(int *status) {
    env::takeFailures(status);
    env::atBoundary("outputBlank", status, [&] {
        if (*status == 0) env::writeLine(OUTPUT_MESSAGES, "");
    });
}

void setMessageFilter(int level, int *status) {
    env::takeFailures(status);
    if (*status != 0) return;
    if (level < QUIET || level > VERBOSE) {
        *status = ERR__GENERAL;
        setTokenInt("LEVEL", level);
        reportError(" ", "Message filter level ^LEVEL is not 1 (quiet), 2 (normal) or 3 (verbose).",
                    status);
        return;
    }
    filterLevel.store(level);
}

int messageFilter(void) {
    return filterLevel.load();
}

void setOutputSink(OutputSink newSink, void *context) {
    env::atBoundary("setOutputSink", [&] {
        std::lock_guard<std::mutex> hold(outputLock);
        sink = newSink;
        sinkContext = context;
    });
}

} // extern "C"
