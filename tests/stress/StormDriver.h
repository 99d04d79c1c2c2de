#pragma once

#include "tests/stress/HeadlessGame.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace stresstest {

// What a storm did, so a test can tell that it reached the states it is meant to shake.
struct StormCounts {
    int backgrounds = 0;
    int backgroundsDuringGame = 0;
    int idleTicks = 0; // driver ticks in the background, where no frame may step
    int taps = 0;
    int multiFingerFrames = 0;
    int tapsDuringFades = 0;
    int gamesStarted = 0;
    int overlaysShown = 0;
    int overlaysClosed = 0;
    int hostCalls = 0;
    int hostCallsFromThreads = 0;
    int racedHostCalls = 0;
};

// A seeded random sequence of lifecycle changes, multi-finger taps (on the buttons of the
// screen shown, or anywhere), taps during fades and host callbacks, over the real game. After
// every stepped frame and every lifecycle call it checks the rules:
// - a play scene never holds more than one pause overlay;
// - after background: paused and the frame loop stopped, and a game under way is behind its
//   overlay; after foreground: paused exactly when a game is under way;
// - in between, the director is paused exactly as the game's own pause (the overlay opening)
//   and continue (its back-to-game or back-to-title button) left it;
// - nothing steps while the frame loop is stopped.
class StormDriver {
  public:
    StormDriver(HeadlessGame& game, std::uint64_t seed);

    // Runs until `frames` frames have stepped; stops at the first broken rule.
    [[nodiscard]] testing::AssertionResult run(std::uint64_t frames);
    // Also calls the host entry points from a thread of its own that does not wait for the
    // frames (the trace then differs from run to run).
    void setRacingHostThread(bool on) { racing_ = on; }
    [[nodiscard]] const StormCounts& counts() const { return counts_; }

  private:
    testing::AssertionResult runFrames(std::uint64_t frames);
    testing::AssertionResult checkFrame();
    testing::AssertionResult goBackground();
    testing::AssertionResult goForeground();
    void tapSomething();
    void callHost();
    void raceHostCalls(std::uint64_t seed);
    [[nodiscard]] engine::Vec2 anywhere();
    [[nodiscard]] bool chance(double probability);
    [[nodiscard]] int between(int low, int high);
    void note(std::string action);
    [[nodiscard]] testing::AssertionResult broken(const std::string& what) const;

    HeadlessGame& game_;
    std::mt19937_64 random_;
    StormCounts counts_;
    bool inBackground_ = false;
    int backgroundTicksLeft_ = 0;
    bool expectPaused_;
    bool overlayBefore_ = false;
    const void* startedScene_ = nullptr;
    std::deque<std::string> recent_;
    bool racing_ = false;
    std::atomic<bool> stopRacing_{false};
    std::atomic<int> racedCalls_{0};
};

} // namespace stresstest
