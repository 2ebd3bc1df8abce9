// Memory blocks and file removal; see memory_service.h.
#include "support/boundary.h"
#include <fyrenv/errors.h>
#include <fyrenv/memory_service.h>
#include <fyrenv/string_helpers.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Hands out heap blocks through a handle that pairs the usable size with the address. Both
// allocation calls go through one helper, which creates handle and storage together, and
// freeMemory releases both. An atomic counter rises with each completed allocation and falls with
// each real free. File removal is separate, sharing only the rule that an incoming non-zero status
// means nothing is done.
struct MemoryBlock {
    std::size_t size;
    void *address;
};

namespace {

std::atomic<long> liveBlocks{0};

// The caller's pointer is nulled before the status test, so it is null after a skipped or failed
// call as well.
void allocateBlock(long size, bool zeroed, MemoryBlock **block, int *status) {
    *block = nullptr;
    if (*status != 0) return;
    if (size < 0) {
        *status = ERR__GENERAL;
        setToken("SIZE", std::to_string(size).c_str());
        reportError(" ", "Cannot allocate a memory block of ^SIZE bytes.", status);
        return;
    }
    // malloc(0) may return null; one byte keeps every block addressable.
    std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
    void *address = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    // The nothrow form makes a failed handle allocation a null, so the storage already obtained
    // can still be released below.
    auto *handle = address != nullptr ? new (std::nothrow) MemoryBlock{bytes, address} : nullptr;
    if (handle == nullptr) {
        // Reached when either allocation failed; free accepts the null left by the first case.
        std::free(address);
        *status = ERR__GENERAL;
        setToken("SIZE", std::to_string(size).c_str());
        reportError(" ", "Failed to allocate a memory block of ^SIZE bytes.", status);
        return;
    }
    ++liveBlocks;
    *block = handle;
}

} // namespace

extern "C" {

void allocateMemory(long size, MemoryBlock **block, int *status) {
    env::atBoundary("allocateMemory", status, [&] { allocateBlock(size, false, block, status); });
}

void allocateIntegers(long count, MemoryBlock **block, int *status) {
    // A negative count becomes -1 so that allocateBlock rejects it. With a 4-byte int, a count of
    // 3 asks for 12 bytes.
    long size = count < 0 ? -1 : count * static_cast<long>(sizeof(int));
    env::atBoundary("allocateIntegers", status, [&] { allocateBlock(size, true, block, status); });
}

// The status is ignored, so cleanup still happens after an earlier error. Nulling the caller's
// pointer makes a second call through it do nothing.
void freeMemory(MemoryBlock **block, int * /*status*/) {
    if (*block == nullptr) return;
    std::free((*block)->address);
    delete *block;
    *block = nullptr;
    --liveBlocks;
}

void *blockAddress(const MemoryBlock *block) {
    return block != nullptr ? block->address : nullptr;
}

long blocksInUse(void) {
    return liveBlocks;
}

void removeFile(const char *name, int length, int *status) {
    if (*status != 0) return;
    env::atBoundary("removeFile", status, [&] {
        std::string path(name, usedLength(name, length));
        // On failure errno is copied first, because the calls that build the report may change it.
        if (std::remove(path.c_str()) != 0) {
            int reason = errno;
            *status = ERR__GENERAL;
            setToken("FILE", path.c_str());
            setToken("REASON", std::strerror(reason));
            reportError(" ", "Cannot remove the file ^FILE: ^REASON.", status);
        }
    });
}

} // extern "C"
