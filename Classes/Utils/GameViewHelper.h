#pragma once

#include "engine/math/Vec2.h"

// Layout questions about the device, answered from the director's window and view.
class GameViewHelper {
  public:
    // Window size over 320 x 480 (portrait) or 480 x 320; computed once.
    static engine::Vec2 getBGScaleRate();
    // Short side over long side of the device frame above 2/3.
    static bool isAspectRatioWidePortrait();
    // A frame of exactly 2 : 3 in portrait.
    static bool isIphone4s();
    static bool isOrientationPortrait();

    static void resetForTests();
};
