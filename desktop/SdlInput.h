#pragma once

#include "desktop/KeyControls.h"
#include "engine/events/KeyCode.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"

#include <SDL.h>
#include <cstdint>
#include <map>
#include <optional>

namespace desktop {

// What a key means to the game (the director's key events) and to the focus controls; shared
// by every loop that reads SDL's keyboard.
[[nodiscard]] engine::KeyCode keyCodeOf(SDL_Keycode key);
[[nodiscard]] std::optional<KeyControls::Control> controlOfKey(SDL_Keycode key, Uint16 modifiers);

// A gamepad through SDL's game controller API, for the window and the page alike: a pad that
// is plugged in is opened (and closed when it goes), its d-pad and shoulders move or tap, A
// presses and B goes back (KeyControls). Other events are left alone.
void handleGamepadEvent(const SDL_Event& event, KeyControls& controls);

// The largest rectangle of the device's aspect centred in an area.
[[nodiscard]] engine::Rect letterbox(float areaWidth, float areaHeight, int deviceWidth,
                                     int deviceHeight);

// SDL's finger ids to the small touch ids the game sees: a new id for every finger that goes
// down (the mouse is 0), kept until it goes up.
class FingerIds {
  public:
    struct Touch {
        engine::TouchPhase phase;
        int id;
    };
    // The touch a finger event makes; nothing for a finger never seen going down.
    [[nodiscard]] std::optional<Touch> touchOf(const SDL_Event& event);
    [[nodiscard]] bool anyDown() const { return !ids_.empty(); }

  private:
    std::map<std::int64_t, int> ids_;
    int next_ = 1;
};

} // namespace desktop
