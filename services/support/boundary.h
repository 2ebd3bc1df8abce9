// The boundary of every exported entry point of both libraries (the
// services' C functions, the object library's, fyr's routines and its C
// binding): no exception leaves one. Internal, header only, never
// installed: fyr includes it as "boundary.h", the services as
// "support/boundary.h".
//
// Anything that reaches the boundary (memory running out above all)
// becomes, for an entry point with a status, one report and a non-zero
// status:
//   "<routine>: ran out of memory."
//   "<routine>: failed unexpectedly: <what the exception says>."
//   "<routine>: failed unexpectedly."
// The status is set to ERR__GENERAL unless it is already non-zero, as
// reportError does. The body's result is then a zero value.
//
// An entry point without a status (setToken, markErrors, ...) cannot say
// that it failed. Its failure is noted by the error service of the calling
// thread, without allocating, and becomes a report and ERR__GENERAL at that
// thread's next error-service call that takes a status (reportError,
// flushErrors, loadMessage, ...). Only the services library itself uses
// this form: noteFailure is its internal function.
//
// Nothing on the failure path can throw, and nothing recurses: the report
// is made with setToken and reportError, which keep their own failures as
// such a note or as a count of lost reports instead of failing again.
#ifndef FYR_SERVICES_SUPPORT_BOUNDARY_H
#define FYR_SERVICES_SUPPORT_BOUNDARY_H

#include <fyrenv/errors.h>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace env {

// A failure caught at a boundary: the report text (with ^ROUTINE, and ^WHAT
// where `what` is given) and the exception's own description.
struct Failure {
    const char *text;
    const char *what;
};

// Runs `body`; anything it throws is handed to `onFailure` as a Failure.
// The one try/catch ladder of both libraries.
template <class OnFailure, class Body>
auto shielded(OnFailure &&onFailure, Body &&body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc &) {
        onFailure(Failure{"^ROUTINE: ran out of memory.", nullptr});
    } catch (const std::exception &failure) {
        onFailure(Failure{"^ROUTINE: failed unexpectedly: ^WHAT.", failure.what()});
    } catch (...) {
        onFailure(Failure{"^ROUTINE: failed unexpectedly.", nullptr});
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// The report of a failure at the boundary of `routine`.
inline void reportFailure(const char *routine, const Failure &failure, int *status) noexcept {
    if (*status == 0) *status = ERR__GENERAL;
    setToken("ROUTINE", routine);
    if (failure.what != nullptr) setToken("WHAT", failure.what);
    reportError(" ", failure.text, status);
}

// The boundary of an entry point with a status.
template <class Body>
auto atBoundary(const char *routine, int *status, Body &&body) noexcept -> decltype(body()) {
    return shielded([&](const Failure &failure) { reportFailure(routine, failure, status); },
                    std::forward<Body>(body));
}

// Keeps the failure of an entry point without a status for the calling
// thread's next status-carrying error-service call (services library only).
void noteFailure(const char *routine, const Failure &failure) noexcept;

// The boundary of an entry point without a status.
template <class Body>
auto atBoundary(const char *routine, Body &&body) noexcept -> decltype(body()) {
    return shielded([&](const Failure &failure) { noteFailure(routine, failure); },
                    std::forward<Body>(body));
}

} // namespace env

#endif
