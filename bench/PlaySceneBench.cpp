#include "bench/PlaySceneSetup.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// One frame of the play scene mid-climb: fifteen filled rows, the player jumping through taps
// on alternate sides, the camera following, the null renderer counting. A game that ends is
// replaced by a new one outside the timed part.
void playSceneFrame(benchmark::State& state) {
    if (!bench::launchGame(state)) {
        return;
    }
    NullRenderer renderer;
    GameScene* scene = bench::startGame(renderer);
    bench::Tapper tapper;
    long long games = 1;
    for (auto _ : state) {
        if (scene->getIsGameOver()) {
            state.PauseTiming();
            scene = bench::startGame(renderer);
            ++games;
            state.ResumeTiming();
        }
        tapper.beforeFrame();
        Director::instance().stepFrame(renderer);
    }
    state.counters["games"] = static_cast<double>(games);
    state.counters["quads"] = static_cast<double>(renderer.lastFrameStats().quads);
    Director::instance().resetForTests();
}

} // namespace

BENCHMARK(playSceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
