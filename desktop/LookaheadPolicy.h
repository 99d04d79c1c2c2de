#pragma once

#include "desktop/AutopilotPolicy.h"
#include "desktop/JumpSimulator.h"

namespace desktop {

// Plays out the next jump arcs against the visible enemy rows: at decision points a few
// frames apart it tries a tap left, a tap right and no tap, a few decisions deep, and taps now
// when the best line starts with a tap. A line that dies scores by how long it lasted; a line
// that lives scores by the height it reaches (items count as a climb, wall kicks against it).
class LookaheadPolicy final : public AutopilotPolicy {
  public:
    void startGame(std::uint64_t seed) override;
    [[nodiscard]] std::optional<TapSide> decide(const PlayView& view) override;

  private:
    [[nodiscard]] float search(const JumpSimulator& simulator, const JumpSimulator::State& state,
                               int depth, int framesSoFar, std::optional<TapSide>* first) const;

    // Frame of the last kick the autopilot saw but did not cause (taps are locked after it).
    std::int64_t lastKickFrame_ = -1000;
    float lastDirection_ = 0;
};

} // namespace desktop
