/*
 * Turns a policy name into a new policy object that the caller owns; the name must match exactly,
 * case included.
 */
#include "desktop/AutopilotPolicy.h"

#include "desktop/LookaheadPolicy.h"
#include "desktop/RandomPolicy.h"

namespace desktop {

std::unique_ptr<AutopilotPolicy> AutopilotPolicy::create(std::string_view name) {
    if (name == "random") {
        return std::make_unique<RandomPolicy>();
    }
    if (name == "lookahead") {
        return std::make_unique<LookaheadPolicy>();
    }
    return nullptr;
}

} // namespace desktop
