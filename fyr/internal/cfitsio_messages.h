// Whose are the messages on CFITSIO's stack? CFITSIO keeps one stack of
// error messages for the process, and calls on different files run at
// once, so a failed call may find there the messages of another thread's
// call. A routine's report carries those messages only when they can be
// known to be its own: no other routine was inside CFITSIO while it ran.
//
// Every routine that calls CFITSIO holds a CfitsioCall for its whole run
// (one line at its entry point, before env::atBoundary); the first one a
// thread takes counts, routines that it calls in turn add nothing.
#ifndef FYR_CFITSIO_MESSAGES_H
#define FYR_CFITSIO_MESSAGES_H

namespace fyr {

class CfitsioCall {
  public:
    CfitsioCall();
    ~CfitsioCall();
    CfitsioCall(const CfitsioCall &) = delete;
    CfitsioCall &operator=(const CfitsioCall &) = delete;
};

// True when the messages now on CFITSIO's stack can only be the calling
// thread's: inside a routine, no other routine was inside CFITSIO at any
// moment since it began; outside any routine (fyr_fioer called by the
// application after its own CFITSIO call), no routine is inside now.
bool cfitsioMessagesAreOwn();

} // namespace fyr

#endif
