#include "engine/platform/MainThreadQueue.h"

#include "engine/base/Current.h"

namespace engine {

namespace {

// Held while the current queue is made or unmade, and while another thread hands work over,
// so a hand-over never reaches a queue that is going away.
std::mutex& handOver() {
    static std::mutex mutex;
    return mutex;
}

// Handed over while no queue existed; under handOver().
std::vector<std::function<void()>>& waiting() {
    static std::vector<std::function<void()>> functions;
    return functions;
}

} // namespace

MainThreadQueue& MainThreadQueue::instance() {
    return Current<MainThreadQueue>::get("MainThreadQueue");
}

MainThreadQueue::MainThreadQueue() {
    std::lock_guard lock(handOver());
    previous_ = Current<MainThreadQueue>::install(this);
    if (previous_ == nullptr) {
        pending_.swap(waiting());
    }
}

MainThreadQueue::~MainThreadQueue() {
    std::lock_guard lock(handOver());
    Current<MainThreadQueue>::restore(this, previous_, "MainThreadQueue");
}

void MainThreadQueue::runOrPost(std::function<void()> function) {
    if (!function) {
        return;
    }
    std::unique_lock lock(handOver());
    MainThreadQueue* queue = Current<MainThreadQueue>::find();
    if (queue == nullptr) {
        waiting().push_back(std::move(function));
        return;
    }
    if (!queue->isEngineThread()) {
        queue->post(std::move(function));
        return;
    }
    // Only the engine thread unmakes the queue, and it is here.
    lock.unlock();
    function();
}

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
