// Large blocks kept for reuse, one cache per thread; see block_cache.h.
#include "block_cache.h"

#include <malloc.h>

#include <array>
#include <cstdlib>

namespace kel {

namespace {

struct CachedBlock {
    unsigned char *memory;
    std::size_t bytes; // as malloc_usable_size gives them
};

// The blocks one thread keeps, oldest first. A fixed array: keeping and
// taking never allocate.
class BlockCache {
  public:
    BlockCache() = default;
    BlockCache(const BlockCache &) = delete;
    BlockCache &operator=(const BlockCache &) = delete;
    ~BlockCache();

    unsigned char *take(std::size_t size);
    void keep(unsigned char *memory, std::size_t bytes);

  private:
    void dropOldest();

    static constexpr std::size_t MOST_BLOCKS = 32;
    std::array<CachedBlock, MOST_BLOCKS> blocks_{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// Whether this thread's cache has been destroyed (the thread is ending):
// a block freed after that goes straight to free. Trivial, so it is never
// destroyed itself.
thread_local bool cacheGone = false;

struct ThreadCache {
    BlockCache cache;
    ~ThreadCache() { cacheGone = true; }
};

BlockCache *threadCache() {
    if (cacheGone) return nullptr;
    thread_local ThreadCache own;
    return &own.cache;
}

BlockCache::~BlockCache() {
    while (count_ != 0)
        dropOldest();
}

unsigned char *BlockCache::take(std::size_t size) {
    std::size_t best = count_;
    for (std::size_t i = 0; i < count_; ++i) {
        std::size_t bytes = blocks_[i].bytes;
        if (bytes >= size && bytes / 2 <= size && (best == count_ || bytes < blocks_[best].bytes))
            best = i;
    }
    if (best == count_) return nullptr;
    unsigned char *memory = blocks_[best].memory;
    bytes_ -= blocks_[best].bytes;
    for (std::size_t i = best + 1; i < count_; ++i)
        blocks_[i - 1] = blocks_[i];
    --count_;
    return memory;
}

void BlockCache::keep(unsigned char *memory, std::size_t bytes) {
    while (count_ != 0 && (count_ == MOST_BLOCKS || bytes_ + bytes > BLOCK_CACHE_BYTES))
        dropOldest();
    blocks_[count_++] = {memory, bytes};
    bytes_ += bytes;
}

void BlockCache::dropOldest() {
    std::free(blocks_[0].memory);
    bytes_ -= blocks_[0].bytes;
    for (std::size_t i = 1; i < count_; ++i)
        blocks_[i - 1] = blocks_[i];
    --count_;
}

} // namespace

unsigned char *cachedBlock(std::size_t size) noexcept {
    if (size < SMALLEST_CACHED_BLOCK) return nullptr;
    BlockCache *cache = threadCache();
    return cache != nullptr ? cache->take(size) : nullptr;
}

void releaseBlock(unsigned char *block) noexcept {
    if (block == nullptr) return;
    std::size_t bytes = malloc_usable_size(block);
    BlockCache *cache =
        bytes >= SMALLEST_CACHED_BLOCK && bytes <= BLOCK_CACHE_BYTES ? threadCache() : nullptr;
    if (cache == nullptr) {
        std::free(block);
        return;
    }
    cache->keep(block, bytes);
}

} // namespace kel
