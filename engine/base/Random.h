#pragma once

#include <cstdint>

// The engine's one source of random numbers, with the signature of arc4random.
// Unseeded it is the C library's ::arc4random. seedRandom(seed) replaces it with PCG32
// (XSH-RR, 64-bit state) initialised as the reference pcg32_srandom_r(seed, 54):
//   inc = (54 << 1) | 1; state = 0; step; state += seed; step;
// where step is state = state * 6364136223846793005 + inc. The same seed then gives the same
// numbers in every build. The runner seeds it with --seed (and also makes the clock
// deterministic, see Clock.h). Calls may come from any thread.
namespace engine {

std::uint32_t random32();
void seedRandom(std::uint64_t seed);
// Back to the C library's generator.
void unseedRandom();
bool isRandomSeeded();

} // namespace engine
