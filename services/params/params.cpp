// The parameter service: parameters, their sources of value and the
// prompt; see params.h.
#include <fyrenv/errors.h>
#include <fyrenv/params.h>

#include "params/terminal.h"
#include "strings/string_views.h"
#include "support/boundary.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Parameter {
    std::string name; // upper case
    std::string prompt;
    std::optional<std::string> defaultValue;
    std::optional<std::string> applicationValue;
    std::optional<std::string> commandLineValue;
    std::optional<std::string> current;
    // After a cancel the next request prompts, passing over the
    // application's value and the command line.
    bool cancelled = false;

    // The value a request returns without prompting, if any.
    std::optional<std::string> valueWithoutPrompt() const {
        if (current) return current;
        if (cancelled) return std::nullopt;
        if (applicationValue) return applicationValue;
        return commandLineValue;
    }
};

// Parameters in the order first named: a parameter's index is its place
// here, from 1, and stays valid until clearParameters.
std::vector<Parameter> parameters;
std::mutex lock;

using Guard = std::lock_guard<std::mutex>;

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameCharacter(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '_';
}

bool isValidName(std::string_view name) {
    return !name.empty() && isNameStart(name.front()) &&
           std::all_of(name.begin(), name.end(), isNameCharacter);
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        c = env::upperCaseOf(c);
    return result;
}

