/*
 * Predicts the climber's motion frame by frame against fixed boxes. fromView() rebuilds a State
 * from two successive player boxes, then step() advances it and reports whether the climber lives.
 * Everything that changes sits in the caller's State and step() only reads the world, so a search
 * can copy a State and play several lines from it. Positions in a jump come from its start point
 * and elapsed time, not from accumulated moves, so startX, startY, t and direction must agree with
 * x and y.
 */
#include "desktop/JumpSimulator.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;
constexpr float jumpSeconds = 0.9f;
constexpr float jumpSideways = 80;
constexpr float jumpHeight = 100;
// Until then a jump cannot land, and the landing check waits.
constexpr float liftOffSeconds = 0.1f * jumpSeconds;
constexpr float kickLockSeconds = 0.5f * jumpSeconds;

float fallSpeed() {
    // The straight fall after the arc: 1.5 times the arc's mean speed along its rising half.
    const float rise = std::sqrt(jumpSideways * jumpSideways / 4 + jumpHeight * jumpHeight);
    // The chord from start to apex is sqrt(40² + 100²) = 107.7 units, which gives 1.5 * 215.4 /
    // 0.9 = 359 units/s.
    return 1.5f * (2 * rise) / jumpSeconds;
}

bool touches(const engine::Rect& a, const engine::Rect& b) {
    // Inclusive, as the game tests contact.
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
           b.minY() <= a.maxY();
}

} // namespace

engine::Rect JumpSimulator::objectHitBox(const engine::Rect& box) {
    return {box.origin.x + 0.2f * box.size.width, box.origin.y + 0.2f * box.size.height,
            0.6f * box.size.width, 0.6f * box.size.height};
}

// Trimmed more at the sides than an object's box: a 40 by 45 player keeps a 16 by 27 middle.
engine::Rect JumpSimulator::playerHitBox(const engine::Rect& box) {
    return {box.origin.x + 0.3f * box.size.width, box.origin.y + 0.2f * box.size.height,
            0.4f * box.size.width, 0.6f * box.size.height};
}

JumpSimulator::State JumpSimulator::fromView(const PlayView& view, bool kickLocked) {
    State state;
    state.x = view.player.midX();
    state.y = view.player.minY();
    state.screenBottom = view.screenBottom;
    state.kickLock = kickLocked;
    const float dx = view.player.midX() - view.previousPlayer.midX();
    const float dy = view.player.minY() - view.previousPlayer.minY();
    const float sidewaysPerFrame = jumpSideways / jumpSeconds * frameSeconds;
    // Full sideways motion is 80 / 0.9 / 60 = 1.48 units a frame, so more than 0.74 counts as an
    // arc. Two equal boxes pass neither test and leave the state Standing.
    if (std::fabs(dx) > 0.5f * sidewaysPerFrame) {
        // In the arc: the rise per frame tells how far along it is (the frame's mean speed
        // is the speed half a frame ago).
        const float topSpeed = 4 * jumpHeight / jumpSeconds;
        // Solves the arc's speed, topSpeed * (1 - 2f), for f: at dy = 0 f is 0.5, the apex.
        const float f = std::clamp((1 - (dy / frameSeconds) / topSpeed) / 2, 0.0f, 1.0f);
        state.motion = State::Motion::Jumping;
        state.direction = dx > 0 ? 1.0f : -1.0f;
        state.t = std::min(jumpSeconds, f * jumpSeconds + frameSeconds / 2);
        const float g = state.t / jumpSeconds;
        // Works back to the start point, so that the formulas in step() continue from the current
        // x and y without a leap.
        state.startX = state.x - state.direction * jumpSideways * g;
        state.startY = state.y - 4 * jumpHeight * g * (1 - g);
    } else if (dy < -0.5f * fallSpeed() * frameSeconds) {
        // Falling straight, the arc done.
        state.motion = State::Motion::Jumping;
        // With t at the arc's end the next step takes the fall branch, where direction 0 keeps it
        // from adding 80 units sideways.
        state.direction = 0;
        state.t = jumpSeconds;
        state.startX = state.x;
        state.startY = state.y;
    }
    return state;
}

