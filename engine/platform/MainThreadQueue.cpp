#include "engine/platform/MainThreadQueue.h"

namespace engine {

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue queue;
    return queue;
}

MainThreadQueue::MainThreadQueue() = default;

void MainThreadQueue::post(std::function<void()> function) {
    if (!function) {
        return;
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(function));
}

void MainThreadQueue::runPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    // Run outside the lock: a function may post more work.
    for (auto& function : batch) {
        function();
    }
}

std::size_t MainThreadQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void MainThreadQueue::setEngineThread(std::thread::id id) {
    std::lock_guard lock(mutex_);
    engineThread_ = id;
}

void MainThreadQueue::claimEngineThreadIfNone() {
    std::lock_guard lock(mutex_);
    if (engineThread_ == std::thread::id()) {
        engineThread_ = std::this_thread::get_id();
    }
}

bool MainThreadQueue::isEngineThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == engineThread_;
}

void MainThreadQueue::clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

} // namespace engine
