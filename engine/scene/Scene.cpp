/*
 * Builds an autoreleased scene node that takes its size from the director's window once, at init.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
    return createAutoreleased(&Scene::init);
}

bool Scene::init() {
    setAnchorPoint({0, 0});
    setContentSize(Director::instance().windowSize());
    return true;
}

} // namespace engine
