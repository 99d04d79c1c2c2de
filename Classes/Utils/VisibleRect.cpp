/*
 * Works out points of the visible area, copying the director's rectangle into one shared static
 * before each calculation.
 */
#include "Classes/Utils/VisibleRect.h"

#include "engine/scene/Director.h"

using namespace engine;

Rect VisibleRect::s_visibleRect;

void VisibleRect::refresh() {
    s_visibleRect = Director::instance().visibleRect();
}

Vec2 VisibleRect::top() {
    refresh();
    // An area at (0, 40) of 320 x 480 gives (160, 520).
    return {s_visibleRect.minX() + s_visibleRect.size.width / 2, s_visibleRect.maxY()};
}

Vec2 VisibleRect::center() {
    refresh();
    return {s_visibleRect.midX(), s_visibleRect.midY()};
}
