/*
 * Works out how a frame in pixels maps to a window in design units. Both setters check their
 * sizes, store them and call updateWindowSize, which derives scale_ and windowSize_ together, so
 * they may be called in either order.
 */
#include "engine/platform/View.h"

#include "engine/base/Log.h"

#include <cmath>

namespace engine {

namespace {
Size defaultFrame{1080, 1920};
} // namespace

View* View::create(const std::string& name) {
    return create(name, defaultFrame);
}

View* View::create(const std::string& name, Size framePixels) {
    auto* view = new View(name, framePixels);
    view->autorelease();
    return view;
}

// Affects only views created later without an explicit size; existing views keep their frame.
void View::setDefaultFrameSize(Size framePixels) {
    if (framePixels.width <= 0 || framePixels.height <= 0) {
        LOG_WARN("engine", "View: refused default frame %gx%g", framePixels.width,
                 framePixels.height);
        return;
    }
    defaultFrame = framePixels;
}

Size View::defaultFrameSize() {
    return defaultFrame;
}

View::View(std::string name, Size framePixels) : name_(std::move(name)) {
    // Goes through the setter so that the check and the window size calculation also apply at
    // construction.
    setFrameSize(framePixels);
}

void View::setFrameSize(Size framePixels) {
    // A refused size leaves the previous frame, scale and window in place.
    if (framePixels.width <= 0 || framePixels.height <= 0) {
        LOG_WARN("engine", "View '%s': refused frame %gx%g", name_.c_str(), framePixels.width,
                 framePixels.height);
        return;
    }
    frameSize_ = framePixels;
    updateWindowSize();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) {
        LOG_WARN("engine", "View '%s': refused design resolution %gx%g", name_.c_str(), width,
                 height);
        return;
    }
    designSize_ = {width, height};
    policy_ = policy;
    updateWindowSize();
}

void View::updateWindowSize() {
    // Without a design size one unit is one pixel.
    if (!hasDesignResolution()) {
        scale_ = 1;
        windowSize_ = frameSize_;
        return;
    }
    switch (policy_) {
    case ResolutionPolicy::FixedWidth:
        // For a 1080x1920 frame and a 320x480 design, scale is 3.375 and the window is 320x569,
        // from 1920 * 320 / 1080 = 568.9 rounded up. The design height plays no part.
        scale_ = frameSize_.width / designSize_.width;
        // Rounded up so the window always covers the whole frame. Computed as
        // height * designWidth / width in double: dividing by a rounded scale would push an
        // exact 480 to 481.
        windowSize_ = {designSize_.width,
                       static_cast<float>(std::ceil(static_cast<double>(frameSize_.height) *
                                                    designSize_.width / frameSize_.width))};
        break;
    }
}

} // namespace engine
