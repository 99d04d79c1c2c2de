// The main of every test binary: the backends are registered once, as the runner does at
// start-up, then the tests run.
#include "engine/backends/sdl/SdlBackends.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::registerSdlBackends();
    return RUN_ALL_TESTS();
}
