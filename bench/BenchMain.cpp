// The benchmarks' main: the backends are registered once, as the runner does at start-up, and
// the benchmarks run in one engine runtime.
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    engine::registerSdlBackends();
    const engine::Runtime runtime;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
