// Objects, identifiers and object contexts of the Kel object library.
//
// Given and returned as kel.h states. Notes:
// 1. Each identifier records the context level it belongs to (0: outside
//    any context, released only by kelAnnul). kelEnd releases the
//    identifiers still at its level; kelExport moves an identifier of the
//    current level to the enclosing one at once, which is what kelEnd would
//    otherwise have to remember.
// 2. kelAnnul, kelExport and kelEnd run whatever the status, but report a
//    bad identifier (or a kelEnd without kelBegin) only while the status is
//    0: a clean-up path after an error adds no reports of its own.
//    kelAnnul(0) does nothing, so clean-up may annul what it never made.
// 3. The pointers of the C binding encode the identifier itself; kelP2I
//    checks that the identifier is live.
// 4. Contexts and the status are the calling thread's (objects.h). A
//    handle records the thread whose context holds it; level 0 is no
//    thread's, so an object made outside any context, or exported out of
//    the outermost one, is the process's until annulled. A thread that ends
//    without ending its contexts leaves their objects alive.
#include "objects.h"
#include "support/thread_state.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Handle {
    kel::ObjectRef object;
    int level;
    // The thread whose context `level` is; unused at level 0.
    unsigned long thread;
};

// The identifiers made at one context level, some since annulled or
// exported. The list is pruned when it has doubled since the last pruning,
// so a long loop of make-and-annul inside one context stays small.
struct Context {
    std::vector<int> ids;
    std::size_t pruneAt = 1024;
};

// The handle table, in shards by identifier: threads that work on
// different objects find them under different locks. A shard's lock is
// held only to find, add or take out a handle; a handle taken out gives
// its reference to the caller, which drops it after the lock.
struct Shard {
    std::mutex lock;
    std::unordered_map<int, Handle> handles;
};
constexpr std::size_t SHARDS = 64;
Shard shards[SHARDS];

Shard &shardOf(int id) {
    return shards[static_cast<unsigned>(id) % SHARDS];
}

std::atomic<int> lastIdentifier{0};

// The calling thread's own.
std::vector<Context> &contexts() {
    return env::ThreadState<std::vector<Context>>::get();
}
thread_local int objectLibraryStatus = 0;
thread_local kel::CallFrame *currentFrame = nullptr;

// The objects the calling thread holds with kelLock, with the identifier
// each was held under, in the order held.
std::vector<std::pair<int, kel::ObjectRef>> &holds() {
    return env::ThreadState<std::vector<std::pair<int, kel::ObjectRef>>>::get();
}

std::atomic<unsigned long> threadsSeen{0};

// A number for the calling thread, never given to another.
unsigned long thisThread() {
    thread_local const unsigned long number = ++threadsSeen;
    return number;
}

int currentLevel() {
    return static_cast<int>(contexts().size());
}

// The identifier after `id`, wrapping to 1 past INT_MAX.
int following(int id) {
    return id == INT_MAX ? 1 : id + 1;
}

// Whether `id` is held by the calling thread's context `level`.
bool belongsTo(const Handle &handle, int level) {
    return handle.level == level && (level == 0 || handle.thread == thisThread());
}

bool belongsTo(int id, int level) {
    Shard &shard = shardOf(id);
    std::lock_guard<std::mutex> held(shard.lock);
    auto found = shard.handles.find(id);
    return found != shard.handles.end() && belongsTo(found->second, level);
}

void enrol(int id, int level) {
    if (level == 0) return;
    Context &context = contexts()[level - 1];
    if (context.ids.size() >= context.pruneAt) {
        std::erase_if(context.ids, [level](int old) { return !belongsTo(old, level); });
        context.pruneAt = std::max<std::size_t>(1024, 2 * context.ids.size());
    }
    context.ids.push_back(id);
}

// Takes the handle of `id` out of the table (when `keep` allows); its
// reference, for the caller to drop after the lock, or null.
template <class Keep> kel::ObjectRef takeHandle(int id, Keep keep) {
    Shard &shard = shardOf(id);
    std::lock_guard<std::mutex> held(shard.lock);
    auto found = shard.handles.find(id);
    if (found == shard.handles.end() || !keep(found->second)) return nullptr;
    kel::ObjectRef object = std::move(found->second.object);
    shard.handles.erase(found);
    return object;
}

kel::ObjectRef takeHandle(int id) {
    return takeHandle(id, [](const Handle &) { return true; });
}

// The object of `id`, or null.
kel::ObjectRef lookUp(int id) {
    Shard &shard = shardOf(id);
    std::lock_guard<std::mutex> held(shard.lock);
    auto found = shard.handles.find(id);
    return found != shard.handles.end() ? found->second.object : nullptr;
}

