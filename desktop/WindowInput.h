#pragma once

#include "desktop/KeyControls.h"
#include "desktop/SdlInput.h"

union SDL_Event;

namespace desktop {

class GameWindow;
class InputRoute;

// The player's input in a window, as the game takes it: the left mouse button and fingers as
// touches, keys as the director's key events, and keys and gamepad buttons as focus moves
// and presses (KeyControls).
class WindowInput {
  public:
    // Both outlive the input.
    WindowInput(const GameWindow& window, InputRoute& route);

    // A key, mouse, finger or gamepad event; other events are left alone.
    void handle(const SDL_Event& event);

  private:
    void handleKey(const SDL_Event& event);

    const GameWindow& window_;
    InputRoute& route_;
    KeyControls keys_;
    PointerTouches pointers_;
};

} // namespace desktop
