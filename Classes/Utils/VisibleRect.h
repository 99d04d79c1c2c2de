#pragma once

#include "engine/math/Rect.h"

// Points of the visible area, refreshed from the director on every call so they follow a change
// of resolution.
class VisibleRect {
  public:
    static engine::Vec2 top();
    static engine::Vec2 center();

  private:
    static void refresh();
    static engine::Rect s_visibleRect;
};