bool isLive(int id) {
    Shard &shard = shardOf(id);
    std::lock_guard<std::mutex> held(shard.lock);
    return shard.handles.count(id) != 0;
}

void reportNoObject(int id, const char *routine, int *status) {
    if (*status != 0) return;
    setToken("ROUTINE", routine);
    if (id == 0) {
        kel::report("^ROUTINE: no object was given (the identifier is 0).", status);
    } else {
        setTokenInt("ID", id);
        kel::report("^ROUTINE: the identifier ^ID names no object (never made, or "
                    "already annulled).",
                    status);
    }
}

// The object of `id`, locked in the calling frame; null after a report
// (only while the status is 0).
kel::ObjectRef liveObject(int id, const char *routine, int *status) {
    kel::ObjectRef object = id != 0 ? lookUp(id) : nullptr;
    if (object == nullptr) {
        reportNoObject(id, routine, status);
        return nullptr;
    }
    if (kel::CallFrame *frame = kel::CallFrame::current()) frame->take(object);
    return object;
}

} // namespace

namespace kel {

const char *className(ObjectClass objectClass) {
    switch (objectClass) {
    case ObjectClass::FitsChan:
        return "FitsChan";
    case ObjectClass::KeyMap:
        return "KeyMap";
    case ObjectClass::Wcs:
        return "Wcs";
    case ObjectClass::FitsTable:
        return "FitsTable";
    }
    return "Object";
}

CallFrame::CallFrame() : outer_(currentFrame) {
    currentFrame = this;
}

CallFrame::~CallFrame() {
    for (auto object = held_.rbegin(); object != held_.rend(); ++object)
        (*object)->lock().unlock();
    currentFrame = outer_;
    // held_ goes now, with every lock released: a last reference frees
    // its object here.
}

CallFrame *CallFrame::current() {
    return currentFrame;
}

void CallFrame::take(ObjectRef object) {
    for (const ObjectRef &held : held_)
        if (held == object) return;
    held_.reserve(held_.size() + 1);
    if (object->lock().try_lock()) {
        held_.push_back(std::move(object));
        return;
    }
    if (held_.empty()) {
        object->lock().lock();
        held_.push_back(std::move(object));
        return;
    }
    // Another thread holds it while this frame holds others: waiting here
    // could wait for a thread that waits for this one. Let go of all and
    // take them again.
    for (auto held = held_.rbegin(); held != held_.rend(); ++held)
        (*held)->lock().unlock();
    held_.push_back(std::move(object));
    lockAll(held_.size() - 1);
}

// Locks every object of held_, none of them locked on entry: waits for
// the one at `waitFor` and tries the rest; when one is taken meanwhile,
// lets go of all and waits for that one instead.
void CallFrame::lockAll(std::size_t waitFor) {
    for (;;) {
        held_[waitFor]->lock().lock();
        std::size_t busy = held_.size();
        for (std::size_t i = 0; i < held_.size() && busy == held_.size(); ++i) {
            if (i == waitFor) continue;
            if (!held_[i]->lock().try_lock()) {
                busy = i;
                for (std::size_t j = 0; j < i; ++j)
                    if (j != waitFor) held_[j]->lock().unlock();
                held_[waitFor]->lock().unlock();
            }
        }
        if (busy == held_.size()) return;
        waitFor = busy;
    }
}

int newIdentifier(ObjectRef object) {
    int level = currentLevel();
    int id = 0;
    for (bool added = false; !added;) {
        int last = lastIdentifier.load();
        while (!lastIdentifier.compare_exchange_weak(last, following(last))) {
        }
        id = following(last);
        Shard &shard = shardOf(id);
        std::lock_guard<std::mutex> held(shard.lock);
        // Past INT_MAX an identifier still live is passed over.
        added = shard.handles.try_emplace(id, Handle{object, level, thisThread()}).second;
    }
    try {
        enrol(id, level);
    } catch (...) {
        takeHandle(id);
        throw;
    }
    return id;
}

Object *findObject(int id, const char *routine, int *status) {
    return liveObject(id, routine, status).get();
}

ObjectRef sharedObject(int id, const char *routine, int *status) {
    return liveObject(id, routine, status);
}

void report(const char *text, int *status) {
    *status = KEL__ERROR;
    reportError(" ", text, status);
}

void reportWrongClass(int id, const Object &object, ObjectClass wanted, const char *routine,
                      int *status) {
    setToken("ROUTINE", routine);
    setTokenInt("ID", id);
    setToken("CLASS", className(object.objectClass()));
    setToken("WANTED", className(wanted));
    report("^ROUTINE: the identifier ^ID names a ^CLASS, not a ^WANTED.", status);
}

} // namespace kel

