// The memory service: blocks and their addresses, zeroed integer blocks,
// empty blocks, and the removal of files.
#include <fyrenv/memory_service.h>

#include "support.h"
#include <fyrenv/errors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Pending error reports outlive a single call, and the tests below count them or compare their
// texts. They are discarded on both sides of each test, so a report left over from elsewhere can't
// upset a count and a failing test can't pass its own reports on.
class MemoryService : public ::testing::Test {
  protected:
    void SetUp() override { fyrtest::discardReports(); }
    void TearDown() override { fyrtest::discardReports(); }
};

// Takes the address as an integer and checks that the strictest scalar alignment divides it. A
// null address passes too, because 0 leaves no remainder, so null has to be checked separately.
bool alignedForAnyType(const void *address) {
    return reinterpret_cast<std::uintptr_t>(address) % alignof(std::max_align_t) == 0;
}

TEST_F(MemoryService, BlocksHoldTheirSizeAndAreAlignedAndCounted) {
    // Counts are compared with the value at the start, so blocks that other code still holds don't
    // matter.
    long before = blocksInUse();
    int status = 0;
    MemoryBlock *bytes = nullptr;
    MemoryBlock *more = nullptr;
    // 1001 is odd on purpose: a second block laid directly behind the first would start
    // misaligned, so rounding has to be right for the check on the second block to pass.
    allocateMemory(1001, &bytes, &status);
    allocateMemory(24, &more, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(blocksInUse(), before + 2);

    auto *data = static_cast<unsigned char *>(blockAddress(bytes));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(alignedForAnyType(data));
    EXPECT_TRUE(alignedForAnyType(blockAddress(more)));
    EXPECT_NE(blockAddress(more), data);
    // Every byte is ours: the sanitizer build would catch a short block.
    std::memset(data, 0xA5, 1001);
    EXPECT_EQ(data[1000], 0xA5);

    // freeMemory takes the address of the pointer because it also clears the caller's copy, which
    // can then no longer be used by mistake.
    freeMemory(&bytes, &status);
    EXPECT_EQ(bytes, nullptr);
    freeMemory(&more, &status);
    EXPECT_EQ(blocksInUse(), before);
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(MemoryService, IntegerBlocksStartAtZero) {
    int status = 0;
    // Dirty the heap first so that zeros are not luck.
    for (int i = 0; i < 4; ++i) {
        // With four-byte integers, 4000 bytes is exactly the size of the 1000 integers requested
        // below, so the heap is likely to hand one of these 0xFF-filled blocks back.
        MemoryBlock *dirty = nullptr;
        allocateMemory(4000, &dirty, &status);
        std::memset(blockAddress(dirty), 0xFF, 4000);
        freeMemory(&dirty, &status);
    }
    MemoryBlock *block = nullptr;
    allocateIntegers(1000, &block, &status);
    // This has to stop the test, because the loop below reads through the block.
    ASSERT_EQ(status, 0);
    const int *values = static_cast<const int *>(blockAddress(block));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(values[i], 0) << "element " << i;
    freeMemory(&block, &status);
}

TEST_F(MemoryService, EmptyBlocksAreValidAndHaveAnAddress) {
    long before = blocksInUse();
    int status = 0;
    MemoryBlock *empty = nullptr;
    MemoryBlock *noIntegers = nullptr;
    allocateMemory(0, &empty, &status);
    allocateIntegers(0, &noIntegers, &status);
    ASSERT_EQ(status, 0);
    // A size of zero still gives a real block: it has an address, it counts as in use, and it must
    // be freed like the others.
    EXPECT_NE(blockAddress(empty), nullptr);
    EXPECT_NE(blockAddress(noIntegers), nullptr);
    EXPECT_EQ(blocksInUse(), before + 2);
    freeMemory(&empty, &status);
    freeMemory(&noIntegers, &status);
    EXPECT_EQ(blocksInUse(), before);
}

TEST_F(MemoryService, NegativeSizesAreReported) {
    long before = blocksInUse();
    int status = 0;
    // A made-up, non-null pointer that is never followed. It shows that a refused request sets the
    // pointer to null instead of leaving the old value.
    MemoryBlock *block = reinterpret_cast<MemoryBlock *>(8);
    allocateMemory(-5, &block, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(fyrtest::pendingTexts(), (Texts{"Cannot allocate a memory block of -5 bytes."}));

    // Both resets are needed. With the status still set the next allocation would do nothing, and
    // the first report would make the count below 2 instead of 1.
    fyrtest::discardReports();
    status = 0;
    allocateIntegers(-3, &block, &status);
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(pendingErrorCount(), 1);
    EXPECT_EQ(blocksInUse(), before);
}

TEST_F(MemoryService, AllocationDoesNothingWhileStatusIsSet) {
    long before = blocksInUse();
    int status = 146703171;
    MemoryBlock *block = reinterpret_cast<MemoryBlock *>(8);
    allocateMemory(10, &block, &status);
    EXPECT_EQ(block, nullptr);
    allocateIntegers(10, &block, &status);
    EXPECT_EQ(block, nullptr);
    // The caller's number must come back unchanged, so that the first failure is the one that gets
    // reported.
    EXPECT_EQ(status, 146703171);
    EXPECT_EQ(blocksInUse(), before);
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(MemoryService, FreeAcceptsNullAndIgnoresTheStatus) {
    int status = ERR__GENERAL;
    MemoryBlock *none = nullptr;
    freeMemory(&none, &status);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(blockAddress(nullptr), nullptr);

    // The allocation needs a status of its own that is zero, since it does nothing while one is
    // set. The free below then gets the failed one, as cleanup after an error would.
    int ok = 0;
    long before = blocksInUse();
    MemoryBlock *block = nullptr;
    allocateMemory(8, &block, &ok);
    freeMemory(&block, &status);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(blocksInUse(), before) << "a set status must not keep the block";
    EXPECT_EQ(status, ERR__GENERAL);
}

// removeFile takes a blank-padded buffer, as callers pass their whole
// 255-character path buffers.
std::string pathBuffer(const std::string &name) {
    // The name overwrites the first blanks and the length stays 255: "old.fit" is followed by 248
    // blanks.
    std::string buffer(255, ' ');
    buffer.replace(0, name.size(), name);
    return buffer;
}

TEST_F(MemoryService, RemoveFileRemovesTheNamedFile) {
    fyrtest::TempDir dir;
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before removeFile runs.
    std::ofstream("old.fit") << "x";
    std::string buffer = pathBuffer("old.fit");
    int status = 0;
    removeFile(buffer.data(), static_cast<int>(buffer.size()), &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists("old.fit"));
    EXPECT_EQ(pendingErrorCount(), 0);
}

TEST_F(MemoryService, RemoveFileReportsAFailureWithTheReason) {
    fyrtest::TempDir dir;
    std::string buffer = pathBuffer("missing.fit");
    int status = 0;
    removeFile(buffer.data(), static_cast<int>(buffer.size()), &status);
    // The text expected below holds the name without its padding, followed by the system's own
    // reason for the failure.
    EXPECT_EQ(status, ERR__GENERAL);
    EXPECT_EQ(fyrtest::pendingTexts(),
              (Texts{"Cannot remove the file missing.fit: No such file or directory."}));
}

TEST_F(MemoryService, RemoveFileDoesNothingWhileStatusIsSet) {
    fyrtest::TempDir dir;
    std::ofstream("kept.fit") << "x";
    std::string buffer = pathBuffer("kept.fit");
    int status = 146703163;
    removeFile(buffer.data(), static_cast<int>(buffer.size()), &status);
    EXPECT_EQ(status, 146703163);
    EXPECT_TRUE(std::filesystem::exists("kept.fit"));
    EXPECT_EQ(pendingErrorCount(), 0);
}

} // namespace
