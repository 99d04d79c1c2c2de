/*
 * Checks the two modes of the game clock: a deterministic one, which moves only as frames are
 * stepped, and the system's time. The mode is process-wide, so the fixture returns to system time
 * after each test.
 */
#include "engine/base/Clock.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override { setDeterministicClock(false); }
};

} // namespace

TEST_F(ClockTest, DeterministicTimeCountsWholeSecondsOfSteppedFrames) {
    setDeterministicClock(true);
    struct Case {
        int framesBefore; // frames stepped since the clock was reset
        std::time_t expected;
    };
    // Rows must be in ascending order, since the loop below only steps forward. The pairs 59/60
    // and 119/120 sit on either side of a whole second.
    const Case cases[] = {
        {0, deterministicEpoch},
        {59, deterministicEpoch},
        {60, deterministicEpoch + 1},
        {119, deterministicEpoch + 1},
        {120, deterministicEpoch + 2},
        {3600 * 60, deterministicEpoch + 3600},
        {86400 * 60, deterministicEpoch + 86400},
    };
    int stepped = 0;
    for (const auto& item : cases) {
        for (; stepped < item.framesBefore; ++stepped) {
            advanceGameTime(1.0 / 60.0);
        }
        EXPECT_EQ(currentTime(), item.expected) << "after " << item.framesBefore << " frames";
    }
}

TEST_F(ClockTest, SwitchingModesResetsGameTime) {
    setDeterministicClock(true);
    for (int i = 0; i < 600; ++i) {
        advanceGameTime(1.0 / 60.0);
    }
    EXPECT_EQ(currentTime(), deterministicEpoch + 10);
    // Selecting the mode already in use still resets the time, dropping the 10 seconds stepped
    // above.
    setDeterministicClock(true);
    EXPECT_EQ(currentTime(), deterministicEpoch);

    setDeterministicClock(false);
    // Readings before and after bracket the result, as the second may change between calls.
    const std::time_t before = ::time(nullptr);
    const std::time_t now = currentTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, ::time(nullptr));
}
