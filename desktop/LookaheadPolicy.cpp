#include "desktop/LookaheadPolicy.h"

#include <array>
#include <cmath>
#include <limits>

namespace desktop {

namespace {

// Decisions every 8 frames (0.13 s), five deep: 0.67 s ahead, 363 short lines.
constexpr int decisionFrames = 8;
constexpr int depthLimit = 5;
// Taps are locked for at most this long after a kick.
constexpr std::int64_t kickLockFrames = 27;
// Objects farther than this below or above the player cannot be reached within the horizon.
constexpr float reachBelow = 120;
constexpr float reachAbove = 360;
constexpr float deathScore = -1e6f;

} // namespace

void LookaheadPolicy::startGame(std::uint64_t) {
    lastKickFrame_ = -1000;
    lastDirection_ = 0;
}

float LookaheadPolicy::search(const JumpSimulator& simulator, const JumpSimulator::State& state,
                              int depth, int framesSoFar, std::optional<TapSide>* first) const {
    constexpr std::array<std::optional<TapSide>, 3> choices = {std::nullopt, TapSide::Left,
                                                               TapSide::Right};
    float best = -std::numeric_limits<float>::infinity();
    for (const std::optional<TapSide>& choice : choices) {
        JumpSimulator::State next = state;
        float score = 0;
        bool dead = false;
        for (int frame = 0; frame < decisionFrames; ++frame) {
            const auto outcome = simulator.step(next, frame == 0 ? choice : std::nullopt);
            if (outcome != JumpSimulator::Outcome::Alive) {
                // Later deaths are less bad: there is time to plan again.
                score = deathScore + 1000.0f * static_cast<float>(framesSoFar + frame);
                dead = true;
                break;
            }
        }
        if (!dead) {
            if (depth + 1 < depthLimit) {
                score = search(simulator, next, depth + 1, framesSoFar + decisionFrames, nullptr);
            } else {
                score = next.y - 30.0f * static_cast<float>(next.kicks) +
                        (next.tookItem ? 200.0f : 0.0f);
            }
        }
        if (score > best) {
            best = score;
            if (first) {
                *first = choice;
            }
        }
    }
    return best;
}

std::optional<TapSide> LookaheadPolicy::decide(const PlayView& view) {
    const float dx = view.player.midX() - view.previousPlayer.midX();
    const float direction = std::fabs(dx) > 0.5f ? (dx > 0 ? 1.0f : -1.0f) : 0.0f;
    // A turn the autopilot did not tap for is a wall kick (or a super auto-jump).
    if (direction != 0 && lastDirection_ != 0 && direction != lastDirection_ &&
        view.framesSinceTap > 1) {
        lastKickFrame_ = view.frame;
    }
    if (direction != 0) {
        lastDirection_ = direction;
    }
    // In super mode the climber jumps by itself and enemies are harmless: nothing to decide.
    if (view.super) {
        return std::nullopt;
    }
    // Plan only at decision points: between them the last plan stands.
    if (view.framesSinceTap < decisionFrames) {
        return std::nullopt;
    }
    JumpSimulator::World world;
    world.windowWidth = view.windowWidth;
    world.windowHeight = view.windowHeight;
    world.groundTop = view.groundTop;
    world.playerWidth = view.player.size.width;
    world.playerHeight = view.player.size.height;
    const float low = view.player.minY() - reachBelow;
    const float high = view.player.maxY() + reachAbove;
    for (const engine::Rect& box : view.enemies) {
        if (box.maxY() >= low && box.minY() <= high) {
            world.enemyHits.push_back(JumpSimulator::objectHitBox(box));
        }
    }
    for (const engine::Rect& box : view.items) {
        if (box.maxY() >= low && box.minY() <= high) {
            world.itemHits.push_back(JumpSimulator::objectHitBox(box));
        }
    }
    const JumpSimulator simulator(std::move(world));
    const bool locked = view.frame - lastKickFrame_ < kickLockFrames;
    const JumpSimulator::State state = JumpSimulator::fromView(view, locked);
    std::optional<TapSide> first;
    (void)search(simulator, state, 0, 0, &first);
    return first;
}

} // namespace desktop
