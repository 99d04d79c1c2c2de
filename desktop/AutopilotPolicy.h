#pragma once

#include "desktop/PlayView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace desktop {

// Chooses, each frame of a climb, whether to tap and on which half of the screen.
class AutopilotPolicy {
  public:
    virtual ~AutopilotPolicy() = default;
    // A new climb begins; seed makes the policy's own choices repeatable.
    virtual void startGame(std::uint64_t seed) = 0;
    [[nodiscard]] virtual std::optional<TapSide> decide(const PlayView& view) = 0;

    // Null for a name that is not one of autoplayPolicies.
    [[nodiscard]] static std::unique_ptr<AutopilotPolicy> create(std::string_view name);
};

} // namespace desktop
