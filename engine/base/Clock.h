#pragma once

#include <ctime>

// The engine's calendar time (what the game reads as `time`). By default the C library's
// ::time. In deterministic mode (the runner turns it on with --seed) it is
// deterministicEpoch plus the whole seconds of game time stepped so far, so saved times
// repeat from run to run.
namespace engine {

inline constexpr std::time_t deterministicEpoch = 1767225600; // 2026-01-01 00:00 UTC

std::time_t currentTime();
// Turning it on or off also resets the game time to zero.
void setDeterministicClock(bool on);
bool isDeterministicClock();
// The director calls this once per stepped frame (1/60 s). Counted in whole nanoseconds, each
// step rounded to the nearest, so sixty 1/60 s steps reach one second and never fall short.
void advanceGameTime(double seconds);
double gameTimeSeconds();

} // namespace engine
