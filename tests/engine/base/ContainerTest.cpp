/*
 * Tests the reference-counted containers and the values they hold, with ownership as the main
 * concern. Objects from create() belong to the autorelease pool, so a test retains its container,
 * drains the pool and then sees what the container alone keeps alive. The fixture compares the
 * number of live objects before and after each test, which makes a leaked reference a failure.
 */
#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Dictionary.h"
#include "engine/base/String.h"
#include "engine/base/Value.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

class ContainerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drained before counting, or leftovers of an earlier test would raise the baseline and
        // could mask a leak.
        AutoreleasePool::instance().drain();
        baseline_ = Ref::liveCount();
    }
    void TearDown() override {
        // Objects still waiting in the pool would otherwise be counted as leaked.
        AutoreleasePool::instance().drain();
        EXPECT_EQ(Ref::liveCount(), baseline_) << "containers released everything they held";
    }
    static void drain() { AutoreleasePool::instance().drain(); }

  private:
    std::size_t baseline_ = 0;
};

// Casts without checking, so the array may hold nothing but String objects.
std::vector<std::string> texts(const Array* array) {
    std::vector<std::string> result;
    for (Ref* object : *array) {
        result.push_back(static_cast<String*>(object)->value());
    }
    return result;
}

} // namespace

TEST_F(ContainerTest, ArrayKeepsOrderAndOwnsWhatItHolds) {
    Array* array = Array::create();
    // Without this reference the drain below would destroy the array, as the pool holds the only
    // other one.
    array->retain();
    String* a = String::create("a");
    String* b = String::create("b");
    String* c = String::create("c");
    array->add(a);
    array->add(c);
    array->insert(b, 1);
    // An index past the end appends: 99 in an array of three puts "z" last.
    array->insert(String::create("z"), 99);
    drain();
    EXPECT_EQ(texts(array), (std::vector<std::string>{"a", "b", "c", "z"}));
    EXPECT_EQ(a->referenceCount(), 1) << "the array's reference outlives the pool";
    EXPECT_TRUE(array->contains(b));
    EXPECT_EQ(array->indexOf(c), 2u);

    const std::size_t live = Ref::liveCount();
    // The array held the last reference to b, so removal destroys it and the live count drops by
    // one.
    EXPECT_TRUE(array->remove(b));
    EXPECT_EQ(Ref::liveCount(), live - 1) << "removal released it";
    EXPECT_EQ(array->count(), 3u);
    array->removeAt(0);
    EXPECT_EQ(texts(array), (std::vector<std::string>{"c", "z"}));
    // A missing item is reported as the count, one past the last valid index.
    EXPECT_EQ(array->indexOf(a), array->count()) << "gone items are not found";
    array->release(); // the rest go with it
}

TEST_F(ContainerTest, DictionaryHasSeparateStringAndIntegerKeys) {
    Dictionary* dictionary = Dictionary::create();
    dictionary->retain();
    dictionary->set("score", Value::create(120));
    dictionary->set(7, String::create("seven"));
    // The integer 7 and the text "7" are different keys, so this does not replace the entry above.
    dictionary->set("7", String::create("text seven"));
    dictionary->set("best", Value::create(3.5f));
    drain();
    EXPECT_EQ(dictionary->count(), 4u);
    EXPECT_EQ(static_cast<String*>(dictionary->object(7))->value(), "seven");
    EXPECT_EQ(static_cast<String*>(dictionary->object("7"))->value(), "text seven");
    EXPECT_EQ(dictionary->object(8), nullptr);
    // Keys come back sorted, not in the order they were set, and the integer key is left out.
    EXPECT_EQ(dictionary->stringKeys(), (std::vector<std::string>{"7", "best", "score"}));

    const std::size_t live = Ref::liveCount();
    // One value is created and the old one destroyed, so the live count ends where it began.
    dictionary->set("score", Value::create(130));
    drain();
    EXPECT_EQ(Ref::liveCount(), live) << "replacing released the old value";
    EXPECT_EQ(static_cast<Value*>(dictionary->object("score"))->asInt(), 130);
    EXPECT_TRUE(dictionary->remove(7));
    EXPECT_FALSE(dictionary->remove(7));
    EXPECT_EQ(Ref::liveCount(), live - 1);
    EXPECT_EQ(dictionary->integerKeys(), std::vector<int>{});
    dictionary->release();
}

TEST_F(ContainerTest, ValuesConvertBetweenKinds) {
    struct Case {
        Value* value;
        Value::Kind kind;
        bool asBool;
        int asInt;
        float asFloat;
    };
    // The values are not retained; they live until TearDown drains the pool. Conversion to int
    // cuts toward zero, so 2.75 gives 2 and -0.5 gives 0, yet -0.5 is still true as a bool. A
    // float too large for an int, such as 1e20, gives INT_MAX.
    const Case cases[] = {
        {Value::create(true), Value::Kind::Bool, true, 1, 1.0f},
        {Value::create(false), Value::Kind::Bool, false, 0, 0.0f},
        {Value::create(-42), Value::Kind::Integer, true, -42, -42.0f},
        {Value::create(0), Value::Kind::Integer, false, 0, 0.0f},
        {Value::create(2.75f), Value::Kind::Float, true, 2, 2.75f},
        {Value::create(-0.5f), Value::Kind::Float, true, 0, -0.5f},
        {Value::create(1e20f), Value::Kind::Float, true, INT_MAX, 1e20f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value->kind(), c.kind);
        EXPECT_EQ(c.value->asBool(), c.asBool) << "as bool of " << c.asFloat;
        EXPECT_EQ(c.value->asInt(), c.asInt) << "as int of " << c.asFloat;
        EXPECT_FLOAT_EQ(c.value->asFloat(), c.asFloat);
    }
}
