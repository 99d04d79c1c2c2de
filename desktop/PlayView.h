#pragma once

#include "engine/math/Rect.h"

#include <cstdint>
#include <vector>

namespace desktop {

enum class TapSide { Left, Right };

// What the autopilot sees of a climb in one frame, read from the scene's dump-level view. All
// boxes are in the stage's space (the enemies do not move there; the camera does).
struct PlayView {
    float windowWidth = 320;
    float windowHeight = 569;
    // The bottom edge of the screen in stage space (minus the stage's y).
    float screenBottom = 0;
    // Top of the ground sprite: a player who comes down on it stands.
    float groundTop = 0;
    engine::Rect player;
    // The player's box one frame earlier (its motion is told from the two); equal to player
    // on the first frame of a climb.
    engine::Rect previousPlayer;
    // The fire behind the player is shown in super mode.
    bool super = false;
    // Full boxes of the row objects.
    std::vector<engine::Rect> enemies;
    std::vector<engine::Rect> items;
    // Frames since the climb started, and since the autopilot's own last tap (large before
    // the first).
    std::int64_t frame = 0;
    std::int64_t framesSinceTap = 1 << 20;
};

} // namespace desktop
