#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Rect.h"

#include <string>

namespace engine {

enum class ResolutionPolicy {
    // The design width fills the frame width; the window height follows the frame's aspect.
    FixedWidth,
};

// The device surface the game draws into and how design units map onto it. The frame size is
// in pixels; everything else is in design units.
class View : public Ref {
  public:
    // Uses defaultFrameSize() for the frame.
    static View* create(const std::string& name);
    static View* create(const std::string& name, Size framePixels);

    // The frame a view gets when the game creates one (the desktop sets it from --device).
    static void setDefaultFrameSize(Size framePixels);
    [[nodiscard]] static Size defaultFrameSize();

    [[nodiscard]] const std::string& name() const { return name_; }
    void setFrameSize(Size framePixels);
    [[nodiscard]] Size frameSize() const { return frameSize_; }

    // scale = frame width / design width on both axes; window height = ceil(frame height /
    // scale). Non-positive sizes are refused (logged).
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    [[nodiscard]] Size designResolutionSize() const { return designSize_; }
    [[nodiscard]] bool hasDesignResolution() const { return designSize_.width > 0; }
    // Pixels per design unit; 1 until a design resolution is set.
    [[nodiscard]] float scale() const { return scale_; }
    // Design units; the frame size itself until a design resolution is set.
    [[nodiscard]] Size windowSize() const { return windowSize_; }
    [[nodiscard]] Rect visibleRect() const { return {Vec2{}, windowSize_}; }

  private:
    View(std::string name, Size framePixels);
    void updateWindowSize();

    std::string name_;
    Size frameSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::FixedWidth;
    float scale_ = 1;
    Size windowSize_;
};

} // namespace engine
