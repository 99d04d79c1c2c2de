/*
 * Deletes an object when its own count reaches zero and keeps a tally of live ones.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"

#include <atomic>
#include <cassert>

namespace engine {

namespace {
// Atomic, unlike each object's count, so one object must not be retained or released on two
// threads at once.
std::atomic<std::size_t> liveObjects{0};
}

Ref::Ref() {
    ++liveObjects;
}

Ref::~Ref() {
    --liveObjects;
}

void Ref::retain() {
    assert(referenceCount_ > 0 && "retain of a freed object");
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0 && "release of a freed object");
    if (--referenceCount_ == 0) {
        // No member may be touched after this.
        delete this;
    }
}

Ref* Ref::autorelease() {
    // No retain here: the pool takes over the caller's reference.
    AutoreleasePool::instance().add(this);
    return this;
}

std::size_t Ref::liveCount() {
    return liveObjects.load();
}

} // namespace engine
