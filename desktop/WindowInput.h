#pragma once

#include "desktop/KeyControls.h"
#include "desktop/SdlInput.h"

union SDL_Event;

namespace desktop {

// The player's input in a window or a page, as the game takes it: the left mouse button and
// fingers as touches, keys as the director's key events, and keys and gamepad buttons as focus
// moves and presses (KeyControls). Key repeats are the caller's to drop.
class WindowInput {
  public:
    // The surface outlives the input; every touch it makes goes to `touches`.
    WindowInput(const PointerSurface& surface, KeyControls::TouchSink touches);

    // A key, mouse, finger or gamepad event; other events are left alone.
    void handle(const SDL_Event& event);
    [[nodiscard]] bool anyPointerDown() const { return pointers_.anyDown(); }

  private:
    void handleKey(const SDL_Event& event);

    const PointerSurface& surface_;
    KeyControls::TouchSink touches_;
    KeyControls keys_;
    PointerTouches pointers_;
};

} // namespace desktop
