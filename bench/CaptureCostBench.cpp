// What a screen capture costs the engine thread on a 1080 x 1920 frame: reading the pixels and
// handing them to the encoder (the encoding itself runs on a worker and is not timed here).
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/ScreenCapture.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void captureMainThreadCost(benchmark::State& state) {
    using namespace engine;
    auto renderer = OffscreenRenderer::create(1080, 1920);
    renderer->beginFrame(320, 568.9f, Color4B{10, 120, 200, 255});
    renderer->endFrame();
    ScreenCapture& capture = ScreenCapture::instance();
    // A stand-in writer, so the workers do not pile up encodes while the loop runs.
    capture.setPngWriter([](const std::string& path, const std::vector<std::uint8_t>&, int, int) {
        return static_cast<bool>(std::ofstream(path) << "x");
    });
    const std::string path = "/tmp/capture-bench.png";
    for (auto _ : state) {
        capture.request(nullptr, path);
        capture.afterDraw(*renderer);
        state.PauseTiming();
        capture.waitForWorkers();
        MainThreadQueue::instance().runPending();
        state.ResumeTiming();
    }
    capture.setPngWriter(nullptr);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(captureMainThreadCost)->Unit(benchmark::kMillisecond);
