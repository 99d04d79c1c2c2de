#pragma once

#include <cstdint>

namespace desktop {

// The window's fixed 1/60 s steps against real time: time owed is carried from draw to draw,
// a long gap (a debugger stop, a dragged window) is one step rather than a burst of catch-up,
// and no draw runs more than a few steps.
class StepClock {
  public:
    StepClock();
    // Seconds of real time since the last lap (or since the clock was made).
    [[nodiscard]] double lap();
    // The steps owed once `elapsed` more seconds have passed; 0 means not yet.
    [[nodiscard]] int stepsFor(double elapsed);
    // Stopped in the background: the time away is not owed later.
    void forget() { pending_ = 0; }

  private:
    double frequency_;
    std::uint64_t last_;
    double pending_ = 0;
};

} // namespace desktop
