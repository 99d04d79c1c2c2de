/*
 * Holds references that are to be released later, in one drain. Adding does not retain: the pool
 * takes over one reference, and an object added twice is released twice.
 */
#include "engine/base/AutoreleasePool.h"

#include "engine/base/Current.h"
#include "engine/base/Ref.h"

#include <algorithm>

namespace engine {

AutoreleasePool& AutoreleasePool::instance() {
    return Current<AutoreleasePool>::get("AutoreleasePool");
}

AutoreleasePool::~AutoreleasePool() {
    drain();
}

void AutoreleasePool::add(Ref* object) {
    objects_.push_back(object);
}

void AutoreleasePool::drain() {
    // A destructor may autorelease more objects; keep draining until the pool is empty.
    while (!objects_.empty()) {
        // Swapping the list out keeps the loop valid while destructors add to objects_.
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* object : batch) {
            object->release();
        }
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

} // namespace engine
