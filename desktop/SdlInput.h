#pragma once

#include "desktop/KeyControls.h"
#include "engine/events/KeyCode.h"
#include "engine/math/Rect.h"

#include <SDL.h>
#include <optional>

namespace desktop {

// What a key means to the game (the director's key events) and to the focus controls; shared
// by every loop that reads SDL's keyboard.
[[nodiscard]] engine::KeyCode keyCodeOf(SDL_Keycode key);
[[nodiscard]] std::optional<KeyControls::Control> controlOfKey(SDL_Keycode key, Uint16 modifiers);

// The largest rectangle of the device's aspect centred in an area.
[[nodiscard]] engine::Rect letterbox(float areaWidth, float areaHeight, int deviceWidth,
                                     int deviceHeight);

} // namespace desktop
