#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace {

struct Probe : engine::Ref {
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }
    bool* destroyed_;
};

} // namespace

TEST(RefTest, AutoreleasedObjectDiesAtDrainUnlessRetained) {
    bool keptDestroyed = false;
    bool droppedDestroyed = false;
    auto* kept = new Probe(&keptDestroyed);
    auto* dropped = new Probe(&droppedDestroyed);
    kept->autorelease();
    dropped->autorelease();
    kept->retain();

    engine::AutoreleasePool::instance().drain();
    EXPECT_TRUE(droppedDestroyed);
    EXPECT_FALSE(keptDestroyed);
    EXPECT_EQ(kept->referenceCount(), 1);
    kept->release();
    EXPECT_TRUE(keptDestroyed);
}

TEST(RefTest, DestructorThatAutoreleasesIsDrainedInTheSameDrain) {
    bool innerDestroyed = false;
    struct Outer : engine::Ref {
        explicit Outer(Probe* p) : inner(p) {}
        ~Outer() override { inner->autorelease(); }
        Probe* inner;
    };
    (new Outer(new Probe(&innerDestroyed)))->autorelease();
    engine::AutoreleasePool::instance().drain();
    EXPECT_TRUE(innerDestroyed);
    EXPECT_EQ(engine::AutoreleasePool::instance().size(), 0u);
}

TEST(RefTest, RefPtrHoldsAndReleases) {
    bool destroyed = false;
    const std::size_t before = engine::Ref::liveCount();
    {
        auto* raw = new Probe(&destroyed);
        engine::RefPtr<Probe> holder(raw);
        raw->release(); // the creator's reference
        engine::RefPtr<Probe> copy = holder;
        EXPECT_EQ(raw->referenceCount(), 2);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine::Ref::liveCount(), before);
}
