#include "Classes/Utils/CommonFunction.h"

#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

#include <cstdio>

using namespace engine;

void CommonFunction::setNodeFrameName(Node* node, const char* frameName) {
    if (!node || !frameName) {
        return;
    }
    SpriteFrame* frame = SpriteFrameCache::instance().frame(frameName);
    if (!frame) {
        return;
    }
    // One frame for one 1/60 s step: the switch lands on the next frame, as an animation would.
    Animation* animation = Animation::create({frame}, 0.016666668f, 1);
    node->runAction(Animate::create(animation, false));
}

Sprite* CommonFunction::createSprite(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::instance().frame(frameName);
    // A frame lost with a damaged atlas still gives a sprite (a logged magenta placeholder), so
    // the game plays on with every node it expects.
    return frame ? Sprite::createWithSpriteFrame(frame)
                 : Sprite::createWithSpriteFrameName(frameName);
}

std::string CommonFunction::numberedFrameName(const char* format, int index) {
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}