extern "C" {

void kelBegin(int *status) {
    if (*status != 0) return;
    kel::guarded("kelBegin", status, [] { contexts().emplace_back(); });
}

void kelEnd(int *status) {
    kel::guarded("kelEnd", status, [&] {
        if (contexts().empty()) {
            if (*status == 0) kel::report("kelEnd: no object context has begun.", status);
            return;
        }
        int level = currentLevel();
        Context ending = std::move(contexts().back());
        contexts().pop_back();
        std::vector<kel::ObjectRef> released;
        for (int id : ending.ids) {
            kel::ObjectRef object =
                takeHandle(id, [level](const Handle &handle) { return belongsTo(handle, level); });
            if (object != nullptr) released.push_back(std::move(object));
        }
    });
}

void kelExport(int object, int *status) {
    kel::guarded("kelExport", status, [&] {
        int level = currentLevel();
        bool moved = false;
        bool live = false;
        {
            Shard &shard = shardOf(object);
            std::lock_guard<std::mutex> held(shard.lock);
            auto found = shard.handles.find(object);
            live = found != shard.handles.end();
            if (live && level != 0 && belongsTo(found->second, level)) {
                found->second.level = level - 1;
                moved = true;
            }
        }
        if (!live) reportNoObject(object, "kelExport", status);
        if (moved) enrol(object, level - 1);
    });
}

void kelAnnul(int object, int *status) {
    if (object == 0) return;
    kel::guarded("kelAnnul", status, [&] {
        // Dropped at the end of the body, after the table's lock.
        kel::ObjectRef annulled = takeHandle(object);
        if (annulled == nullptr) reportNoObject(object, "kelAnnul", status);
    });
}

int kelIsValid(int object, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelIsValid", status, [&] { return isLive(object) ? 1 : 0; });
}

int kelObjectCount(void) {
    std::size_t count = 0;
    for (Shard &shard : shards) {
        std::lock_guard<std::mutex> held(shard.lock);
        count += shard.handles.size();
    }
    return static_cast<int>(count);
}

void kelClassName(int object, char *name, int length, int *status) {
    if (*status != 0) return;
    kel::guarded("kelClassName", status, [&] {
        const kel::Object *found = kel::findObject(object, "kelClassName", status);
        if (found != nullptr) kel::putText(kel::className(found->objectClass()), name, length);
    });
}

void kelLock(int object, int *status) {
    if (*status != 0) return;
    kel::guarded("kelLock", status, [&] {
        kel::ObjectRef found = object != 0 ? lookUp(object) : nullptr;
        if (found == nullptr) {
            reportNoObject(object, "kelLock", status);
            return;
        }
        holds().reserve(holds().size() + 1);
        found->lock().lock();
        holds().emplace_back(object, std::move(found));
    });
}

void kelUnlock(int object, int *status) {
    kel::guarded("kelUnlock", status, [&] {
        std::vector<std::pair<int, kel::ObjectRef>> &held = holds();
        auto last = std::find_if(held.rbegin(), held.rend(),
                                 [object](const auto &hold) { return hold.first == object; });
        if (last == held.rend()) {
            if (*status == 0) {
                setTokenInt("ID", object);
                kel::report("kelUnlock: the object ^ID is not held by this thread.", status);
            }
            return;
        }
        kel::ObjectRef ended = std::move(last->second);
        held.erase(std::next(last).base());
        ended->lock().unlock();
    });
}

int *kelGetStatusPtr(void) {
    return &objectLibraryStatus;
}

int kelP2I(const void *pointer, int *status) {
    if (*status != 0 || pointer == nullptr) return 0;
    return kel::guarded("kelP2I", status, [&] {
        auto value = reinterpret_cast<std::uintptr_t>(pointer);
        if (value <= static_cast<std::uintptr_t>(INT_MAX) && isLive(static_cast<int>(value)))
            return static_cast<int>(value);
        kel::report("kelP2I: the pointer names no live object.", status);
        return 0;
    });
}

void *kelI2P(int object, int *status) {
    if (*status != 0 || object == 0) return nullptr;
    return kel::guarded("kelI2P", status, [&]() -> void * {
        if (!isLive(object)) {
            reportNoObject(object, "kelI2P", status);
            return nullptr;
        }
        return reinterpret_cast<void *>(static_cast<std::uintptr_t>(object));
    });
}

} // extern "C"
