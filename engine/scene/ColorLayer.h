#pragma once

#include "engine/scene/Layer.h"

namespace engine {

// A layer filled with one colour (a solid, untextured quad over its content rectangle).
class ColorLayer : public Layer {
  public:
    // Window-sized.
    static ColorLayer* create(Color4B color);
    static ColorLayer* create(Color4B color, float width, float height);
    bool initWithColor(Color4B color);
    bool initWithColor(Color4B color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
};

} // namespace engine
