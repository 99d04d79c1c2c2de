#pragma once

namespace engine {

// Pixels per design unit (the game runs at 2). Sprite and label sizes are their pixel sizes
// divided by this; the director forwards its own setter here.
[[nodiscard]] float contentScaleFactor();
// Ignores factors that are not positive (logged), so sizes never divide by zero.
void setContentScaleFactor(float factor);

} // namespace engine