std::string_view textOf(const char *text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string_view trimmed(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void reportWithName(std::string_view name, const char *text, int value, int *status) {
    *status = value;
    setToken("PARAM", std::string(name).c_str());
    reportError(" ", text, status);
}

// The parameter named `name` (a C string, trailing blanks ignored), made
// when nothing has named it yet; null, reported, for an invalid name.
// Whether the command line has been taken, from setParameterArguments or
// else from the process itself (takeOwnCommandLine).
bool commandLineTaken = false;

void takeOwnCommandLine(int *status);

Parameter *parameterNamed(const char *name, int *status, bool make = true) {
    takeOwnCommandLine(status);
    std::string wanted = upperCase(env::withoutTrailingBlanks(textOf(name)));
    if (!isValidName(wanted)) {
        reportWithName(wanted, "'^PARAM' is not a valid parameter name.", PARAM__UNKNOWN, status);
        return nullptr;
    }
    for (Parameter &parameter : parameters)
        if (parameter.name == wanted) return &parameter;
    if (!make) {
        reportWithName(wanted, "There is no parameter ^PARAM.", PARAM__UNKNOWN, status);
        return nullptr;
    }
    parameters.push_back(Parameter{wanted, {}, {}, {}, {}, {}, false});
    return &parameters.back();
}

// A NAME=value word gives parameter NAME that value; other words are the
// program's own.
void takeWord(std::string_view word, int *status) {
    std::size_t equals = word.find('=');
    if (equals == std::string_view::npos || !isValidName(word.substr(0, equals))) return;
    Parameter *parameter = parameterNamed(std::string(word.substr(0, equals)).c_str(), status);
    if (parameter != nullptr) parameter->commandLineValue = std::string(word.substr(equals + 1));
}

// A program that never handed its command line over (a Fortran program
// has no argv to hand) has it read from the process, once, before the
// first parameter is named: its words after the program's name, NUL
// separated in /proc/self/cmdline.
void takeOwnCommandLine(int *status) {
    if (commandLineTaken) return;
    commandLineTaken = true;
    // Read with read(2), not a stream, which would take running out of
    // memory for the end of the file.
    std::string words;
    int file = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    char block[4096];
    for (ssize_t got; (got = ::read(file, block, sizeof block)) > 0;)
        words.append(block, static_cast<std::size_t>(got));
    ::close(file);
    std::string_view rest(words);
    for (bool program = true; !rest.empty(); program = false) {
        std::size_t end = std::min(rest.find('\0'), rest.size());
        if (!program) takeWord(rest.substr(0, end), status);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

std::string promptLine(const Parameter &parameter) {
    std::string line = parameter.name;
    if (!parameter.prompt.empty()) line += " - " + parameter.prompt;
    if (parameter.defaultValue) line += " [" + *parameter.defaultValue + "]";
    return line + " (? for help): ";
}

void showHelp(const Parameter &parameter) {
    params::showLine("  " + parameter.name +
                     (parameter.prompt.empty() ? "" : ": " + parameter.prompt));
    params::showLine(parameter.defaultValue
                         ? "  Give a value and press Return; Return alone takes the default, " +
                               *parameter.defaultValue + "."
                         : std::string("  Give a value and press Return."));
    params::showLine("  " PARAM_NULL_WORD "   gives no value (the null answer)");
    params::showLine("  " PARAM_ABORT_WORD "  stops the program's request (the abort answer)");
}

// The user's answer, or nothing when no user can give one. Only a terminal
// is asked: the lines of a pipe or a file belong to whoever gave them to
// the program (a shell loop's next file name), not to the prompt.
std::optional<std::string> ask(const Parameter &parameter) {
    if (!params::inputIsTerminal()) return std::nullopt;
    for (;;) {
        params::showPrompt(promptLine(parameter));
        std::string line;
        if (!params::readLine(line)) {
            params::showLine("");
            return std::nullopt;
        }
        std::string_view answer = trimmed(line);
        if (answer.empty()) {
            if (parameter.defaultValue) return parameter.defaultValue;
            continue;
        }
        if (answer == "?") {
            showHelp(parameter);
            continue;
        }
        return std::string(answer);
    }
}

void reportNoLine(const Parameter &parameter, int *status) {
    reportWithName(parameter.name,
                   params::inputIsTerminal()
                       ? "No value for parameter ^PARAM: the terminal's input has ended."
                       : "No value for parameter ^PARAM: standard input is not a terminal, so "
                         "no one can answer its prompt (give ^PARAM=value on the command "
                         "line).",
                   PARAM__NOVALUE, status);
}

// Reports the null and abort words; true for any other value.
bool isPlainValue(const Parameter &parameter, std::string_view value, int *status) {
    if (env::equalIgnoringCase(value, PARAM_NULL_WORD)) {
        reportWithName(parameter.name, "Null value given for parameter ^PARAM.", PARAM__NULL,
                       status);
        return false;
    }
    if (env::equalIgnoringCase(value, PARAM_ABORT_WORD)) {
        reportWithName(parameter.name, "The request for parameter ^PARAM was aborted.",
                       PARAM__ABORT, status);
        return false;
    }
    return true;
}

// Copies `value` blank padded into `buffer`; reports one that does not fit.
bool copyPadded(const Parameter &parameter, const std::string &value, char *buffer, int length,
                int *status) {
    if (value.size() > static_cast<std::size_t>(std::max(length, 0))) {
        *status = PARAM__TOOLONG;
        setToken("PARAM", parameter.name.c_str());
        setTokenInt("LENGTH", env::lengthOf(value));
        setTokenInt("MAX", length);
        reportError(" ",
                    "The value of parameter ^PARAM is too long: ^LENGTH characters where at "
                    "most ^MAX fit.",
                    status);
        return false;
    }
    std::fill_n(buffer, length, ' ');
    value.copy(buffer, value.size());
    return true;
}

} // namespace

extern "C" {

int isParameterWord(const char *word) {
    return env::atBoundary("isParameterWord", [&] {
        std::string_view text = textOf(word);
        std::size_t equals = text.find('=');
        return equals != std::string_view::npos && isValidName(text.substr(0, equals)) ? 1 : 0;
    });
}

void setParameterArguments(int argc, const char *const *argv, int *status) {
    if (*status != 0) return;
    env::atBoundary("setParameterArguments", status, [&] {
        Guard held(lock);
        commandLineTaken = true;
        for (int i = 1; i < argc && argv != nullptr; ++i)
            if (argv[i] != nullptr) takeWord(argv[i], status);
    });
}

int parameterCanPrompt(void) {
    return env::atBoundary("parameterCanPrompt", [] { return params::inputIsTerminal() ? 1 : 0; });
}

void declareParameter(const char *name, const char *prompt, const char *defaultValue, int *status) {
    if (*status != 0) return;
    env::atBoundary("declareParameter", status, [&] {
        Guard held(lock);
        Parameter *parameter = parameterNamed(name, status);
        if (parameter == nullptr) return;
        parameter->prompt = std::string(trimmed(textOf(prompt)));
        std::string_view given = trimmed(textOf(defaultValue));
        parameter->defaultValue =
            given.empty() ? std::nullopt : std::optional<std::string>(std::string(given));
    });
}

void setParameter(const char *name, const char *value, int *status) {
    if (*status != 0) return;
    env::atBoundary("setParameter", status, [&] {
        Guard held(lock);
        Parameter *parameter = parameterNamed(name, status);
        if (parameter == nullptr) return;
        parameter->applicationValue = std::string(textOf(value));
        parameter->current.reset();
        parameter->cancelled = false;
    });
}

void getParameterString(const char *name, char *value, int valueLength, int *status) {
    if (*status != 0) return;
    env::atBoundary("getParameterString", status, [&] {
        Guard held(lock);
        Parameter *parameter = parameterNamed(name, status);
        if (parameter == nullptr) return;
        std::optional<std::string> obtained = parameter->valueWithoutPrompt();
        if (!obtained) obtained = ask(*parameter);
        if (!obtained) {
            reportNoLine(*parameter, status);
            return;
        }
        if (!isPlainValue(*parameter, *obtained, status)) return;
        if (!copyPadded(*parameter, *obtained, value, valueLength, status)) return;
        parameter->current = std::move(obtained);
    });
}

void cancelParameter(const char *name, int *status) {
    if (*status != 0) return;
    env::atBoundary("cancelParameter", status, [&] {
        Guard held(lock);
        Parameter *parameter = parameterNamed(name, status);
        if (parameter == nullptr) return;
        parameter->current.reset();
        parameter->cancelled = true;
    });
}

void findParameter(const char *name, int *index, int *status) {
    if (*status != 0) return;
    env::atBoundary("findParameter", status, [&] {
        Guard held(lock);
        Parameter *parameter = parameterNamed(name, status, false);
        if (parameter != nullptr) *index = static_cast<int>(parameter - parameters.data()) + 1;
    });
}

void parameterFileName(int index, char *fileName, int fileNameLength, int *status) {
    if (*status != 0) return;
    env::atBoundary("parameterFileName", status, [&] {
        Guard held(lock);
        if (index < 1 || static_cast<std::size_t>(index) > parameters.size()) {
            *status = PARAM__UNKNOWN;
            setTokenInt("INDEX", index);
            reportError(" ", "There is no parameter of index ^INDEX.", status);
            return;
        }
        const Parameter &parameter = parameters[static_cast<std::size_t>(index) - 1];
        std::optional<std::string> file = parameter.valueWithoutPrompt();
        if (!file || env::equalIgnoringCase(*file, PARAM_NULL_WORD) ||
            env::equalIgnoringCase(*file, PARAM_ABORT_WORD)) {
            reportWithName(parameter.name,
                           "Parameter ^PARAM does not refer to a file: it has no value.",
                           PARAM__NOVALUE, status);
            return;
        }
        copyPadded(parameter, *file, fileName, fileNameLength, status);
    });
}

void clearParameters(void) {
    env::atBoundary("clearParameters", [] {
        Guard held(lock);
        parameters.clear();
        commandLineTaken = false;
    });
}

} // extern "C"
