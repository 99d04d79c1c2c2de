/*
 * Turns one trace argument into JSON text by handing whichever type the variant holds to the
 * matching json append function, all of which add to the end of the caller's string.
 */
#include "engine/base/TraceValue.h"

#include "engine/base/Json.h"

namespace engine {

void TraceValue::appendJson(std::string& out) const {
    std::visit(
        [&out](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            // decltype(held) is a const reference, so it must be decayed before these comparisons
            // can match. Strings take the last branch.
            if constexpr (std::is_same_v<Held, bool>) {
                json::appendBool(out, held);
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                json::appendInteger(out, held);
            } else if constexpr (std::is_same_v<Held, float>) {
                json::appendFloat(out, held);
            } else if constexpr (std::is_same_v<Held, double>) {
                json::appendDouble(out, held);
            } else {
                json::appendString(out, held);
            }
        },
        value);
}

} // namespace engine
