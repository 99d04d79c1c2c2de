/*
 * Keeps one process-wide factor that starts at 1 and changes only through a checked setter.
 */
#include "engine/base/ContentScale.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
float factor = 1;
}

float contentScaleFactor() {
    return factor;
}

void setContentScaleFactor(float newFactor) {
    // The negated test also refuses NaN, for which every > comparison is false.
    if (!(newFactor > 0)) {
        LOG_ERROR("engine", "content scale factor %f ignored: it must be positive",
                  static_cast<double>(newFactor));
        return;
    }
    factor = newFactor;
}

} // namespace engine
