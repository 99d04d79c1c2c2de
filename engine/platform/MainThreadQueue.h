#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Hands work from other threads (the host's UI thread, the runner's host calls) to the engine
// thread. post() may be called from any thread; runPending() runs on the engine thread at the
// director's frame step 3, paused or not. The game itself never locks: this queue does.
class MainThreadQueue {
  public:
    static MainThreadQueue& instance();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    void post(std::function<void()> function);
    // Runs what was posted before the call, in posting order. Functions posted while these run
    // wait for the next call, so a function that posts itself again cannot stall the frame.
    void runPending();
    [[nodiscard]] std::size_t pendingCount() const;

    // The engine thread is the one that runs the game: the platform names it before it
    // launches anything, so a host thread that calls in first is never taken for it. Until
    // then no thread is, and everything posted waits for the first frame.
    void setEngineThread(std::thread::id id);
    // Where no platform named one (tests), the first thread to step a frame becomes it.
    void claimEngineThreadIfNone();
    [[nodiscard]] bool isEngineThread() const;

    // Drops pending functions without running them.
    void clear();

  private:
    MainThreadQueue();

    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::thread::id engineThread_;
};

} // namespace engine
