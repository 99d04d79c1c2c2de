/*
 * Advances a 64-bit linear congruential state and scrambles each old state into 32 bits.
 */
#include "engine/base/Pcg32.h"

namespace engine {

// The increment must be odd for the full period: stream 54 gives 109.
Pcg32::Pcg32(std::uint64_t initialState, std::uint64_t stream) : increment((stream << 1u) | 1u) {
    next();
    state += initialState;
    next();
}

std::uint32_t Pcg32::next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined for this type, into 0 when rotation is 0.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

} // namespace engine
