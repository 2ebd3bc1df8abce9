// Pending error reports, marks and contexts; see errors.h.
//
// Notes:
// 1. Each thread has its own reports, marks and contexts: they follow the
//    calls of one thread, and a thread's annulErrors must never discard
//    what another thread reported.
// 2. Marks and contexts are kept in a fixed array, so markErrors and
//    beginErrorContext never allocate. Those nested deeper than
//    MAX_LEVELS are counted, not kept apart: their reports belong to the
//    deepest level kept.
// 3. The service's own failures never throw and never recurse. A report
//    that cannot be stored (memory ran out) is counted as lost in its
//    level; a failure of a call without a status is kept as a note in a
//    fixed buffer. Both turn into reports, and the note into ERR__GENERAL,
//    at the thread's next call that takes a status (takeFailures); lost
//    reports that still cannot be stored are shown as a count by
//    flushErrors.
#include "output.h"
#include "strings/string_views.h"
#include "support/boundary.h"
#include "support/thread_state.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAX_LEVELS = 256;

struct Report {
    std::string name;
    std::string text;
    int status;
};

// A mark or a context: the reports from `first` on belong to it.
struct Level {
    std::size_t first = 0;
    bool isContext = false;
    int savedStatus = 0;
    // Reports made at this level that could not be stored.
    int lost = 0;
};

struct ThreadErrors {
    std::vector<Report> pending;
    // levels[0] stands for "outside any mark or context".
    Level levels[MAX_LEVELS + 1];
    int depth = 0;
    // Marks and contexts begun beyond MAX_LEVELS and not yet ended.
    int beyond = 0;
    // The failure of a call without a status, not yet reported.
    char note[160] = "";
};

ThreadErrors &state() {
    return env::ThreadState<ThreadErrors>::get();
}

Level &innermost() {
    return state().levels[state().depth];
}

// Stores a report as it stands: no tokens are expanded. May throw, before
// anything has changed.
void store(std::string_view name, std::string_view text, int status) {
    state().pending.push_back({std::string(name), std::string(text), status});
}

} // namespace

namespace env {

void takeFailures(int *status) noexcept {
    if (state().note[0] != '\0') {
        if (*status == 0) *status = ERR__GENERAL;
        try {
            store("", state().note, *status);
        } catch (...) {
            ++innermost().lost;
        }
        state().note[0] = '\0';
    }
    Level &level = innermost();
    if (level.lost == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "%d error report%s could not be kept: memory ran out.",
                  level.lost, level.lost == 1 ? "" : "s");
    try {
        store("", text, *status != 0 ? *status : ERR__GENERAL);
        level.lost = 0;
    } catch (...) {
    }
}

} // namespace env

namespace {

void pushLevel(bool isContext, int savedStatus) {
    if (state().depth == MAX_LEVELS) {
        ++state().beyond;
        return;
    }
    state().levels[++state().depth] = Level{state().pending.size(), isContext, savedStatus, 0};
}

// Ends the innermost level; its reports, and its count of lost ones, stay
// pending in the enclosing one.
Level popLevel() {
    if (state().beyond > 0) {
        --state().beyond;
        return Level{};
    }
    if (state().depth == 0) return Level{};
    Level level = state().levels[state().depth--];
    innermost().lost += level.lost;
    return level;
}

const Report *reportAt(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < state().pending.size()
               ? &state().pending[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

namespace env {

void noteFailure(const char *routine, const Failure &failure) noexcept {
    if (state().note[0] != '\0') {
        // One note is kept; a later failure counts as a lost report.
        ++innermost().lost;
        return;
    }
    // The note's text is the report's: the boundary's text with its tokens
    // put in by hand, since setting tokens could fail again.
    const char *text = failure.text;
    const char *rest = std::strchr(text, ':');
    std::snprintf(state().note, sizeof state().note, "%s%s", routine, rest != nullptr ? rest : "");
    if (failure.what != nullptr) {
        char *what = std::strstr(state().note, "^WHAT");
        if (what != nullptr) {
            std::size_t used = static_cast<std::size_t>(what - state().note);
            std::snprintf(what, sizeof state().note - used, "%s.", failure.what);
        }
    }
}

} // namespace env

extern "C" {

void reportError(const char *name, const char *text, int *status) {
    if (*status == 0) *status = ERR__GENERAL;
    env::takeFailures(status);
    // A report that cannot be stored is counted, never thrown or reported
    // in turn: this is where every other failure report ends up.
    env::shielded([](const env::Failure &) { ++innermost().lost; },
                  [&] {
                      std::string expanded = env::expandAndClearTokens(text);
                      store(env::withoutTrailingBlanks(name != nullptr ? name : ""), expanded,
                            *status);
                  });
}

void markErrors(void) {
    pushLevel(false, 0);
}

void releaseErrors(void) {
    popLevel();
}

void beginErrorContext(int *status) {
    env::takeFailures(status);
    if (state().depth == MAX_LEVELS) {
        // The status cannot be set aside: the code inside runs with the
        // failure instead.
        pushLevel(true, 0);
        env::reportFailure("beginErrorContext",
                           {"^ROUTINE: marks and contexts are nested too deeply.", nullptr},
                           status);
        return;
    }
    pushLevel(true, *status);
    *status = 0;
}

void endErrorContext(int *status) {
    env::takeFailures(status);
    Level level = popLevel();
    if (level.isContext && level.savedStatus != 0) *status = level.savedStatus;
}

void annulErrors(int *status) {
    Level &level = innermost();
    state().pending.resize(std::min(level.first, state().pending.size()));
    level.lost = 0;
    state().note[0] = '\0';
    *status = 0;
}

void flushErrors(int *status) {
    env::takeFailures(status);
    int lstatus = 0;
    env::atBoundary("flushErrors", &lstatus, [&] {
        Level &level = innermost();
        std::size_t first = std::min(level.first, state().pending.size());
        std::size_t next = first;
        // What has been shown goes, even when showing the rest fails.
        struct Shown {
            std::size_t first;
            std::size_t *next;
            ~Shown() {
                state().pending.erase(state().pending.begin() + static_cast<std::ptrdiff_t>(first),
                                      state().pending.begin() + static_cast<std::ptrdiff_t>(*next));
            }
        } shown{first, &next};
        for (; next < state().pending.size(); ++next)
            env::writeLine(OUTPUT_ERRORS, "! " + state().pending[next].text);
        if (level.lost > 0) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "! %d error report%s could not be kept: memory ran out.", level.lost,
                          level.lost == 1 ? "" : "s");
            env::writeLine(OUTPUT_ERRORS, line);
            level.lost = 0;
        }
    });
    // A failure to show leaves its report pending and is returned.
    *status = lstatus;
}

int pendingErrorCount(void) {
    return static_cast<int>(state().pending.size());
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
