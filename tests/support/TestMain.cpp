// The main of every test binary: the backends are registered once, as the runner does at
// start-up, and every test runs in an engine runtime of its own.
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/runtime/Runtime.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Made before the fixture is constructed and destroyed after it is, so SetUp and TearDown see
// the test's services and no state passes from one test to the next.
class FreshRuntime final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        runtime_ = std::make_unique<engine::Runtime>();
    }
    void OnTestEnd(const testing::TestInfo&) override { runtime_.reset(); }

    std::unique_ptr<engine::Runtime> runtime_;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::registerSdlBackends();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshRuntime);
    return RUN_ALL_TESTS();
}
