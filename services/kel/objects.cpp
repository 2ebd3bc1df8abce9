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

// Shared by all threads, under kel::libraryLock.
std::unordered_map<int, Handle> handles;
// The handle found last: a run of calls on one object (a header read card by
// card) looks it up once. Elements of an unordered_map keep their address
// until erased, so only eraseHandle has to forget it.
int cachedId = 0;
Handle *cachedHandle = nullptr;
int lastIdentifier = 0;

// The calling thread's own.
std::vector<Context> &contexts() {
    return env::ThreadState<std::vector<Context>>::get();
}
thread_local int objectLibraryStatus = 0;

std::atomic<unsigned long> threadsSeen{0};

// A number for the calling thread, never given to another.
unsigned long thisThread() {
    thread_local const unsigned long number = ++threadsSeen;
    return number;
}

int currentLevel() {
    return static_cast<int>(contexts().size());
}

int nextIdentifier() {
    do {
        lastIdentifier = lastIdentifier == INT_MAX ? 1 : lastIdentifier + 1;
    } while (handles.count(lastIdentifier) != 0);
    return lastIdentifier;
}

// Whether `id` is held by the calling thread's context `level`.
bool belongsTo(const Handle &handle, int level) {
    return handle.level == level && (level == 0 || handle.thread == thisThread());
}

bool belongsTo(int id, int level) {
    auto found = handles.find(id);
    return found != handles.end() && belongsTo(found->second, level);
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

void eraseHandle(int id) {
    if (id == cachedId) cachedId = 0;
    handles.erase(id);
}

// The handle of `id`, or null. Reports only while the status is 0.
Handle *liveHandle(int id, const char *routine, int *status) {
    if (id == cachedId && id != 0) return cachedHandle;
    auto found = handles.find(id);
    if (found != handles.end()) {
        cachedId = id;
        cachedHandle = &found->second;
        return cachedHandle;
    }
    if (*status == 0) {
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
    return nullptr;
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

int newIdentifier(ObjectRef object) {
    int level = currentLevel();
    int id = nextIdentifier();
    handles.emplace(id, Handle{std::move(object), level, thisThread()});
    try {
        enrol(id, level);
    } catch (...) {
        eraseHandle(id);
        throw;
    }
    return id;
}

Object *findObject(int id, const char *routine, int *status) {
    Handle *handle = liveHandle(id, routine, status);
    return handle != nullptr ? handle->object.get() : nullptr;
}

ObjectRef sharedObject(int id, const char *routine, int *status) {
    Handle *handle = liveHandle(id, routine, status);
    return handle != nullptr ? handle->object : nullptr;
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

std::mutex libraryLock;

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
        for (int id : ending.ids)
            if (belongsTo(id, level)) eraseHandle(id);
    });
}

void kelExport(int object, int *status) {
    kel::guarded("kelExport", status, [&] {
        Handle *handle = liveHandle(object, "kelExport", status);
        int level = currentLevel();
        if (handle == nullptr || level == 0 || !belongsTo(*handle, level)) return;
        handle->level = level - 1;
        enrol(object, level - 1);
    });
}

void kelAnnul(int object, int *status) {
    if (object == 0) return;
    kel::guarded("kelAnnul", status, [&] {
        if (liveHandle(object, "kelAnnul", status) != nullptr) eraseHandle(object);
    });
}

int kelIsValid(int object, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelIsValid", status, [&] { return handles.count(object) != 0 ? 1 : 0; });
}

int kelObjectCount(void) {
    std::lock_guard<std::mutex> hold(kel::libraryLock);
    return static_cast<int>(handles.size());
}

void kelClassName(int object, char *name, int length, int *status) {
    if (*status != 0) return;
    kel::guarded("kelClassName", status, [&] {
        const kel::Object *found = kel::findObject(object, "kelClassName", status);
        if (found != nullptr) kel::putText(kel::className(found->objectClass()), name, length);
    });
}

int *kelGetStatusPtr(void) {
    return &objectLibraryStatus;
}

int kelP2I(const void *pointer, int *status) {
    if (*status != 0 || pointer == nullptr) return 0;
    return kel::guarded("kelP2I", status, [&] {
        auto value = reinterpret_cast<std::uintptr_t>(pointer);
        if (value <= static_cast<std::uintptr_t>(INT_MAX) &&
            handles.count(static_cast<int>(value)) != 0)
            return static_cast<int>(value);
        kel::report("kelP2I: the pointer names no live object.", status);
        return 0;
    });
}

void *kelI2P(int object, int *status) {
    if (*status != 0 || object == 0) return nullptr;
    return kel::guarded("kelI2P", status, [&]() -> void * {
        if (kel::findObject(object, "kelI2P", status) == nullptr) return nullptr;
        return reinterpret_cast<void *>(static_cast<std::uintptr_t>(object));
    });
}

} // extern "C"
