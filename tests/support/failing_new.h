// Allocation failure on demand, for a test program that is linked with
// failing_new.cpp: that file replaces the global operator new and delete
// of the whole process, the libraries' allocations included. Outside a
// FailingAllocations scope every allocation works as usual.
#ifndef FYR_TESTS_FAILING_NEW_H
#define FYR_TESTS_FAILING_NEW_H

namespace fyrtest {

// For its scope, the `nth` allocation (0: the next one) throws
// std::bad_alloc, and with `everyLater` each one after it too. Tests make
// no GoogleTest assertion inside the scope: those allocate as well.
class FailingAllocations {
  public:
    FailingAllocations(long nth, bool everyLater);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // Allocations refused since the scope began.
    long refused() const;
};

} // namespace fyrtest

#endif
