// The language bridge: C strings as character arguments, and the global
// lock of the C binding.
#include <fyrenv/bridge.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Null and empty strings both become one blank, so an argument has at least one character, while
// blanks given by the caller count towards its length: "READ  " stays six long.
TEST(CharArgument, FollowsTheConversionRules) {
    struct Case {
        const char *label;
        const char *cstring;
        std::string expected;
    };
    // The table keeps only the pointer from c_str(), so this string must stay alive and unchanged
    // while the cases run.
    const std::string longText(1000, 'x');
    const std::vector<Case> cases = {
        {"null", nullptr, " "},
        {"empty", "", " "},
        {"oneBlank", " ", " "},
        {"plain", "m31", "m31"},
        {"trailingBlanksKept", "READ  ", "READ  "},
        {"leadingBlanksKept", "  m31", "  m31"},
        {"long", longText.c_str(), longText},
    };
    for (const Case &c : cases) {
        // No length can be -1, so a call that leaves it unset fails the check below.
        int length = -1;
        char *argument = bridgeCharArgument(c.cstring, &length);
        ASSERT_NE(argument, nullptr) << c.label;
        // Checked before the text is built, because the next step reads exactly this many
        // characters and relies on no closing NUL.
        ASSERT_EQ(length, static_cast<int>(c.expected.size())) << c.label;
        EXPECT_EQ(std::string(argument, length), c.expected) << c.label;
        bridgeFreeCharArgument(argument);
    }
}

TEST(CharArgument, IsACopyOfTheString) {
    char source[] = "m31.fit";
    int length = 0;
    char *argument = bridgeCharArgument(source, &length);
    ASSERT_NE(argument, source);
    source[0] = 'X';
    EXPECT_EQ(std::string(argument, length), "m31.fit");
    bridgeFreeCharArgument(argument);
}

TEST(GlobalLock, KeepsOtherThreadsOutUntilUnlocked) {
    std::atomic<bool> entered{false};
    bridgeLock();
    std::thread other([&] {
        bridgeLock();
        entered = true;
        bridgeUnlock();
    });
    // Gives the other thread time to reach the lock. If it starts late, the flag is still false,
    // so a slow machine cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "another thread took the lock while it was held";
    bridgeUnlock();
    other.join();
    EXPECT_TRUE(entered);
}

// A thread that holds the lock takes it again (a routine's short step inside
// a call that holds it whole); others wait until it is released as often.
TEST(GlobalLock, IsTakenAgainByTheThreadThatHoldsIt) {
    std::atomic<bool> entered{false};
    bridgeLock();
    bridgeLock();
    std::thread other([&] {
        bridgeLock();
        entered = true;
        bridgeUnlock();
    });
    // One of two holds is given back, so the other thread must still wait; the second unlock below
    // lets it in.
    bridgeUnlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "another thread took the lock while it was still held once";
    bridgeUnlock();
    other.join();
    EXPECT_TRUE(entered);
}

// The counter is a plain long, so the lock alone keeps the threads' updates apart.
TEST(GlobalLock, SerialisesReadModifyWrite) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                bridgeLock();
                long seen = counter;
                // Giving way between the read and the write invites another thread in; without the
                // lock it would read the same value and one increment would be lost.
                if (i % 64 == 0) std::this_thread::yield();
                counter = seen + 1;
                bridgeUnlock();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // With no update lost, 4 threads of 20000 rounds give 80000.
    EXPECT_EQ(counter, static_cast<long>(THREADS) * ROUNDS);
}

} // namespace
