#include "desktop/RandomPolicy.h"

namespace desktop {

namespace {

constexpr std::uint64_t shortestGap = 18;
constexpr std::uint64_t longestGap = 60;

} // namespace

void RandomPolicy::startGame(std::uint64_t seed) {
    random_.seed(seed);
    // The first jump comes as soon as the climb has started.
    nextTapFrame_ = 0;
}

std::optional<TapSide> RandomPolicy::decide(const PlayView& view) {
    if (view.frame < nextTapFrame_) {
        return std::nullopt;
    }
    // Raw draws reduced by hand: the standard distributions differ between libraries.
    nextTapFrame_ = view.frame + static_cast<std::int64_t>(
                                     shortestGap + random_() % (longestGap - shortestGap + 1));
    return (random_() & 1) != 0 ? TapSide::Right : TapSide::Left;
}

} // namespace desktop
