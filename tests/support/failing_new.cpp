// The process's operator new and delete, able to fail on demand; see
// failing_new.h. Every form is replaced, so that allocation and release
// always meet (the sanitizers check that they do).
#include "failing_new.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// -1: allocations work. Otherwise the allocations still to go before one
// fails.
std::atomic<long> countdown{-1};
// While this is set, a countdown that has reached 0 stays there, so each later allocation is
// refused too.
std::atomic<bool> sticky{false};
std::atomic<long> refusals{0};

// Counts one allocation and tells whether to refuse it. Starting from 2, two allocations pass (2
// to 1, 1 to 0) and the third is refused; then the countdown goes back to -1, or stays at 0 when
// sticky.
bool shouldFail() {
    long left = countdown.load();
    if (left < 0) return false;
    if (left > 0) {
        countdown.store(left - 1);
        return false;
    }
    if (!sticky.load()) countdown.store(-1);
    ++refusals;
    return true;
}

void *allocate(std::size_t size, std::size_t alignment) {
    if (shouldFail()) return nullptr;
    // malloc(0) may return null, which callers would take for a failure.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at
    // alignment 64 become 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void *allocateOrThrow(std::size_t size, std::size_t alignment) {
    void *memory = allocate(size, alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

} // namespace

namespace fyrtest {

// The countdown is stored last because it is what arms the failure; by then the count and the mode
// are in place.
FailingAllocations::FailingAllocations(long nth, bool everyLater) {
    refusals.store(0);
    sticky.store(everyLater);
    countdown.store(nth);
}

// Disarming needs the countdown alone, since shouldFail() looks at sticky only when the countdown
// is not negative.
FailingAllocations::~FailingAllocations() {
    countdown.store(-1);
}

long FailingAllocations::refused() const {
    return refusals.load();
}

} // namespace fyrtest

// Alignment 0 means no special demand and leads to plain malloc.
void *operator new(std::size_t size) {
    return allocateOrThrow(size, 0);
}
void *operator new[](std::size_t size) {
    return allocateOrThrow(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
// The nothrow forms hand the null straight to the caller instead of throwing.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 0);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t &) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

// free takes memory from malloc and aligned_alloc alike, and accepts null, so each form of delete
// can ignore its size and alignment.
void operator delete(void *memory) noexcept {
    std::free(memory);
}
void operator delete[](void *memory) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
    std::free(memory);
}
