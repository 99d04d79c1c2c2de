#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of what the director shows. Positioned by its lower-left corner (anchor (0, 0))
// with the window's size as content size.
class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;
};

} // namespace engine
