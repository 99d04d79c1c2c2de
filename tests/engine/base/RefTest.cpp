/*
 * Checks how reference-counted engine objects are created, kept and destroyed, using
 * referenceCount, liveCount and destructor flags as evidence. Objects are handed to the shared
 * autorelease pool or released by hand, and the tests then look at who survived. The pool and the
 * live count are process-wide, so tests that compare totals drain the pool first to get rid of
 * objects an earlier test left behind.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// The flag lives outside the object so that it can be read after the destructor has run, and it
// must outlive the probe.
struct Probe : engine::Ref {
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }
    bool* destroyed_;
};

// Two-phase construction the way game classes use it: init can refuse, takes arguments, and
// may be a base's or share its name with a base's.
struct Widget : engine::Ref {
    virtual bool init() { return true; }
    bool initNamed(const std::string& name, std::unique_ptr<int> weight) {
        // Keeps the address, not the text, so a test can tell a forwarded reference from a copy.
        // After a call with a temporary string the pointer must not be followed.
        nameSeen = &name;
        this->weight = std::move(weight);
        return !name.empty();
    }
    const std::string* nameSeen = nullptr;
    std::unique_ptr<int> weight;
    int size = 0;
};

struct Gadget : Widget {
    using Widget::init;
    bool init(int value) {
        size = value;
        return value > 0;
    }
};

} // namespace

TEST(RefTest, CreateAutoreleasedForwardsArgumentsAndHandsOutAPooledObject) {
    engine::AutoreleasePool::instance().drain();
    const std::string name = "crate";
    Widget* widget = engine::createAutoreleased(&Widget::initNamed, name, std::make_unique<int>(3));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->nameSeen, &name); // a reference reaches init, not a copy
    ASSERT_NE(widget->weight, nullptr);
    EXPECT_EQ(*widget->weight, 3); // a move-only argument is moved through
    // This single reference is the pool's to drop, so the widget must not be touched after the
    // drain below.
    EXPECT_EQ(widget->referenceCount(), 1);
    EXPECT_TRUE(engine::AutoreleasePool::instance().contains(widget));

    const std::size_t live = engine::Ref::liveCount();
    engine::AutoreleasePool::instance().drain();
    EXPECT_EQ(engine::Ref::liveCount(), live - 1);
}

TEST(RefTest, CreateAutoreleasedFreesTheObjectWhenInitRefuses) {
    engine::AutoreleasePool::instance().drain();
    const std::size_t live = engine::Ref::liveCount();
    // The empty name makes initNamed return false, and the 0 below fails the value > 0 test in
    // Gadget::init.
    EXPECT_EQ(engine::createAutoreleased(&Widget::initNamed, std::string(), nullptr), nullptr);
    EXPECT_EQ(engine::createAutoreleased<Gadget>(&Gadget::init, 0), nullptr);
    EXPECT_EQ(engine::Ref::liveCount(), live);
    EXPECT_EQ(engine::AutoreleasePool::instance().size(), 0u);
}

TEST(RefTest, CreateAutoreleasedNamedClassBuildsThatClass) {
    // An init inherited from the base still builds the class named.
    Widget* inherited = engine::createAutoreleased<Gadget>(&Widget::initNamed, std::string("a"),
                                                           std::make_unique<int>(1));
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(typeid(*inherited), typeid(Gadget));

    // Of an overloaded name, the named class's own init runs.
    Gadget* own = engine::createAutoreleased<Gadget>(&Gadget::init, 4);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->size, 4);
    engine::AutoreleasePool::instance().drain();
}

TEST(RefTest, AutoreleasedObjectDiesAtDrainUnlessRetained) {
    bool keptDestroyed = false;
    bool droppedDestroyed = false;
    auto* kept = new Probe(&keptDestroyed);
    auto* dropped = new Probe(&droppedDestroyed);
    kept->autorelease();
    dropped->autorelease();
    // Kept now has two references, so the drain takes it from 2 to 1 while dropped goes from 1 to
    // 0.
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
        // Runs while the pool is being emptied and adds a new entry to it, so a drain limited to
        // the entries present at its start would leave the probe alive.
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
        // The holder has already taken its own reference, so this goes from 2 to 1 and the copy
        // brings it back to 2.
        raw->release(); // the creator's reference
        // The copy is the second reference under test.
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        const engine::RefPtr<Probe> copy = holder;
        EXPECT_EQ(copy->referenceCount(), 2);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine::Ref::liveCount(), before);
}
