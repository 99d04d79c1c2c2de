// What a screen capture costs the engine thread on a 1080 x 1920 frame: reading the pixels and
// handing them to the encoder (the conversion and encoding run on a worker and are not timed
// here). Offscreen software surface, and an OpenGL window when there is a display.
#include "engine/backends/sdl/GlRenderer.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/ScreenCapture.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

void timeCaptures(benchmark::State& state, engine::Renderer& renderer) {
    using namespace engine;
    renderer.beginFrame(320, 568.9f, Color4B{10, 120, 200, 255});
    renderer.endFrame();
    ScreenCapture& capture = ScreenCapture::instance();
    // A stand-in writer, so the worker does not pile up encodes while the loop runs.
    capture.setPngWriter([](const std::string& path, const std::vector<std::uint8_t>&, int, int) {
        return static_cast<bool>(std::ofstream(path) << "x");
    });
    const std::string path = "/tmp/capture-bench.png";
    for (auto _ : state) {
        capture.request(nullptr, path);
        capture.afterDraw(renderer);
        state.PauseTiming();
        capture.waitForWorkers();
        MainThreadQueue::instance().runPending();
        state.ResumeTiming();
    }
    capture.setPngWriter(nullptr);
    std::remove(path.c_str());
}

void captureMainThreadCost(benchmark::State& state) {
    auto renderer = engine::OffscreenRenderer::create(1080, 1920);
    timeCaptures(state, *renderer);
}

void captureMainThreadCostOpenGl(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    auto renderer = engine::GlRenderer::createHidden(1080, 1920);
    if (!renderer || !renderer->setFrameRect(0, 0, 1080, 1920)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    timeCaptures(state, *renderer);
}

} // namespace

BENCHMARK(captureMainThreadCost)->Unit(benchmark::kMillisecond);
BENCHMARK(captureMainThreadCostOpenGl)->Unit(benchmark::kMillisecond);
