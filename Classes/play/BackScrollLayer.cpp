/*
 * Builds the scenery once and repositions it from the stage layer's y on each update. Every moving
 * sprite has an entry in fuctors under its own child tag, holding its base position and factor.
 * Positions are computed afresh as base plus factor times offset, so no error accumulates over a
 * long climb. The four star tiles also have their bases rewritten as they leave the bottom, which
 * makes the strip endless. The skies never move; the front one fades with the score to uncover the
 * rear one.
 */
#include "Classes/play/BackScrollLayer.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/play/BackScrollFuctor.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/StageLayer.h"
#include "engine/base/Dictionary.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

// At this factor the stage has to move 40 units for the stars to move one.
constexpr float starFactor = 0.025f;
constexpr float starBaseHeight = 700;
constexpr float cloudBandHeight = 650;

} // namespace

BackScrollLayer::BackScrollLayer() : fuctors(Dictionary::create()) {}

BackScrollLayer::~BackScrollLayer() {
    unscheduleUpdate();
}

BackScrollLayer* BackScrollLayer::create() {
    return createAutoreleased(&BackScrollLayer::init);
}

// The node must already stand in its final place, because its current position is recorded as the
// base for update. The tag serves as child tag, z order and dictionary key alike, so a higher tag
// is also drawn further in front.
void BackScrollLayer::addScrolling(Node* node, int tag, float factor) {
    addChild(node, tag, tag);
    fuctors->set(tag, BackScrollFuctor::create(node->getPosition(), factor));
}

bool BackScrollLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size window = Director::instance().windowSize();
    const Vec2 centre{window.width * 0.5f, window.height * 0.5f};

    // Front sky over rear sky, each stretched over the whole window.
    for (int index = 1; index <= 2; ++index) {
        Sprite* sky = CommonFunction::createSprite(
            CommonFunction::numberedFrameName("main_back_%d.png", index));
        if (!sky) {
            continue;
        }
        const Size size = sky->getContentSize();
        sky->setScale(window.width / size.width, window.height / size.height);
        sky->setPosition(centre);
        const int tag = index == 1 ? kTagFrontSky : kTagRearSky;
        addChild(sky, tag, tag);
    }

    for (int k = 0; k < 4; ++k) {
        Sprite* star = CommonFunction::createSprite("star.png");
        if (!star) {
            continue;
        }
        // With the anchor on the bottom edge, y is the tile's lower edge; the stacking below and
        // the test in update both rely on that.
        star->setAnchorPoint({0.5f, 0});
        star->setPosition(window.width * 0.5f,
                          starBaseHeight + static_cast<float>(k) * star->getContentSize().height);
        // Alternate mirroring hides the seams of the repeated tile.
        if (k % 2 == 0) {
            star->setFlippedX(true);
        } else {
            star->setFlippedY(true);
        }
        addScrolling(star, kTagStarFirst + k, starFactor);
    }

    if (Sprite* band = CommonFunction::createSprite("main_back_cloud.png")) {
        band->setPosition(window.width * 0.5f, cloudBandHeight);
        addScrolling(band, kTagCloudBand, 0.025f);
    }

    struct Mountain {
        int index;
        int tag;
        float factor;
    };
    // Nearer ranges follow more of the movement: when the stage drops 1000 units, the front falls
    // 125, the middle 75 and the back 35.
    static constexpr Mountain mountains[] = {{1, kTagMountainFront, 0.125f},
                                             {2, kTagMountainMiddle, 0.075f},
                                             {3, kTagMountainBack, 0.035f}};
    for (const Mountain& mountain : mountains) {
        Sprite* sprite = CommonFunction::createSprite(
            CommonFunction::numberedFrameName("main_mountain_%d.png", mountain.index));
        if (!sprite) {
            continue;
        }
        sprite->setAnchorPoint({0.5f, 0});
        sprite->setPosition(window.width * 0.5f, 0);
        addScrolling(sprite, mountain.tag, mountain.factor);
    }
    scheduleUpdate();
    return true;
}

// A linear fade from 1000 to 1500 points: 1250 gives 127.5, truncated to 127, and 1500 or more
// gives 0. The clamp has to come before the cast, since converting a float outside the range of
// uint8_t is undefined.
std::uint8_t BackScrollLayer::frontSkyOpacity(long long score) {
    const float value = static_cast<float>(1500 - score) / 500.0f * 255.0f;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

void BackScrollLayer::update(float) {
    // The layer moves only as a direct child of a GameScene; before the start and after the game
    // is over the scenery stands still.
    auto* scene = dynamic_cast<GameScene*>(getParent());
    if (!scene || !scene->getIsGameStart() || scene->getIsGameOver()) {
        return;
    }
    const StageLayer* stage = scene->getStageLayer();
    if (!stage) {
        return;
    }
    const float s = stage->getPositionY();

    for (int tag : {kTagCloudBand, kTagMountainFront, kTagMountainMiddle, kTagMountainBack}) {
        Node* node = getChildByTag(tag);
        auto* fuctor = static_cast<BackScrollFuctor*>(fuctors->object(tag));
        if (node && fuctor) {
            node->setPosition(fuctor->getPosition() + Vec2{0, fuctor->getSpeedFuctor() * s});
        }
    }

    for (int tag = kTagStarFirst; tag <= kTagStarLast; ++tag) {
        Node* star = getChildByTag(tag);
        auto* fuctor = static_cast<BackScrollFuctor*>(fuctors->object(tag));
        if (!star || !fuctor) {
            continue;
        }
        const Vec2 base = fuctor->getPosition();
        const float tileHeight = star->getContentSize().height;
        const float y = base.y + fuctor->getSpeedFuctor() * s;
        // Once its top is below zero, a tile gets a base one whole strip higher, so it lands on
        // top of the other three. With 400-unit tiles the first leaves when s drops below -44000,
        // and its base goes from 700 to 2300. The new base takes effect on the next update, as y
        // is already computed.
        if (y + tileHeight < 0) {
            fuctors->set(tag, BackScrollFuctor::create(base + Vec2{0, 4 * tileHeight},
                                                       fuctor->getSpeedFuctor()));
        }
        star->setPosition(base.x, y);
    }

    Node* frontSky = getChildByTag(kTagFrontSky);
    const long long score = scene->getScore();
    // Once the opacity has reached zero the sky is left alone, which is final because the score
    // never falls during a game.
    if (frontSky && frontSky->getOpacity() > 0 && score >= 500) {
        frontSky->setOpacity(frontSkyOpacity(score));
    }
}
