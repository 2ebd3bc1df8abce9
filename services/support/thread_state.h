// Per-thread state of a service that stays usable to the very end.
//
// A thread's thread_local objects are destroyed when it ends; for the main
// thread that happens before the atexit handlers and the destructors of
// static objects run. An application that closes its files or shows its
// reports from there must still find the services working, not freed
// memory: calls made after the calling thread's own state has gone get one
// state kept for the rest of the process (never destroyed, reachable to
// the end, so no leak checker counts it).
#ifndef FYR_SERVICES_SUPPORT_THREAD_STATE_H
#define FYR_SERVICES_SUPPORT_THREAD_STATE_H

namespace env {

template <class T> class ThreadState {
  public:
    // The calling thread's T, made on its first use.
    static T &get() {
        thread_local Holder holder;
        if (ended()) {
            static T *const afterThreadEnd = new T();
            return *afterThreadEnd;
        }
        return holder.value;
    }

  private:
    struct Holder {
        T value;
        ~Holder() { ended() = true; }
    };
    // Trivially destructible, so it can still be read after Holder's end.
    static bool &ended() {
        thread_local bool flag = false;
        return flag;
    }
};

} // namespace env

#endif
