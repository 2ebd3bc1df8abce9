// Message tokens, expansion, output and the message filter; see errors.h.
#include "output.h"
#include <fyrenv/errors.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int QUIET = 1;
constexpr int NORMAL = 2;
constexpr int VERBOSE = 3;

std::map<std::string, std::string> tokens;
int filterLevel = NORMAL;
OutputSink sink = nullptr;
void *sinkContext = nullptr;

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

namespace env {

std::string_view withoutTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string expandAndClearTokens(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool percent = text[i] == '%' && i + 1 < text.size() && text[i + 1] == '^';
        std::size_t caret = percent ? i + 1 : i;
        if (text[caret] == '^' && caret + 1 < text.size() && isNameStart(text[caret + 1])) {
            std::size_t end = caret + 1;
            while (end < text.size() && isNameChar(text[end]))
                ++end;
            auto token = tokens.find(upperCase(text.substr(caret + 1, end - caret - 1)));
            if (token != tokens.end()) {
                result += token->second;
                i = end;
                continue;
            }
        }
        result += text[i++];
    }
    tokens.clear();
    return std::string(withoutTrailingBlanks(result));
}

void writeLine(int stream, std::string_view line) {
    std::string text(line);
    if (sink != nullptr) {
        sink(stream, text.c_str(), sinkContext);
        return;
    }
    std::FILE *file = stream == OUTPUT_ERRORS ? stderr : stdout;
    if (stream == OUTPUT_ERRORS) std::fflush(stdout);
    std::fprintf(file, "%s\n", text.c_str());
    std::fflush(file);
}

} // namespace env

extern "C" {

void setToken(const char *token, const char *text) {
    tokens[upperCase(token)] = std::string(env::withoutTrailingBlanks(text));
}

void setTokenInt(const char *token, int value) {
    tokens[upperCase(token)] = std::to_string(value);
}

void loadMessage(const char * /*name*/, const char *text, char *buffer, int bufferLength,
                 int *length, int *status) {
    std::string expanded = env::expandAndClearTokens(text);
    if (*status != 0) return;
    std::size_t room = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
    std::size_t count = expanded.size() < room ? expanded.size() : room;
    expanded.copy(buffer, count);
    for (std::size_t i = count; i < room; ++i)
        buffer[i] = ' ';
    *length = static_cast<int>(count);
}

void outputMessage(const char * /*name*/, const char *text, int *status) {
    std::string expanded = env::expandAndClearTokens(text);
    if (*status == 0) env::writeLine(OUTPUT_MESSAGES, expanded);
}

void outputMessageIf(int level, const char *name, const char *text, int *status) {
    if (level <= filterLevel) {
        outputMessage(name, text, status);
    } else {
        env::expandAndClearTokens(text);
    }
}

void outputBlank(int *status) {
    if (*status == 0) env::writeLine(OUTPUT_MESSAGES, "");
}

void setMessageFilter(int level, int *status) {
    if (*status != 0) return;
    if (level < QUIET || level > VERBOSE) {
        *status = ERR__GENERAL;
        setTokenInt("LEVEL", level);
        reportError(" ", "Message filter level ^LEVEL is not 1 (quiet), 2 (normal) or 3 (verbose).",
                    status);
        return;
    }
    filterLevel = level;
}

int messageFilter(void) {
    return filterLevel;
}

void setOutputSink(OutputSink newSink, void *context) {
    sink = newSink;
    sinkContext = context;
}

} // extern "C"
