// Pending error reports, marks and contexts; see errors.h.
#include "output.h"
#include <fyrenv/errors.h>

#include <string>
#include <vector>

namespace {

struct Report {
    std::string name;
    std::string text;
    int status;
};

// A mark or a context: the reports from `first` on belong to it.
struct Level {
    std::size_t first;
    bool isContext;
    int savedStatus;
};

std::vector<Report> pending;
std::vector<Level> levels;

std::size_t innermostFirst() {
    return levels.empty() ? 0 : levels.back().first;
}

void pushLevel(bool isContext, int savedStatus) {
    levels.push_back({pending.size(), isContext, savedStatus});
}

// Ends the innermost level; its reports stay pending in the enclosing one.
Level popLevel() {
    if (levels.empty()) return {0, false, 0};
    Level level = levels.back();
    levels.pop_back();
    return level;
}

} // namespace

extern "C" {

void reportError(const char *name, const char *text, int *status) {
    if (*status == 0) *status = ERR__GENERAL;
    pending.push_back(
        {std::string(env::withoutTrailingBlanks(name)), env::expandAndClearTokens(text), *status});
}

void markErrors(void) {
    pushLevel(false, 0);
}

void releaseErrors(void) {
    popLevel();
}

void beginErrorContext(int *status) {
    pushLevel(true, *status);
    *status = 0;
}

void endErrorContext(int *status) {
    Level level = popLevel();
    if (level.isContext && level.savedStatus != 0) *status = level.savedStatus;
}

void annulErrors(int *status) {
    pending.resize(innermostFirst());
    *status = 0;
}

void flushErrors(int *status) {
    std::size_t first = innermostFirst();
    for (std::size_t i = first; i < pending.size(); ++i)
        env::writeLine(OUTPUT_ERRORS, "! " + pending[i].text);
    pending.resize(first);
    *status = 0;
}

int pendingErrorCount(void) {
    return static_cast<int>(pending.size());
}

static const Report *reportAt(int index) {
    return index >= 0 && index < pendingErrorCount() ? &pending[index] : nullptr;
}

const char *pendingErrorName(int index) {
    const Report *report = reportAt(index);
    return report != nullptr ? report->name.c_str() : "";
}

const char *pendingErrorText(int index) {
    const Report *report = reportAt(index);
    return report != nullptr ? report->text.c_str() : "";
}

int pendingErrorStatus(int index) {
    const Report *report = reportAt(index);
    return report != nullptr ? report->status : 0;
}

} // extern "C"
