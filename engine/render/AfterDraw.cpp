/*
 * Holds the current drawing source in one atomic pointer; registering replaces it, and nullptr
 * clears it.
 */
#include "engine/render/AfterDraw.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<AfterDraw*> source{nullptr};

} // namespace

AfterDraw* AfterDraw::registered() {
    return source.load();
}

void AfterDraw::registerSource(AfterDraw* drawing) {
    source.store(drawing);
}

} // namespace engine
