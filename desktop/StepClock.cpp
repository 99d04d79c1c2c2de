/*
 * Turns measured time into a count of fixed steps, using SDL's performance counter for the laps
 * and carrying the unused remainder in pending_.
 */
#include "desktop/StepClock.h"

#include <SDL.h>
#include <algorithm>

namespace desktop {

namespace {

constexpr double stepSeconds = 1.0 / 60.0;
constexpr double longGapSeconds = 0.2;
constexpr int maxStepsPerDraw = 4;

} // namespace

StepClock::StepClock()
    : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())),
      last_(SDL_GetPerformanceCounter()) {}

double StepClock::lap() {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double elapsed = static_cast<double>(now - last_) / frequency_;
    last_ = now;
    return elapsed;
}

int StepClock::stepsFor(double elapsed) {
    if (elapsed > longGapSeconds) {
        pending_ = 0;
        return 1;
    }
    pending_ += elapsed;
    // The small addition counts a step that rounding left just short; the remainder may then dip
    // below zero, hence the clamp.
    int steps = static_cast<int>(pending_ / stepSeconds + 1e-6);
    pending_ = std::max(0.0, pending_ - steps * stepSeconds);
    // A 0.15 s draw owes 9 steps, runs 4 and drops the rest.
    if (steps > maxStepsPerDraw) {
        steps = maxStepsPerDraw;
        pending_ = 0;
    }
    return steps;
}

} // namespace desktop
