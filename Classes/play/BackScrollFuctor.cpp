/*
 * Pairs a base position with its factor in an autoreleased object, so a holder must retain it.
 */
#include "Classes/play/BackScrollFuctor.h"

BackScrollFuctor* BackScrollFuctor::create(engine::Vec2 position, float speedFuctor) {
    auto* fuctor = new BackScrollFuctor(position, speedFuctor);
    fuctor->autorelease();
    return fuctor;
}
