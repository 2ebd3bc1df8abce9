// The edge between callers and C++: no exception leaves an exported entry
// point. Anything unexpected (memory running out) becomes a report naming
// the routine and the general error status.
#ifndef FYR_BOUNDARY_H
#define FYR_BOUNDARY_H

#include <fyr.h>
#include <fyrenv/errors.h>

#include <exception>

namespace fyr {

template <class Body> void atBoundary(const char *routine, int *status, Body &&body) noexcept {
    try {
        body();
    } catch (const std::exception &failure) {
        *status = FYR__ERROR;
        setToken("ROUTINE", routine);
        setToken("WHAT", failure.what());
        reportError(" ", "^ROUTINE: Unexpected failure: ^WHAT.", status);
    } catch (...) {
        *status = FYR__ERROR;
        setToken("ROUTINE", routine);
        reportError(" ", "^ROUTINE: Unexpected failure.", status);
    }
}

} // namespace fyr

#endif
