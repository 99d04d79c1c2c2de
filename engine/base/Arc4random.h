#pragma once

#include "engine/base/Random.h"

#include <cstdint>

namespace engine {

// What the game calls where it draws a random number. (The C library's own ::arc4random is
// declared by <stdlib.h>; this one is in namespace engine and follows seedRandom.)
inline std::uint32_t arc4random() {
    return random32();
}

} // namespace engine
