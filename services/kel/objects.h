// Internal to the Kel object library: objects, the identifiers that name
// them, and the reporting every entry point shares.
//
// An object is shared: each identifier holds one reference, and so does a
// KeyMap entry that holds it, so the object lives until the last of them
// goes. Identifiers are never reused while the counter has room (2^31 - 1
// of them), so an annulled identifier stays recognisably dead.
//
// Threads: the objects, the identifiers and the handle table are shared by
// all threads and guarded by one lock, libraryLock, so an object may be used
// from any thread. An entry point holds it for its whole body (kel::guarded)
// unless it moves data in bulk: one that copies a column's data runs in
// steps (kel::inSteps) and takes the lock (kel::underLock) only to look
// things up and to put the result in place, doing the copy with the lock
// released. It then holds a reference to the object (sharedAs), so that an
// annul by another thread in between cannot free it, and to the storage it
// copies from, which is never changed in place once the object holds it,
// only replaced whole: the copy sees one state of it, as if made at once.
// A hold (kelHoldColumns) keeps such references to every column's storage
// for its caller, who reads them with the lock released.
// A put that ends after another thread's annul is lost with the object, as
// if it had come first. Likewise new bulk data (a column's storage, a batch
// of cards) is made and filled outside the lock and moved in under it,
// never copied there. A table's header cards (kelFitsTable of a header,
// kelGetTableHeader) are still copied under the lock: they are tens of
// cards, not bulk. Each thread has its own status
// (kelGetStatusPtr) and its own object contexts: an identifier made inside
// a context belongs to that thread's context, and only that thread's
// kelEnd or kelExport moves or releases it. The library calls the error
// service under the lock, and never the other way round.
#ifndef FYR_SERVICES_KEL_OBJECTS_H
#define FYR_SERVICES_KEL_OBJECTS_H

#include "support/boundary.h"
#include <fyrenv/kel.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace kel {

// The class tag of each object; FitsTable is kept for the table reader.
enum class ObjectClass { FitsChan, KeyMap, Wcs, FitsTable };

const char *className(ObjectClass objectClass);

class Object {
  public:
    explicit Object(ObjectClass objectClass) : class_(objectClass) {}
    virtual ~Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    ObjectClass objectClass() const { return class_; }

  private:
    ObjectClass class_;
};

using ObjectRef = std::shared_ptr<Object>;

// A new identifier for `object` in the current context. May throw
// std::bad_alloc, before anything has changed.
int newIdentifier(ObjectRef object);

// The object named by `id`; null after a report naming `routine` when `id`
// is 0 or names no live object. The identifier keeps the object alive for
// the rest of the call; sharedObject gives a reference to keep for longer.
Object *findObject(int id, const char *routine, int *status);
ObjectRef sharedObject(int id, const char *routine, int *status);

// findObject for one class: a live object of another class is reported too.
// T names its tag as T::kind.
template <class T> T *findAs(int id, const char *routine, int *status);

// findAs with a reference that keeps the object alive beyond the lock.
template <class T> std::shared_ptr<T> sharedAs(int id, const char *routine, int *status);

// Sets *status to KEL__ERROR and leaves `text` (with the tokens set just
// before) as a report. Every report of the library goes through here.
void report(const char *text, int *status);

// The lock of all shared state of the library.
extern std::mutex libraryLock;

// Runs `body` under libraryLock inside the boundary of both libraries
// (boundary.h): running out of memory, or anything else unforeseen,
// becomes a report under `routine` and the result is a zero value. For the
// object library's own entry points only: the lock is not recursive, so a
// body that called another kel entry point would wait for itself. Other
// services built on the object library (vox, history) use env::atBoundary.
template <class F>
auto guarded(const char *routine, int *status, F &&body) noexcept -> decltype(body()) {
    return env::atBoundary(routine, status, [&] {
        std::lock_guard<std::mutex> hold(libraryLock);
        return std::forward<F>(body)();
    });
}

// The boundary of guarded without the lock, for an entry point that moves
// data in bulk: its body takes the lock for each step with underLock.
template <class F>
auto inSteps(const char *routine, int *status, F &&body) noexcept -> decltype(body()) {
    return env::atBoundary(routine, status, std::forward<F>(body));
}

template <class F> auto underLock(F &&step) -> decltype(step()) {
    std::lock_guard<std::mutex> hold(libraryLock);
    return std::forward<F>(step)();
}

// ---- implementation of the templates ----

void reportWrongClass(int id, const Object &object, ObjectClass wanted, const char *routine,
                      int *status);

template <class T> T *findAs(int id, const char *routine, int *status) {
    Object *object = findObject(id, routine, status);
    if (object == nullptr) return nullptr;
    if (object->objectClass() != T::kind) {
        reportWrongClass(id, *object, T::kind, routine, status);
        return nullptr;
    }
    return static_cast<T *>(object);
}

template <class T> std::shared_ptr<T> sharedAs(int id, const char *routine, int *status) {
    if (findAs<T>(id, routine, status) == nullptr) return nullptr;
    return std::static_pointer_cast<T>(sharedObject(id, routine, status));
}

} // namespace kel

#endif
