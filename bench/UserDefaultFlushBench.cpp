#include "engine/platform/UserDefault.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh temporary folder holding the game's store (about 20 keys), or "" (the benchmark is
// skipped).
std::string openGameStore(benchmark::State& state) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "cloudstepper-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return {};
    }
    folder += '/';
    engine::UserDefault::instance().useFolder(folder);
    engine::UserDefault& store = engine::UserDefault::instance();
    for (int i = 0; i < 18; ++i) {
        store.setIntegerForKey("cloudstepper_value_" + std::to_string(i), i * 1000);
    }
    store.setBoolForKey("sound_state", false);
    return folder;
}

void closeGameStore(const std::string& folder) {
    engine::UserDefault::instance().useFolder({});
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The least a durable replacement can do: write, sync, rename, sync the folder.
bool rawDurableWrite(const std::string& folder, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = folder + "raw.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), (folder + "raw").c_str()) == 0;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && folderFd >= 0 && ::fsync(folderFd) == 0;
    if (folderFd >= 0) {
        ::close(folderFd);
    }
    return ok;
}

double middle(std::vector<double> values) {
    const auto half = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), half, values.end());
    return *half;
}

// A flush of the game's store against a raw durable write of the same bytes in the same folder,
// alternated pair by pair (and which goes first), because the disk's sync time drifts by
// milliseconds from run to run. Reports the median of the paired ratios flush / raw.
void storeFlushToRawWriteRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string folder = openGameStore(state);
    if (folder.empty()) {
        return;
    }
    engine::UserDefault& store = engine::UserDefault::instance();
    // The raw write writes what the store's last flush wrote (read between timings).
    const auto lastFlushed = [&] {
        std::ifstream in(store.filePath(), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    bool ok = store.flush();
    std::vector<std::uint8_t> bytes = lastFlushed();
    std::vector<double> ratios;
    std::vector<double> flushMs;
    std::vector<double> rawMs;
    std::int32_t counter = 0;
    for (auto _ : state) {
        store.setIntegerForKey("cloudstepper_playCount", ++counter);
        double flushTime = 0;
        double rawTime = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool flushNow = (turn == 0) == (counter % 2 == 0);
            const auto start = Clock::now();
            ok = (flushNow ? store.flush() : rawDurableWrite(folder, bytes)) && ok;
            (flushNow ? flushTime : rawTime) =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (flushNow) {
                state.PauseTiming();
                bytes = lastFlushed();
                state.ResumeTiming();
            }
        }
        flushMs.push_back(flushTime);
        rawMs.push_back(rawTime);
        ratios.push_back(flushTime / rawTime);
    }
    closeGameStore(folder);
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    const double ratio = middle(ratios);
    state.counters["ratio"] = ratio;
    state.counters["flush_ms"] = middle(flushMs);
    state.counters["raw_ms"] = middle(rawMs);
    std::printf("STORE_FLUSH_RATIO %.3f pairs %zu flush_ms %.3f raw_ms %.3f\n", ratio,
                ratios.size(), middle(flushMs), middle(rawMs));
}

// One durable flush of a store the size the game keeps (about 20 keys): temporary file, sync,
// backup link, rename and folder sync, in a fresh temporary folder.
void userDefaultFlush20Keys(benchmark::State& state) {
    const std::string folder = openGameStore(state);
    if (folder.empty()) {
        return;
    }
    engine::UserDefault& store = engine::UserDefault::instance();
    std::int32_t counter = 0;
    for (auto _ : state) {
        store.setIntegerForKey("cloudstepper_playCount", ++counter);
        if (!store.flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    closeGameStore(folder);
}

} // namespace

BENCHMARK(userDefaultFlush20Keys)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(storeFlushToRawWriteRatio)->Iterations(200)->Unit(benchmark::kMillisecond);
