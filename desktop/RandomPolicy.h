#pragma once

#include "desktop/AutopilotPolicy.h"

#include <random>

namespace desktop {

// A tap every 0.3 to 1.0 s (18 to 60 frames, uniformly), on a side chosen by a coin.
class RandomPolicy final : public AutopilotPolicy {
  public:
    void startGame(std::uint64_t seed) override;
    [[nodiscard]] std::optional<TapSide> decide(const PlayView& view) override;

  private:
    // Its own generator: the game's random numbers must not see the autopilot.
    std::mt19937_64 random_;
    std::int64_t nextTapFrame_ = 0;
};

} // namespace desktop
