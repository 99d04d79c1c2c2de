#pragma once

#include "desktop/PlayView.h"
#include "engine/math/Rect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace desktop {

// A model of the climber's motion as a player learns it by watching: a tap starts a 0.9 s
// arc of 80 units sideways and 100 up, then a straight fall at about 359 units/s; the screen
// edges kick it back and lock taps for a while; the camera follows it up, never down. Runs in
// the stage's space, one 1/60 s frame per step, against fixed hit boxes.
class JumpSimulator {
  public:
    enum class Outcome { Alive, HitEnemy, FellOff };

    struct World {
        float windowWidth = 320;
        float windowHeight = 569;
        float groundTop = 0;
        // The player's box size (its frames barely change it).
        float playerWidth = 40;
        float playerHeight = 45;
        // Contact boxes: the middle 60 % of each object.
        std::vector<engine::Rect> enemyHits;
        std::vector<engine::Rect> itemHits;
        bool super = false;
    };

    struct State {
        // Feet: the middle of the box's bottom edge.
        float x = 0;
        float y = 0;
        enum class Motion : std::uint8_t { Standing, Jumping } motion = Motion::Standing;
        // Seconds since the running jump started, and where and which way it started.
        float t = 0;
        float startX = 0;
        float startY = 0;
        float direction = 1;
        float screenBottom = 0;
        // Taps are ignored until the next clear after a wall kick.
        bool kickLock = false;
        // A kick starts its jump in the frame after the wall was touched.
        std::optional<TapSide> pendingKick;
        // Each jump clears the kick lock 0.45 s after it started; times since then, negative
        // while pending (at most a few are ever pending).
        std::array<float, 8> clears{};
        int clearCount = 0;
        int kicks = 0;
        bool tookItem = false;
    };

    explicit JumpSimulator(World world) : world_(std::move(world)) {}

    // The state the view shows: where the player is, and which phase of which jump its last
    // frame's motion belongs to. kickLocked: the autopilot saw a kick it did not tap for.
    [[nodiscard]] static State fromView(const PlayView& view, bool kickLocked);
    // The contact box of an object's full box, and of the player's box.
    [[nodiscard]] static engine::Rect objectHitBox(const engine::Rect& box);
    [[nodiscard]] static engine::Rect playerHitBox(const engine::Rect& box);

    // One frame, with a tap dispatched at its start when tap is set.
    Outcome step(State& state, std::optional<TapSide> tap) const;
    [[nodiscard]] const World& world() const { return world_; }

  private:
    void startJump(State& state, TapSide side) const;

    World world_;
};

} // namespace desktop
