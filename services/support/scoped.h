// Scoped begin/end pairs of the services, for the services' own code and
// for fyr alike (internal, not installed): the destructor does the end on
// every way out. Where the order of ends matters, the caller makes it
// visible with a block.
#ifndef FYR_SERVICES_SUPPORT_SCOPED_H
#define FYR_SERVICES_SUPPORT_SCOPED_H

#include <fyrenv/bridge.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

namespace env {

// An error context: inside it the status is 0 and the caller's status and
// pending reports are set aside; at the end a non-zero entry status wins.
class ErrorContext {
  public:
    explicit ErrorContext(int *status) : status_(status) { beginErrorContext(status_); }
    ~ErrorContext() { endErrorContext(status_); }
    ErrorContext(const ErrorContext &) = delete;
    ErrorContext &operator=(const ErrorContext &) = delete;

  private:
    int *status_;
};

// An error mark: annulling or flushing inside it touches only its reports.
class ErrorMark {
  public:
    ErrorMark() { markErrors(); }
    ~ErrorMark() { releaseErrors(); }
    ErrorMark(const ErrorMark &) = delete;
    ErrorMark &operator=(const ErrorMark &) = delete;
};

// An object context: objects made inside it and not exported are annulled
// at its end, whatever the status.
class ObjectContext {
  public:
    explicit ObjectContext(int *status) : status_(status) { kelBegin(status_); }
    ~ObjectContext() { kelEnd(status_); }
    ObjectContext(const ObjectContext &) = delete;
    ObjectContext &operator=(const ObjectContext &) = delete;

  private:
    int *status_;
};

// A hold of an object (kelLock) for the scope: a routine that is many
// calls of the object library sees the object, and leaves it, whole. An
// identifier that names no object holds nothing, in silence: the
// routine's own first call on it makes the report.
class ObjectHold {
  public:
    explicit ObjectHold(int object) : object_(object) {
        ErrorMark mark;
        int status = 0;
        kelLock(object_, &status);
        held_ = status == 0;
        if (!held_) annulErrors(&status);
    }
    ~ObjectHold() {
        int status = 0;
        if (held_) kelUnlock(object_, &status);
    }
    ObjectHold(const ObjectHold &) = delete;
    ObjectHold &operator=(const ObjectHold &) = delete;

  private:
    int object_;
    bool held_ = false;
};

// The language bridge's global lock.
class GlobalLock {
  public:
    GlobalLock() { bridgeLock(); }
    ~GlobalLock() { bridgeUnlock(); }
    GlobalLock(const GlobalLock &) = delete;
    GlobalLock &operator=(const GlobalLock &) = delete;
};

} // namespace env

#endif
