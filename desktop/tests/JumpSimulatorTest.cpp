/*
 * Drives the jump simulator frame by frame in a bare world and compares where the player ends up
 * with hand-computed positions. The tests build a world and a starting state, then pass both
 * through one loop that steps the simulator and stops at the first outcome other than Alive. The
 * state is changed in place, so a second run continues where the first one ended. The last test
 * turns two successive player boxes back into a state and checks that it moves on as the real one
 * does.
 */
#include "desktop/JumpSimulator.h"

#include <cmath>
#include <gtest/gtest.h>

namespace desktop {
namespace {

// The ground lies at -1000, far below the starts at y 200, so no landing interrupts an arc.
JumpSimulator::World openSky() {
    JumpSimulator::World world;
    world.windowWidth = 320;
    world.windowHeight = 569;
    world.groundTop = -1000;
    world.playerWidth = 40;
    world.playerHeight = 45;
    return world;
}

// The screen's bottom starts 500 below the player, which leaves room for a whole jump and part of
// the fall before the run can end.
JumpSimulator::State standingAt(float x, float y) {
    JumpSimulator::State state;
    state.x = x;
    state.y = y;
    state.screenBottom = y - 500;
    return state;
}

// Runs frames; returns the frame (1-based) of the first outcome other than Alive, or 0.
int run(const JumpSimulator& simulator, JumpSimulator::State& state, int frames,
        std::optional<TapSide> firstTap, JumpSimulator::Outcome* outcome = nullptr) {
    for (int frame = 1; frame <= frames; ++frame) {
        const auto result = simulator.step(state, frame == 1 ? firstTap : std::nullopt);
        if (result != JumpSimulator::Outcome::Alive) {
            if (outcome) {
                *outcome = result;
            }
            return frame;
        }
    }
    return 0;
}

TEST(JumpSimulatorTest, ATapArcsEightyAcrossAndAHundredUpThenFallsStraight) {
    const JumpSimulator simulator(openSky());
    struct Case {
        int frames;
        float dx;
        float dy;
    };
    // 0.9 s = 54 frames; apex at 27; then 359 units/s down.
    const Case cases[] = {{27, -40, 100}, {54, -80, 0}, {84, -80, -179.5f}};
    for (const Case& c : cases) {
        // Each case starts afresh, so its frames count from the tap. The last has 30 frames of
        // fall after the 54 of the arc: 0.5 s at 359 gives -179.5.
        JumpSimulator::State state = standingAt(160, 200);
        ASSERT_EQ(run(simulator, state, c.frames, TapSide::Left), 0) << c.frames;
        EXPECT_NEAR(state.x - 160, c.dx, 0.01) << "after " << c.frames << " frames";
        EXPECT_NEAR(state.y - 200, c.dy, 0.6) << "after " << c.frames << " frames";
    }
}

TEST(JumpSimulatorTest, TheWallKicksBackAndLocksTaps) {
    const JumpSimulator simulator(openSky());
    // One unit from the left edge: the next jump left touches the wall at once.
    JumpSimulator::State state = standingAt(21, 200);
    ASSERT_EQ(run(simulator, state, 2, TapSide::Left), 0);
    EXPECT_TRUE(state.kickLock);
    EXPECT_EQ(state.kicks, 1);
    // Taken after the kick, so a second tap to the left that took effect would show as a smaller
    // x.
    const float x = state.x;
    ASSERT_EQ(run(simulator, state, 10, TapSide::Left), 0);
    EXPECT_GT(state.x, x) << "the kick carries the player right, the locked tap does nothing";
}

TEST(JumpSimulatorTest, EnemiesKillOutsideSuperModeAndFallingBelowTheScreenEnds) {
    JumpSimulator::World world = openSky();
    // An enemy's contact box right above the player's head.
    world.enemyHits.push_back(JumpSimulator::objectHitBox({144, 240, 40, 40}));
    JumpSimulator::Outcome outcome = JumpSimulator::Outcome::Alive;
    {
        const JumpSimulator simulator(world);
        JumpSimulator::State state = standingAt(160, 200);
        EXPECT_GT(run(simulator, state, 30, TapSide::Right, &outcome), 0);
        EXPECT_EQ(outcome, JumpSimulator::Outcome::HitEnemy);
    }
    world.super = true;
    const JumpSimulator simulator(world);
    JumpSimulator::State state = standingAt(160, 200);
    // More than 54 frames means the whole arc passed through the enemy's box. A fall of 500 at 359
    // a second takes about 84 frames more, well within the 600.
    EXPECT_GT(run(simulator, state, 600, TapSide::Right, &outcome), 54);
    EXPECT_EQ(outcome, JumpSimulator::Outcome::FellOff);
}

TEST(JumpSimulatorTest, TheViewOfTwoFramesResumesTheSameArc) {
    const JumpSimulator simulator(openSky());
    // A jump seen at several moments of its arc: the two last boxes must give the state that
    // moves on as the jump itself does.
    for (const int seenAt : {3, 15, 27, 40, 50, 70}) {
        JumpSimulator::State truth = standingAt(160, 200);
        ASSERT_EQ(run(simulator, truth, seenAt - 1, TapSide::Right), 0);
        const JumpSimulator::State before = truth;
        ASSERT_EQ(run(simulator, truth, 1, std::nullopt), 0);
        PlayView view;
        // The state's x is the player's middle and the box starts at its left edge, hence the 20,
        // half the width of 40; y is the bottom in both.
        view.previousPlayer = {before.x - 20, before.y, 40, 45};
        view.player = {truth.x - 20, truth.y, 40, 45};
        view.screenBottom = truth.screenBottom;
        JumpSimulator::State guess = JumpSimulator::fromView(view, false);
        ASSERT_EQ(run(simulator, truth, 10, std::nullopt), 0);
        ASSERT_EQ(run(simulator, guess, 10, std::nullopt), 0);
        EXPECT_NEAR(guess.x, truth.x, 1.0) << "seen at frame " << seenAt;
        EXPECT_NEAR(guess.y, truth.y, 2.0) << "seen at frame " << seenAt;
    }
}

} // namespace
} // namespace desktop
