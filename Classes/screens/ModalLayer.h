#pragma once

#include "engine/scene/Layer.h"

namespace engine {
class Ref;
}

// The base of the overlays: while it is in the scene it claims every touch that nothing in
// front of it took, so nothing beneath it can be touched.
class ModalLayer : public engine::Layer {
  public:
    bool init() override;
    void onEnter() override;
    void onExit() override;
    virtual void menuCloseCallBack(engine::Ref* sender);
};
