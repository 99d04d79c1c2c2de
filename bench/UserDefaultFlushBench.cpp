#include "engine/platform/UserDefault.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One durable flush of a store the size the game keeps (about 20 keys): temporary file, sync,
// backup link, rename and folder sync, in a fresh temporary folder.
void userDefaultFlush20Keys(benchmark::State& state) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "cloudstepper-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    engine::UserDefault::resetForTests(folder);
    engine::UserDefault& store = engine::UserDefault::instance();
    for (int i = 0; i < 18; ++i) {
        store.setIntegerForKey("cloudstepper_value_" + std::to_string(i), i * 1000);
    }
    store.setBoolForKey("sound_state", false);
    std::int32_t counter = 0;
    for (auto _ : state) {
        store.setIntegerForKey("cloudstepper_playCount", ++counter);
        if (!store.flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    engine::UserDefault::resetForTests();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

BENCHMARK(userDefaultFlush20Keys)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
