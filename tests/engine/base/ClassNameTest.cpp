/*
 * Checks that className turns a type's run-time information into a readable name without its
 * enclosing namespaces.
 */
#include "engine/base/ClassName.h"

#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>
#include <typeinfo>

struct GameScene {};

namespace outer::inner {
template <class T> struct Holder {};
} // namespace outer::inner

namespace {
struct LocalThing {};
} // namespace

TEST(ClassNameTest, StripsTheNamespacesOfTheOuterName) {
    struct Case {
        // A reference, because std::type_info cannot be copied.
        const std::type_info& type;
        const char* expected;
    };
    const Case cases[] = {
        {typeid(GameScene), "GameScene"},
        {typeid(engine::Sprite), "Sprite"},
        {typeid(LocalThing), "LocalThing"},
        {typeid(outer::inner::Holder<engine::Node>), "Holder<engine::Node>"},
        {typeid(int), "int"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::className(c.type), c.expected) << "mangled " << c.type.name();
    }
}
