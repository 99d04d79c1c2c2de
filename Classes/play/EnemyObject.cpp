/*
 * Builds one occupant of a cell as a node whose visible part is a single body sprite, found again
 * by its tag. initWithType sets the type, makes the body from the first of the type's frame names
 * and starts the idle loop, which draws on the same names. Both boxes combine the body's size with
 * the node's position, so they are in the parent's space.
 */
#include "Classes/play/EnemyObject.h"

#include "Classes/Utils/CommonFunction.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/actions/RepeatForever.h"
#include "engine/base/Array.h"
#include "engine/base/String.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {
constexpr int bodyTag = 1;
constexpr int idleAnimationTag = 1;
constexpr float idleFrameDelay = 0.2f;
} // namespace

EnemyObject* EnemyObject::createWithType(_EnemyType type) {
    return createAutoreleased(&EnemyObject::initWithType, type);
}

bool EnemyObject::initWithType(_EnemyType type) {
    // EnemyTypeNone marks an empty cell and has no picture, so asking for it fails like an unknown
    // value.
    if (type != EnemyTypeEnemy && type != EnemyTypeSuperItem) {
        enemyType = EnemyTypeNone;
        return false;
    }
    enemyType = type;
    Array* names = getFrameNames(type);
    auto* first = static_cast<String*>(names->at(0));
    // Only the real picture makes an object; without it the cell stays empty.
    SpriteFrame* frame = SpriteFrameCache::instance().frame(first->value());
    Sprite* body = frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
    if (!body) {
        return false;
    }
    addChild(body, 1, bodyTag);
    // The body has to be added first, since setBaseAnimation looks it up by tag and does nothing
    // without it.
    setBaseAnimation();
    return true;
}

Sprite* EnemyObject::getEnemyObject() const {
    return static_cast<Sprite*>(getChildByTag(bodyTag));
}

Array* EnemyObject::getFrameNames(_EnemyType type) {
    Array* names = Array::create();
    if (type == EnemyTypeEnemy) {
        names->add(String::create("main_enemy_1.png"));
        names->add(String::create("main_enemy_2.png"));
    } else {
        names->add(String::create("main_item_1.png"));
        names->add(String::create("main_item_2.png"));
    }
    return names;
}

void EnemyObject::setBaseAnimation() {
    Sprite* body = getEnemyObject();
    if (!body) {
        return;
    }
    std::vector<SpriteFrame*> frames;
    Array* names = getFrameNames(enemyType);
    for (std::size_t i = 0; i < names->count(); ++i) {
        auto* name = static_cast<String*>(names->at(i));
        frames.push_back(SpriteFrameCache::instance().frame(name->value()));
    }
    // Two frames of 0.2 seconds each make a cycle of 0.4 seconds.
    auto* idle =
        RepeatForever::create(Animate::create(Animation::create(frames, idleFrameDelay, 1), false));
    idle->setTag(idleAnimationTag);
    // Stopping the tagged action first keeps a repeated call from running two idle loops on one
    // body.
    body->stopActionByTag(idleAnimationTag);
    body->runAction(idle);
}

// Without a body the size is zero and the box shrinks to the node's position.
Rect EnemyObject::boundingBox() const {
    const Sprite* body = getEnemyObject();
    const Size size = body ? body->boundingBox().size : Size{};
    const Vec2 position = getPosition();
    return {position.x - size.width / 2, position.y - size.height / 2, size.width, size.height};
}

// Trims a fifth from each side, so near misses do not count as hits. A 100 by 80 body at (0, 0)
// has its box start at (-50, -40); the collision box starts at (-30, -24) and measures 60 by 48.
Rect EnemyObject::getCollisionBoundingBox() const {
    const Rect box = boundingBox();
    return {box.minX() + 0.2f * box.size.width, box.minY() + 0.2f * box.size.height,
            0.6f * box.size.width, 0.6f * box.size.height};
}
