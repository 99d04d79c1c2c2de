/*
 * Plays lists of lap times, in seconds, through a fresh StepClock per row and compares the number
 * of 1/60 s steps it hands out for each lap.
 */
#include "desktop/StepClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double step = 1.0 / 60.0;
// Forgets the owed time where a lap is this value.
constexpr double away = -1.0;

TEST(StepClock, OwesWholeStepsAndCapsCatchUp) {
    // A lap of 0.15 s is nine steps long but yields four, and the half step after it yields none,
    // so the surplus is dropped. A gap of 0.25 s yields one and also clears the half step owed
    // before it.
    const struct {
        const char* name;
        std::vector<double> laps;
        std::vector<int> steps;
    } cases[] = {
        {"one step a lap", {step, step, step}, {1, 1, 1}},
        {"half steps carry over", {step / 2, step / 2, step / 2, step / 2}, {0, 1, 0, 1}},
        {"a long gap is one step and owes nothing", {step / 2, 0.25, step / 2}, {0, 1, 0}},
        {"a slow draw catches up at most four steps", {0.15, step / 2, step / 2}, {4, 0, 1}},
        {"two and a half steps leave half owed", {2.5 * step, step / 2}, {2, 1}},
        {"time in the background is not owed", {step / 2, away, step / 2}, {0, 0}},
    };
    for (const auto& c : cases) {
        desktop::StepClock clock;
        std::vector<int> steps;
        for (const double lap : c.laps) {
            // An away lap adds no entry to the results, which is why that row lists two counts for
            // three laps.
            if (lap == away) {
                clock.forget();
            } else {
                steps.push_back(clock.stepsFor(lap));
            }
        }
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

} // namespace
