// Objects and identifiers: contexts with export and annul, bad identifiers,
// the C binding's pointer conversions and the inherited status.
#include "kel_test.h"

#include <atomic>
#include <cstdint>
#include <thread>

using keltest::takeReports;
using Texts = std::vector<std::string>;

namespace {

// These tests make and end contexts themselves, so they start outside any.
class KelContextTest : public ::testing::Test {
  protected:
    void SetUp() override { fyrtest::discardReports(); }
    void TearDown() override { fyrtest::discardReports(); }
    int status = 0;
};

// Uses a local status, so an object is made even when the test's own status is set. The object
// belongs to whichever context is current at the call.
int newKeyMap() {
    int status = 0;
    return kelKeyMap(" ", &status);
}

// Asks with a clear status of its own, so the answer does not depend on errors the test has
// provoked.
bool valid(int object) {
    int status = 0;
    return kelIsValid(object, &status) != 0;
}

TEST_F(KelContextTest, EndReleasesWhatTheContextMadeButExportsMoveOut) {
    int outside = newKeyMap();
    kelBegin(&status);
    int outer = newKeyMap();
    kelBegin(&status);
    int released = newKeyMap();
    int exported = newKeyMap();
    // The export moves the object from the inner context to the outer one, so the first kelEnd
    // releases only its neighbour and the second releases both outer and exported.
    kelExport(exported, &status);
    kelEnd(&status);
    EXPECT_FALSE(valid(released));
    EXPECT_TRUE(valid(exported));
    EXPECT_TRUE(valid(outer));

    kelEnd(&status);
    EXPECT_FALSE(valid(exported)) << "an export reaches only the enclosing context";
    EXPECT_FALSE(valid(outer));
    EXPECT_TRUE(valid(outside)) << "objects made outside any context live until annulled";
    kelAnnul(outside, &status);
    EXPECT_FALSE(valid(outside));
    EXPECT_EQ(status, 0);
}

TEST_F(KelContextTest, ExportToTheOutsideKeepsTheObjectUntilAnnulled) {
    kelBegin(&status);
    int kept = newKeyMap();
    kelExport(kept, &status);
    kelExport(kept, &status); // outside any context now: nothing more to do
    kelEnd(&status);
    EXPECT_TRUE(valid(kept));
    kelAnnul(kept, &status);
    EXPECT_EQ(status, 0);
}

// Many objects made and annulled inside one context must not confuse which
// ones the context still owns when it ends.
TEST_F(KelContextTest, ALongLoopInsideAContextKeepsTrackOfItsObjects) {
    int outside = 0;
    std::vector<int> kept;
    kelBegin(&status);
    for (int i = 0; i < 5000; ++i) {
        int object = newKeyMap();
        // Objects 0, 1000, 2000, 3000 and 4000 are kept, and the others made here are annulled at
        // once. The context thus owns a few objects scattered among thousands of dead identifiers.
        if (i % 1000 == 0) {
            kept.push_back(object);
        } else if (i == 2500) {
            kelAnnul(object, &status);
            // A nested context in the middle of the loop hands one more object to the outer
            // context, between the kept objects 2000 and 3000.
            kelBegin(&status);
            outside = newKeyMap();
            kelExport(outside, &status);
            kelEnd(&status);
        } else {
            kelAnnul(object, &status);
        }
    }
    // Ending a short context after the loop must release its own object and none of those that the
    // outer context has gathered.
    kelBegin(&status);
    int inner = newKeyMap();
    kelEnd(&status);
    EXPECT_FALSE(valid(inner));
    for (int object : kept)
        EXPECT_TRUE(valid(object));
    EXPECT_TRUE(valid(outside)) << "exported into the outer context, which has not ended";
    kelEnd(&status);
    for (int object : kept)
        EXPECT_FALSE(valid(object));
    EXPECT_FALSE(valid(outside));
    EXPECT_EQ(status, 0);
}

TEST_F(KelContextTest, BadIdentifiersAreReportedNeverFollowed) {
    int map = newKeyMap();
    // No object is made between this annul and the checks, so the number cannot have been given
    // out again.
    int annulled = newKeyMap();
    kelAnnul(annulled, &status);

    struct Case {
        int object;
        std::string report;
    };
    const Case cases[] = {
        {0, "kelNCard: no object was given (the identifier is 0)."},
        {annulled, "kelNCard: the identifier " + std::to_string(annulled) +
                       " names no object (never made, or already annulled)."},
        {-7, "kelNCard: the identifier -7 names no object (never made, or already annulled)."},
        {map,
         "kelNCard: the identifier " + std::to_string(map) + " names a KeyMap, not a FitsChan."},
    };
    for (const Case &given : cases) {
        // Each case needs a clear status, because a status left set would silence the next call.
        int local = 0;
        EXPECT_EQ(kelNCard(given.object, &local), 0);
        EXPECT_EQ(local, KEL__ERROR);
        EXPECT_EQ(takeReports(), (Texts{given.report}));
    }

    int local = 0;
    kelAnnul(annulled, &local);
    EXPECT_EQ(local, KEL__ERROR) << "annulling twice is an error";
    takeReports();
    local = 0;
    kelAnnul(0, &local);
    EXPECT_EQ(local, 0) << "annulling no object is harmless";
    kelAnnul(map, &local);
}

TEST_F(KelContextTest, ASetStatusStopsEverythingButTheReleasingCalls) {
    // The channel and the key map are made before kelBegin, so the kelEnd below releases only the
    // inner key map, and the map's end shows the work of kelAnnul alone.
    int fc = keltest::channelOf({"A       = 1"});
    int map = newKeyMap();
    kelBegin(&status);
    int inner = newKeyMap();

    // The status is set before any call, so each one must return its null result, leave its
    // arguments alone and report nothing.
    int failed = KEL__ERROR;
    char found[81] = "untouched";
    EXPECT_EQ(kelFitsChan(nullptr, nullptr, " ", &failed), 0);
    EXPECT_EQ(kelKeyMap(" ", &failed), 0);
    kelPutFits(fc, "B       = 2", 1, &failed);
    EXPECT_FALSE(kelFindFits(fc, "%f", found, 1, &failed));
    kelDelFits(fc, &failed);
    kelMapPut0I(map, "key", 1, " ", &failed);
    EXPECT_EQ(kelNCard(0, &failed), 0) << "a bad identifier is not even looked at";
    EXPECT_EQ(kelRead(fc, &failed), 0);
    EXPECT_EQ(std::string(found), "untouched");
    EXPECT_EQ(failed, KEL__ERROR);
    EXPECT_TRUE(takeReports().empty());

    kelExport(0, &failed);
    kelAnnul(map, &failed);
    // The second annul would be an error with a clear status; here it must stay silent and keep
    // the status that was there.
    kelAnnul(map, &failed);
    kelEnd(&failed);
    EXPECT_FALSE(valid(map)) << "kelAnnul runs whatever the status";
    EXPECT_FALSE(valid(inner)) << "kelEnd runs whatever the status";
    EXPECT_EQ(failed, KEL__ERROR);
    EXPECT_TRUE(takeReports().empty()) << "clean-up after an error adds no reports";

    // Reading back with a clear status proves that neither the put nor the delete above took
    // effect.
    EXPECT_EQ(keltest::cardsOf(fc), (Texts{keltest::card("A       = 1")}));
    kelAnnul(fc, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(KelContextTest, EndWithoutBeginIsReported) {
    kelEnd(&status);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports(), (Texts{"kelEnd: no object context has begun."}));
}

TEST_F(KelContextTest, PointersAndIdentifiersConvertBothWays) {
    int map = newKeyMap();
    void *pointer = kelI2P(map, &status);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(kelP2I(pointer, &status), map);
    EXPECT_EQ(kelP2I(nullptr, &status), 0);
    EXPECT_EQ(kelI2P(0, &status), nullptr);
    EXPECT_EQ(status, 0);

    // Eleven characters and a NUL: the name KeyMap is padded with five blanks to fill the buffer.
    char name[12];
    kelClassName(kelP2I(pointer, &status), name, sizeof name, &status);
    EXPECT_EQ(std::string(name), "KeyMap     ");

    kelAnnul(map, &status);
    EXPECT_EQ(kelP2I(pointer, &status), 0);
    EXPECT_EQ(status, KEL__ERROR);
    // Without this reset the next conversion would do nothing and its report would be missing from
    // the list below.
    status = 0;
    // The address of a local variable was not handed out for any object, so it must be refused by
    // lookup alone.
    int bogus = 0;
    EXPECT_EQ(kelP2I(&bogus, &status), 0);
    EXPECT_EQ(status, KEL__ERROR);
    status = 0;
    EXPECT_EQ(kelI2P(map, &status), nullptr);
    EXPECT_EQ(takeReports(), (Texts{"kelP2I: the pointer names no live object.",
                                    "kelP2I: the pointer names no live object.",
                                    "kelI2P: the identifier " + std::to_string(map) +
                                        " names no object (never made, or already annulled)."}));
}

TEST_F(KelContextTest, TheObjectLibraryKeepsOneStatusOfItsOwn) {
    int *own = kelGetStatusPtr();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, kelGetStatusPtr());
    EXPECT_EQ(*own, 0);
    int map = kelKeyMap(" ", own);
    EXPECT_TRUE(kelIsValid(map, own));
    kelAnnul(map, own);
    EXPECT_EQ(*own, 0);
}

// A hold makes a run of calls whole for other threads: a reader on another
// thread sees the key map before the run or after it, never in between.
// Holds nest, outlive an annul of the identifier, and end only on the
// thread that took them.
TEST_F(KelContextTest, AHoldMakesARunOfCallsWholeForOtherThreads) {
    constexpr int ROUNDS = 300;
    // Each round adds eight new keys under one hold, so outside a hold the size is a multiple of
    // 8, zero included. A reader that saw 11 would have looked into the middle of the second
    // round.
    constexpr int KEYS = 8;
    int map = newKeyMap();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        // The reader has its own status, since the fixture's is written by the main thread at the
        // same time.
        int own = 0;
        while (!done) {
            int size = kelMapSize(map, &own);
            if (size % KEYS != 0) ++torn;
        }
    });
    for (int round = 0; round < ROUNDS; ++round) {
        kelLock(map, &status);
        for (int k = 0; k < KEYS; ++k)
            kelMapPut0I(map, ("R" + std::to_string(round) + "K" + std::to_string(k)).c_str(), k,
                        " ", &status);
        kelUnlock(map, &status);
    }
    done = true;
    // The join must come before the map is annulled below, as the reader still uses its
    // identifier.
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(torn.load(), 0) << "a reader saw a run half made";

    // Two holds need two releases, and both must be accepted although the identifier was annulled
    // in between.
    kelLock(map, &status);
    kelLock(map, &status);
    kelAnnul(map, &status);
    kelUnlock(map, &status);
    kelUnlock(map, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(takeReports(), Texts{});

    int other = newKeyMap();
    kelLock(other, &status);
    int elsewhere = 0;
    std::thread([&] {
        kelUnlock(other, &elsewhere);
        // Discarded inside the thread; the list checked below expects only the report of the main
        // thread's own failure.
        fyrtest::discardReports();
    }).join();
    EXPECT_EQ(elsewhere, KEL__ERROR);
    // The refused release from the other thread left the hold in place, so the owner can still end
    // it once. The next attempt finds no hold and fails.
    kelUnlock(other, &status);
    EXPECT_EQ(status, 0);
    kelUnlock(other, &status);
    EXPECT_EQ(status, KEL__ERROR);
    EXPECT_EQ(takeReports(), Texts{"kelUnlock: the object " + std::to_string(other) +
                                   " is not held by this thread."});
    status = 0;
    kelAnnul(other, &status);
}

} // namespace
