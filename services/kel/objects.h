// Internal to the Kel object library: objects, the identifiers that name
// them, and the reporting every entry point shares.
//
// An object is shared: each identifier holds one reference, and so does a
// KeyMap entry that holds it, so the object lives until the last of them
// goes. Identifiers are never reused while the counter has room (2^31 - 1
// of them), so an annulled identifier stays recognisably dead.
//
// Threads: the objects and the identifiers are shared by all threads, so an
// object may be used from any thread. The library serialises only what is
// shared:
// - The handle table is split into shards by identifier, each under a lock
//   of its own, held only to find, add or take out a handle (never while
//   an object is locked by the same step, never while memory is freed).
// - Each object has a lock of its own (recursive, so that a thread that
//   holds an object with kelLock still runs its own calls on it). A call
//   works in a frame (CallFrame): every object it finds (findObject,
//   findAs, sharedObject, sharedAs) is locked from its finding to the end
//   of the call and kept by a reference, and the frame drops those
//   references only after it has released every lock. So the last
//   reference, and the memory it frees (a table's column storage, a
//   channel's cards), goes with no lock held; calls on different objects
//   never wait for each other. A call that finds a second object while
//   another thread holds it lets go of what it holds and takes them all
//   again, one waited for and the rest tried, so two calls cannot wait for
//   each other.
// - An entry point is kel::guarded (one frame for its whole body) unless
//   it moves data in bulk: one that copies a column's data runs in steps
//   (kel::inSteps) and takes a frame (kel::underLock) only to look things
//   up and to put the result in place, doing the copy with the object
//   unlocked. It then holds a reference to the object (sharedAs), given to
//   the next step as kel::underLock(object, step) so that it is locked
//   again, and to the storage it copies from, which is never changed in
//   place once the object holds it, only replaced whole: the copy sees one
//   state of it, as if made at once. A hold (kelHoldColumns) keeps such
//   references to every column's storage for its caller, who reads them
//   with nothing locked. A put that ends after another thread's annul is
//   lost with the object, as if it had come first. Likewise new bulk data
//   (a column's storage, a batch of cards) is made and filled outside the
//   frame and moved in under it, never copied there.
// - A run of calls that must see an object whole (fyr's routines on a
//   FitsChan: a clean is many calls) holds it with kelLock and kelUnlock.
// A new entry point follows the same rule: its body runs in kel::guarded,
// finds every object through findObject, findAs, sharedObject or sharedAs
// (never keeps a raw pointer past its call), and frees nothing large
// inside the frame that another thread's call could be waiting behind:
// it returns what it replaced, to go when the frame has ended.
// Each thread has its own status (kelGetStatusPtr) and its own object
// contexts: an identifier made inside a context belongs to that thread's
// context, and only that thread's kelEnd or kelExport moves or releases
// it. The library calls the error service inside frames, and never the
// other way round.
#ifndef FYR_SERVICES_KEL_OBJECTS_H
#define FYR_SERVICES_KEL_OBJECTS_H

#include "support/boundary.h"
#include <fyrenv/kel.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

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

    // The object's own lock: taken by frames and by kelLock.
    std::recursive_mutex &lock() const { return lock_; }

  private:
    ObjectClass class_;
    mutable std::recursive_mutex lock_;
};

using ObjectRef = std::shared_ptr<Object>;

// The objects one call (or one step of one) works on, each locked from
// its finding to the frame's end; the references go after the locks. The
// frame is the calling thread's current one while it lives.
class CallFrame {
  public:
    CallFrame();
    ~CallFrame();
    CallFrame(const CallFrame &) = delete;
    CallFrame &operator=(const CallFrame &) = delete;

    // Locks `object` for the rest of the frame; once, however often asked.
    void take(ObjectRef object);

    // The calling thread's current frame; null outside any call.
    static CallFrame *current();

  private:
    void lockAll(std::size_t waitFor);

    CallFrame *outer_;
    std::vector<ObjectRef> held_;
};

// A new identifier for `object` in the current context. May throw
// std::bad_alloc, before anything has changed.
int newIdentifier(ObjectRef object);

// The object named by `id`, locked for the rest of the calling frame;
// null after a report naming `routine` when `id` is 0 or names no live
// object. The frame keeps the object alive for the rest of the call;
// sharedObject gives a reference to keep for longer.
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

// Runs `body` in a frame of its own inside the boundary of both libraries
// (boundary.h): running out of memory, or anything else unforeseen,
// becomes a report under `routine` and the result is a zero value; the
// frame ends (every lock released, then the references dropped) before
// the report is made. For the object library's own entry points only:
// other services built on the object library (vox, history) call its
// entry points inside env::atBoundary.
template <class F>
auto guarded(const char *routine, int *status, F &&body) noexcept -> decltype(body()) {
    return env::atBoundary(routine, status, [&] {
        CallFrame frame;
        return std::forward<F>(body)();
    });
}

// The boundary of guarded without a frame, for an entry point that moves
// data in bulk: its body takes a frame for each step with underLock.
template <class F>
auto inSteps(const char *routine, int *status, F &&body) noexcept -> decltype(body()) {
    return env::atBoundary(routine, status, std::forward<F>(body));
}

// One step in a frame of its own; the objects it finds are locked for it.
template <class F> auto underLock(F &&step) -> decltype(step()) {
    CallFrame frame;
    return std::forward<F>(step)();
}

// A step on an object that an earlier step found (and keeps a reference
// to): it is locked again for this step.
template <class T, class F>
auto underLock(const std::shared_ptr<T> &object, F &&step) -> decltype(step()) {
    CallFrame frame;
    frame.take(object);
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
