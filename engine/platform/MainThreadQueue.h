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
//
// The engine runtime owns it. A host may call in before the runtime exists (an app's start-up)
// or after it has ended, so threads that do not know whether it lives go through runOrPost:
// what they hand over while there is no queue waits for the next one, and runs in its first
// frame.
class MainThreadQueue {
  public:
    // The engine runtime's queue: for the engine thread, and for threads the runtime's own
    // services start.
    static MainThreadQueue& instance();
    // From any thread at any time: runs the function now on the engine thread, else posts it
    // to the current queue, or with none keeps it for the next queue made.
    static void runOrPost(std::function<void()> function);

    // Becomes the current queue, with what was handed over while there was none.
    MainThreadQueue();
    // Stops being current first, then drops what was not run.
    ~MainThreadQueue();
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
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::thread::id engineThread_;
    // The queue this one took the place of (a game run inside a test), put back at its end.
    MainThreadQueue* previous_ = nullptr;
};

} // namespace engine