void JumpSimulator::startJump(State& state, TapSide side) const {
    state.motion = State::Motion::Jumping;
    state.t = 0;
    state.startX = state.x;
    state.startY = state.y;
    state.direction = side == TapSide::Right ? 1.0f : -1.0f;
    // With all slots taken, the jump starts without a timer of its own.
    if (state.clearCount < static_cast<int>(state.clears.size())) {
        state.clears[static_cast<std::size_t>(state.clearCount++)] = -kickLockSeconds;
    }
}

JumpSimulator::Outcome JumpSimulator::step(State& state, std::optional<TapSide> tap) const {
    // Input first, then the kick decided last frame, then the motion, then the rules.
    if (tap && !state.kickLock) {
        startJump(state, *tap);
    }
    if (state.pendingKick) {
        // Runs after the tap, so the kick's direction wins when both fall in one frame. The lock
        // may end before the kick's own timer: a tap 20 frames earlier has only 7 of its 27 steps
        // left.
        startJump(state, *state.pendingKick);
        state.kickLock = true;
        state.pendingKick.reset();
    }
    for (int i = 0; i < state.clearCount;) {
        float& clear = state.clears[static_cast<std::size_t>(i)];
        clear += frameSeconds;
        // The tolerance absorbs rounding, as 27 additions of 1/60 to -0.45 need not give exactly
        // 0.
        if (clear >= -1e-4f) {
            state.kickLock = false;
            // The last timer fills the gap and i stays put, so the moved one is advanced in this
            // frame too.
            clear = state.clears[static_cast<std::size_t>(--state.clearCount)];
        } else {
            ++i;
        }
    }
    const float height = world_.windowHeight;
    if (state.motion == State::Motion::Jumping) {
        state.t += frameSeconds;
        if (state.t <= jumpSeconds) {
            const float f = state.t / jumpSeconds;
            state.x = state.startX + state.direction * jumpSideways * f;
            state.y = state.startY + 4 * jumpHeight * f * (1 - f);
        } else {
            // The cap ends the drop one window height below the jump's start.
            const float falling = std::min(state.t - jumpSeconds, height / fallSpeed());
            state.x = state.startX + state.direction * jumpSideways;
            state.y = state.startY - fallSpeed() * falling;
        }
    }
    // Keeps the feet at or below mid-screen, and max() keeps the camera from sinking.
    state.screenBottom = std::max(state.screenBottom, state.y - height / 2);

    const engine::Rect box{state.x - world_.playerWidth / 2, state.y, world_.playerWidth,
                           world_.playerHeight};
    if (box.maxY() <= state.screenBottom) {
        return Outcome::FellOff;
    }
    if (state.motion == State::Motion::Jumping && state.t > liftOffSeconds &&
        state.y <= world_.groundTop) {
        state.motion = State::Motion::Standing;
        return Outcome::Alive;
    }
    const engine::Rect hit = playerHitBox(box);
    // Items go before enemies, so one taken in this very frame already protects, and tookItem then
    // stays set.
    for (const engine::Rect& item : world_.itemHits) {
        if (touches(hit, item)) {
            state.tookItem = true;
        }
    }
    if (!world_.super && !state.tookItem) {
        for (const engine::Rect& enemy : world_.enemyHits) {
            if (touches(hit, enemy)) {
                return Outcome::HitEnemy;
            }
        }
    }
    // Walls are tested with the full box, not the contact box. The lock stops a climber still
    // touching the edge from being kicked again at once.
    if (!state.kickLock && !state.pendingKick) {
        if (box.minX() <= 0) {
            state.pendingKick = TapSide::Right;
            ++state.kicks;
        } else if (box.maxX() >= world_.windowWidth) {
            state.pendingKick = TapSide::Left;
            ++state.kicks;
        }
    }
    return Outcome::Alive;
}

} // namespace desktop
