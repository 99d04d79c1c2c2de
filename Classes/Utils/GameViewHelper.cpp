/*
 * Answers layout questions from three director sources: the window size for the background scale,
 * the view's frame for the device shape and the visible area for the orientation. Only the scale
 * is cached, in file-level state tied to the window size it came from.
 */
#include "Classes/Utils/GameViewHelper.h"

#include "engine/platform/View.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// Kept for the window it was worked out for: the page's view can change between scenes.
Size cachedForWindow;
Vec2 cachedScaleRate;

Size frameSize() {
    const View* view = Director::instance().view();
    return view ? view->frameSize() : Size{};
}

} // namespace

Vec2 GameViewHelper::getBGScaleRate() {
    const Size window = Director::instance().windowSize();
    // A default Vec2 marks an empty cache, and a changed window size makes the kept scale stale.
    if (cachedScaleRate != Vec2{} && window.width == cachedForWindow.width &&
        window.height == cachedForWindow.height) {
        return cachedScaleRate;
    }
    cachedForWindow = window;
    const Size base = window.width < window.height ? Size{320, 480} : Size{480, 320};
    // A 320 x 568 window gives 1 across and 568 / 480, about 1.18, up.
    cachedScaleRate = {window.width / base.width, window.height / base.height};
    return cachedScaleRate;
}

bool GameViewHelper::isAspectRatioWidePortrait() {
    const Size frame = frameSize();
    if (frame.width <= 0 || frame.height <= 0) {
        return false;
    }
    const float ratio =
        frame.width < frame.height ? frame.width / frame.height : frame.height / frame.width;
    // A 768 x 1024 frame gives 0.75 and passes; 640 x 960 is exactly at the limit and does not.
    return ratio > 0.6666667f;
}

bool GameViewHelper::isIphone4s() {
    const Size frame = frameSize();
    // The width check keeps the division from running on a missing view's empty frame.
    return frame.width > 0 && frame.height / frame.width == 1.5f;
}

bool GameViewHelper::isOrientationPortrait() {
    const Rect visible = Director::instance().visibleRect();
    return visible.size.height > visible.size.width;
}

void GameViewHelper::resetForTests() {
    cachedForWindow = {};
    cachedScaleRate = {};
}
