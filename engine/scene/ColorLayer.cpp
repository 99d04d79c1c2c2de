/*
 * Makes a layer out of a colour and a size and draws it as a single untextured quad. The colour is
 * split on the way in, with alpha kept as the node's opacity, and put together again when drawing
 * from the displayed values.
 */
#include "engine/scene/ColorLayer.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

ColorLayer* ColorLayer::create(Color4B color) {
    const Size window = Director::instance().windowSize();
    return create(color, window.width, window.height);
}

ColorLayer* ColorLayer::create(Color4B color, float width, float height) {
    auto* layer = new ColorLayer();
    // The layer is not in the autorelease pool yet, so a failed one must be deleted here.
    if (!layer->initWithColor(color, width, height)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ColorLayer::initWithColor(Color4B color) {
    const Size window = Director::instance().windowSize();
    return initWithColor(color, window.width, window.height);
}

bool ColorLayer::initWithColor(Color4B color, float width, float height) {
    if (!Layer::init()) {
        return false;
    }
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    setContentSize({width, height});
    return true;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    const Size size = getContentSize();
    const Color3B rgb = displayedColor();
    const Color4B color{rgb.r, rgb.g, rgb.b, displayedOpacity()};
    // The far corner comes last: the order is row by row, not a walk round the edge.
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = nodeToWorld.apply(corners[i]);
        quad.corners[i] = {p.x, p.y, 0, 0, color};
    }
    renderer.submit(nullptr, BlendMode::Alpha, quad);
}

} // namespace engine
