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
// A point of a window, whose frame is drawn in `frame` (letterbox's rectangle), in the game's
// design units (y up).
[[nodiscard]] engine::Vec2 pointToDesign(const engine::Rect& frame, float x, float y);

// What a window tells the input read from it: its size in the points its events use, and
// where a point of it lands in the game's design units.
class PointerSurface {
  public:
    [[nodiscard]] virtual engine::Size pointSize() const = 0;
    [[nodiscard]] virtual engine::Vec2 toDesign(float windowX, float windowY) const = 0;

  protected:
    ~PointerSurface() = default;
};

// SDL's pointer events as the game's touches, for the window and the page alike: the mouse's
// left button is touch 0 (SDL's mouse copies of finger events are dropped), and every finger
// that goes down gets a new id from 1, kept until it goes up.
class PointerTouches {
  public:
    struct Touch {
        engine::TouchPhase phase;
        int id;
        // In the window's points: fingers, which SDL gives as fractions of the window, are
        // scaled by its size.
        float x;
        float y;
    };
    // The touch an event makes; nothing for other events, other buttons, a second press of a
    // held button or a finger never seen going down.
    [[nodiscard]] std::optional<Touch> touchOf(const SDL_Event& event, int windowWidth,
                                               int windowHeight);
    [[nodiscard]] bool anyDown() const { return mouseDown_ || !fingerIds_.empty(); }

  private:
    std::optional<Touch> mouseTouch(const SDL_Event& event);
    std::optional<Touch> fingerTouch(const SDL_Event& event, int windowWidth, int windowHeight);

    bool mouseDown_ = false;
    std::map<std::int64_t, int> fingerIds_;
    int nextFinger_ = 1;
};

} // namespace desktop
