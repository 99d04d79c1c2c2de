// Lifecycle and input storms over the real game: background and foreground, several fingers
// at once, taps during fades, pause and continue, host callbacks, for 100,000 frames.
// CLOUDSTEPPER_STORM_FRAMES shortens the run (the sanitizer build's CTest entry does);
// CLOUDSTEPPER_STORM_SEED picks another storm.

#include "Classes/platform/HostCalls.h"
#include "engine/scene/Director.h"
#include "tests/stress/StormDriver.h"
#include "tests/stress/StressFrames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace stresstest {
namespace {

// Gives 100,000 frames unless the variable holds a positive whole number; an unset, empty, zero or
// half-numeric value such as 500x falls back to the full length.
std::uint64_t stormFrames() {
    return framesFromEnvironment("CLOUDSTEPPER_STORM_FRAMES", 100000);
}

struct StormRun {
    std::vector<std::string> trace;
    StormCounts counts;
};

// Plays one storm in a game of its own, with the same seed for the game and the driver, so two
// calls with equal arguments can be compared line by line. It uses EXPECT because ASSERT needs a
// function returning void; callers look at HasFailure() afterwards.
StormRun runStorm(std::uint64_t seed, std::uint64_t frames) {
    StormRun run;
    HeadlessGame::Setup setup;
    setup.seed = seed;
    HeadlessGame game(setup);
    EXPECT_TRUE(game.launched());
    if (!game.launched()) {
        return run;
    }
    StormDriver storm(game, seed);
    EXPECT_TRUE(storm.run(frames)) << "seed " << seed;
    // The driver stops at its first broken rule, so a shortfall here shows how far the storm got.
    EXPECT_EQ(game.framesStepped(), frames);
    run.trace = game.wholeTrace();
    run.counts = storm.counts();
    // Each problem the game logged fails the test, even when the driver's rules held throughout.
    for (const std::string& problem : game.problems()) {
        ADD_FAILURE() << "seed " << seed << " logged: " << problem;
    }
    return run;
}

TEST(LifecycleStorm, KeepsTheRulesAndGivesTheSameTraceForTheSameSeed) {
    const std::uint64_t frames = stormFrames();
    // The frame-count parser is reused for the seed, so a seed of 0 cannot be picked: it gives the
    // default.
    const std::uint64_t seed = framesFromEnvironment("CLOUDSTEPPER_STORM_SEED", 20260101);
    const StormRun first = runStorm(seed, frames);
    ASSERT_FALSE(HasFailure());

    // The storm reached what it is meant to shake.
    const StormCounts& c = first.counts;
    // One row for each state that must occur at least once, so a failure names the state the storm
    // missed instead of the test passing on a storm that did little.
    const struct {
        const char* what;
        int count;
    } reached[] = {
        {"backgrounds", c.backgrounds},
        {"backgrounds during a game", c.backgroundsDuringGame},
        {"driver ticks in the background", c.idleTicks},
        {"frames with several fingers", c.multiFingerFrames},
        {"taps during fades", c.tapsDuringFades},
        {"games started", c.gamesStarted},
        {"pause overlays shown", c.overlaysShown},
        {"pause overlays closed", c.overlaysClosed},
        {"host calls from threads", c.hostCallsFromThreads},
    };
    for (const auto& r : reached) {
        EXPECT_GT(r.count, 0) << "expected the storm to reach some " << r.what;
    }
    std::printf("storm over %llu frames: %d backgrounds (%d during a game), %d taps (%d frames "
                "with several fingers, %d during fades), %d games, %d overlays shown, %d "
                "closed, %d host calls (%d from threads)\n",
                static_cast<unsigned long long>(frames), c.backgrounds, c.backgroundsDuringGame,
                c.taps, c.multiFingerFrames, c.tapsDuringFades, c.gamesStarted, c.overlaysShown,
                c.overlaysClosed, c.hostCalls, c.hostCallsFromThreads);

    // The first game was destroyed when runStorm returned, so this one starts afresh in the same
    // process.
    const StormRun second = runStorm(seed, frames);
    ASSERT_FALSE(HasFailure());
    // Lines are compared before lengths, so a divergence is reported at the line where it begins.
    // With 5 and 7 lines, the first 5 are compared and the length check then fails.
    const std::size_t common = std::min(first.trace.size(), second.trace.size());
    for (std::size_t i = 0; i < common; ++i) {
        ASSERT_EQ(first.trace[i], second.trace[i]) << "first difference at trace line " << i + 1;
    }
    ASSERT_EQ(first.trace.size(), second.trace.size()) << "one trace is a prefix of the other";
    // Two empty traces would also be equal, so the trace must have real length.
    EXPECT_GT(first.trace.size(), 1000u);
}

TEST(LifecycleStorm, KeepsTheRulesWithHostCallsRacingTheFrames) {
    // A quarter of the usual length: 25,000 frames by default. No trace is compared here, because
    // the racing thread makes it differ from run to run.
    const std::uint64_t frames = stormFrames() / 4;
    const std::uint64_t seed = 77;
    HeadlessGame::Setup setup;
    setup.seed = seed;
    HeadlessGame game(setup);
    ASSERT_TRUE(game.launched());
    StormDriver storm(game, seed);
    storm.setRacingHostThread(true);
    EXPECT_TRUE(storm.run(frames));
    EXPECT_GT(storm.counts().racedHostCalls, 0);
    EXPECT_GT(storm.counts().gamesStarted, 0);
    for (const std::string& problem : game.problems()) {
        ADD_FAILURE() << "logged: " << problem;
    }
}

// The rules are checked for real: a director set running behind the overlay is reported.
TEST(LifecycleStorm, NoticesADirectorRunningBehindThePauseOverlay) {
    HeadlessGame::Setup setup;
    setup.seed = 3;
    HeadlessGame game(setup);
    ASSERT_TRUE(game.launched());
    StormDriver storm(game, setup.seed);
    bool broken = false;
    // run() takes a total frame count, not an increment, so each turn raises the target by 100 and
    // steps 100 more frames.
    for (std::uint64_t end = 100; end <= 60000 && !broken; end += 100) {
        ASSERT_TRUE(storm.run(end));
        engine::Director& director = engine::Director::instance();
        // Waits for a pause made by the game itself: one overlay is up and the director is paused
        // while its frame loop still runs, which rules out the background.
        if (HeadlessGame::pauseOverlays() == 1 && director.isPaused() && director.isAnimating()) {
            // Resumes without going through the driver, which therefore still expects a paused
            // director.
            director.resume();
            broken = true;
        }
    }
    ASSERT_TRUE(broken) << "expected the storm to pause a game";
    const testing::AssertionResult result = storm.run(game.framesStepped() + 600);
    ASSERT_FALSE(result);
    // The message is matched too, so that some other broken rule cannot pass for the one planted
    // here.
    EXPECT_NE(std::string(result.message()).find("expected the director paused, got it running"),
              std::string::npos)
        << result.message();
}

// Found by the storm: two granted permissions in one frame on the title ask for two captures
// of the same file at once, and both must be written.
TEST(LifecycleStorm, TwoCapturesOfOneFileInOneFrameBothSucceed) {
    HeadlessGame game(HeadlessGame::Setup{});
    ASSERT_TRUE(game.launched());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(game.step());
    }
    // No frame steps between the two calls, so both results are waiting when the next one runs.
    hostcalls::requestPermissionsResultExternalStorage(true);
    hostcalls::requestPermissionsResultExternalStorage(true);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(game.step());
    }
    std::vector<std::string> captures;
    for (const std::string& line : game.wholeTrace()) {
        if (line.find(R"("ev":"capture")") != std::string::npos) {
            // Cuts off what precedes the event name, to keep failure messages short. The search
            // cannot miss, as the line was just found to hold that key.
            captures.push_back(line.substr(line.find(R"("ev")")));
        }
    }
    ASSERT_EQ(captures.size(), 2u);
    for (const std::string& capture : captures) {
        EXPECT_NE(capture.find(R"("ok":true)"), std::string::npos) << capture;
    }
    EXPECT_EQ(game.problems(), std::vector<std::string>{});
}

} // namespace
} // namespace stresstest
