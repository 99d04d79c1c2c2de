#pragma once

namespace engine {

enum class KeyCode {
    Unknown,
    Back, // the phone's back key
    Escape,
    Left,
    Right,
    Up,
    Down,
    Space,
    Enter,
    F11,
    F12,
};

} // namespace engine
