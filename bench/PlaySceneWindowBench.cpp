// The play scene mid-climb drawn into a real 1080 x 1920 window, vsync off, through each window
// backend: a timed frame is the director's whole frame (input, logic, draw) plus present. Needs
// a display (xvfb-run); prints a RESULT line and reports the median as its manual time.
#include "bench/PlaySceneSetup.h"
#include "bench/SpriteWorkload.h"
#include "engine/backends/sdl/GlRenderer.h"
#include "engine/backends/sdl/SdlRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace engine;

namespace {

// The frames are measured by timeFrames before the benchmark loop starts; the loop itself draws
// nothing and only hands over the median.
void playSceneWindowFrame(benchmark::State& state) {
    const bool openGl = state.range(0) == 0;
    // The hint is read when a renderer is created, so it has to be set before either backend is
    // made.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    SDL_Window* window =
        openGl ? GlRenderer::createWindow("play scene", 0, 0, 1080, 1920, SDL_WINDOW_SHOWN)
               : SDL_CreateWindow("play scene", 0, 0, 1080, 1920, SDL_WINDOW_SHOWN);
    std::unique_ptr<WindowRenderer> windowRenderer;
    if (window) {
        if (openGl) {
            windowRenderer = GlRenderer::create(window, false);
        } else {
            windowRenderer = SdlRenderer::create(window, false);
        }
    }
    // The order matters: the frame rectangle needs a renderer, and the game is launched only once
    // the window can be drawn to. A failed launch sets its own skip message.
    if (!windowRenderer || !windowRenderer->setFrameRect(0, 0, 1080, 1920) ||
        !bench::launchGame(state)) {
        if (!windowRenderer) {
            state.SkipWithError("no window renderer");
        }
        windowRenderer.reset();
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    Renderer& renderer = windowRenderer->renderer();
    GameScene* scene = bench::startGame(renderer);
    bench::Tapper tapper;
    long long games = 1;
    // The first callback is the frame being measured. The second empties the event queue and
    // replaces a finished game; both capture by reference, so the new scene and the game count are
    // seen here and after the run.
    const std::vector<double> times = bench::timeFrames(
        [&] {
            tapper.beforeFrame();
            Director::instance().stepFrame(renderer);
            windowRenderer->present();
        },
        [&] {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            if (scene->getIsGameOver()) {
                scene = bench::startGame(renderer);
                ++games;
            }
        });
    bench::printResult(std::string("cloudstepper-") + windowRenderer->backendName() + "(Xvfb)",
                       "play scene mid-climb 1080x1920", 1, times);
    for (auto _ : state) {
        // Manual time is in seconds and the samples are in milliseconds: a median of 8 becomes
        // 0.008.
        state.SetIterationTime(bench::median(times) / 1000.0);
    }
    state.counters["games"] = static_cast<double>(games);
    // These two counters describe the last frame drawn, not an average over the run.
    state.counters["quads"] = static_cast<double>(renderer.lastFrameStats().quads);
    state.counters["drawCalls"] = static_cast<double>(renderer.lastFrameStats().drawCalls);
    // The director is reset while the renderer still exists; then the renderer, its window and the
    // video subsystem go in reverse order of creation.
    Director::instance().resetForTests();
    windowRenderer.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

// backend: 0 OpenGL, 1 SDL_Renderer.
BENCHMARK(playSceneWindowFrame)
    ->ArgName("backend")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
