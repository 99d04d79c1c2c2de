/*
 * Each draw comes from the seeded generator if the optional holds one, otherwise from the C
 * library; one mutex guards that choice.
 */
#include "engine/base/Random.h"

#include "engine/base/Pcg32.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace engine {

namespace {

std::mutex generatorMutex;
std::optional<Pcg32>& seeded() {
    static std::optional<Pcg32> generator;
    return generator;
}

// Changing this changes the numbers that every seed gives.
constexpr std::uint64_t replayStream = 54;

} // namespace

std::uint32_t random32() {
    std::lock_guard lock(generatorMutex);
    if (seeded()) {
        return seeded()->next();
    }
    return ::arc4random();
}

void seedRandom(std::uint64_t seed) {
    std::lock_guard lock(generatorMutex);
    // Seeding again replaces the running generator, so its sequence starts over.
    seeded().emplace(seed, replayStream);
}

void unseedRandom() {
    std::lock_guard lock(generatorMutex);
    seeded().reset();
}

bool isRandomSeeded() {
    std::lock_guard lock(generatorMutex);
    return seeded().has_value();
}

} // namespace engine
