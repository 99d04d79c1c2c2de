/*
 * Supplies the time of day, either from the system or from a fixed epoch plus game time that moves
 * only when advanced.
 */
#include "engine/base/Clock.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

std::atomic<bool> deterministic{false};
std::atomic<std::int64_t> gameNanoseconds{0};

} // namespace

std::time_t currentTime() {
    if (!deterministic.load()) {
        return ::time(nullptr);
    }
    // Whole seconds only: 1.9 s of game time adds 1.
    return deterministicEpoch + static_cast<std::time_t>(gameNanoseconds.load() / 1000000000);
}

void setDeterministicClock(bool on) {
    deterministic.store(on);
    gameNanoseconds.store(0);
}

bool isDeterministicClock() {
    return deterministic.load();
}

void advanceGameTime(double seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(seconds > 0.0)) {
        return;
    }
    gameNanoseconds.fetch_add(std::llround(seconds * 1e9));
}

double gameTimeSeconds() {
    return static_cast<double>(gameNanoseconds.load()) / 1e9;
}

} // namespace engine
