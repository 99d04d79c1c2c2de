#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

namespace engine {
class Dictionary;
}

// The scenery behind the stage: two skies, an endless star strip, a cloud band and three
// mountain ranges that drift down at fractions of the camera's speed while the game runs.
class BackScrollLayer : public engine::Layer {
  public:
    enum ChildTag {
        kTagRearSky = 1,
        kTagFrontSky = 2,
        kTagStarFirst = 3,
        kTagStarLast = 6,
        kTagCloudBand = 8,
        kTagMountainBack = 9,
        kTagMountainMiddle = 10,
        kTagMountainFront = 11,
    };

    BackScrollLayer();
    ~BackScrollLayer() override;
    static BackScrollLayer* create();
    bool init() override;
    void update(float dt) override;

    [[nodiscard]] engine::Node* getSprite(int tag) const { return getChildByTag(tag); }
    // The front sky's opacity at a score, held at 255 until the fade reaches it.
    static std::uint8_t frontSkyOpacity(long long score);

  private:
    void addScrolling(engine::Node* node, int tag, float factor);

    engine::RefPtr<engine::Dictionary> fuctors;
};
