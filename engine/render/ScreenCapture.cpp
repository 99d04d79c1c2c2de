#include "engine/render/ScreenCapture.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/AfterDraw.h"
#include "engine/render/FramePixels.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Renderer.h"

#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

// Captures in hand at once. Each may hold a frame of megabytes until it is written, and the
// game asks for one at a time; a flood beyond this is refused rather than queued.
constexpr std::size_t maxInHand = 8;

bool keepsNoPixels(const Renderer& renderer) {
    return dynamic_cast<const NullRenderer*>(&renderer) != nullptr;
}

} // namespace

struct ScreenCapture::Job {
    CaptureCallback callback;
    std::string fullPath;
    // Null when the frame's pixels could not be read.
    std::shared_ptr<SharedFrame> frame;
    PngWriter writer;
    // Windowed: the worker posts the answer once the file is written.
    bool answerWhenWritten = false;
    bool done = false;
    bool ok = false;
    bool answered = false;
};

// One drawn frame shared by the captures asked for in it: converted once, by the first of them
// to be written, and handed back for reuse when the last one is done.
struct ScreenCapture::SharedFrame {
    std::unique_ptr<FramePixels> pixels;
    std::once_flag converted;

    SharedFrame() = default;
    SharedFrame(const SharedFrame&) = delete;
    SharedFrame& operator=(const SharedFrame&) = delete;
    ~SharedFrame() { instance().recycle(std::move(pixels)); }
};

void captureScreen(CaptureCallback callback, const std::string& fileName) {
    ScreenCapture::instance().request(std::move(callback), fileName);
}

ScreenCapture& ScreenCapture::instance() {
    return Current<ScreenCapture>::get("ScreenCapture");
}

ScreenCapture::ScreenCapture() = default;

ScreenCapture::~ScreenCapture() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    // Frames go back while the spare list still exists; nothing is answered this late.
    for (const auto& job : queue_) {
        job->frame.reset();
    }
    queue_.clear();
}

std::shared_ptr<ScreenCapture::SharedFrame> ScreenCapture::takeFrame() {
    auto frame = std::make_shared<SharedFrame>();
    std::lock_guard lock(mutex_);
    if (spare_.empty()) {
        frame->pixels = std::make_unique<FramePixels>();
    } else {
        frame->pixels = std::move(spare_.back());
        spare_.pop_back();
    }
    return frame;
}

void ScreenCapture::recycle(std::unique_ptr<FramePixels> pixels) {
    // Two are enough for a capture every frame while the last one is still being written.
    constexpr std::size_t keep = 2;
    std::lock_guard lock(mutex_);
    if (pixels && spare_.size() < keep) {
        spare_.push_back(std::move(pixels));
    }
}

void ScreenCapture::request(CaptureCallback callback, const std::string& fileName) {
    Request request{std::move(callback), !fileName.empty() && fileName.front() == '/'
                                             ? fileName
                                             : FileUtils::instance().writablePath() + fileName};
    std::unique_lock lock(mutex_);
    if (inHand() >= maxInHand) {
        // A flood says so once, not once a request.
        const bool firstRefusal = !refusing_;
        refusing_ = true;
        lock.unlock();
        if (firstRefusal) {
            LOG_WARN("engine", "screen capture of %s refused: %zu captures are in hand already",
                     request.fullPath.c_str(), maxInHand);
        }
        answerAtOnce(std::move(request));
        return;
    }
    refusing_ = false;
    requests_.push_back(std::move(request));
    lock.unlock();
    // One hook per request; the first to see a frame with pixels takes every waiting request.
    waitForNextDraw();
}

void ScreenCapture::waitForNextDraw() {
    if (AfterDraw* drawing = AfterDraw::registered()) {
        drawing->runAfterNextDraw(&ScreenCapture::onFrameDrawn);
    } else {
        LOG_ERROR("engine", "screen capture waits for a frame, but nothing draws frames");
    }
}

std::size_t ScreenCapture::inHand() {
    // A job lives on in its answer, queued for the engine thread, until it has run (or was
    // dropped); by then its frame has gone back, so none is freed under the lock here.
    std::erase_if(unanswered_, [](const std::weak_ptr<Job>& weak) {
        const std::shared_ptr<Job> job = weak.lock();
        return !job || job->answered;
    });
    return requests_.size() + unanswered_.size();
}

void ScreenCapture::onFrameDrawn(Renderer& renderer) {
    ScreenCapture& self = instance();
    if (keepsNoPixels(renderer) && self.hasPendingRequest()) {
        waitForNextDraw();
        return;
    }
    self.afterDraw(renderer);
}

bool ScreenCapture::hasPendingRequest() const {
    std::lock_guard lock(mutex_);
    return !requests_.empty();
}

void ScreenCapture::setWaitForEncoder(bool wait) {
    std::lock_guard lock(mutex_);
    waitForEncoder_ = wait;
}

bool ScreenCapture::waitsForEncoder() const {
    std::lock_guard lock(mutex_);
    return waitForEncoder_;
}

void ScreenCapture::setPngWriter(PngWriter writer) {
    std::lock_guard lock(mutex_);
    writer_ = std::move(writer);
}

void ScreenCapture::waitForWorkers() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void ScreenCapture::answerAtOnce(Request request) {
    MainThreadQueue::instance().post([request = std::move(request)] {
        Trace::capture(request.fullPath, false);
        if (request.callback) {
            request.callback(false, request.fullPath);
        }
    });
}

void ScreenCapture::failPendingRequests() {
    std::vector<Request> requests;
    {
        std::lock_guard lock(mutex_);
        requests.swap(requests_);
    }
    for (Request& request : requests) {
        answerAtOnce(std::move(request));
    }
}

void ScreenCapture::answer(const std::shared_ptr<Job>& job) {
    ScreenCapture& self = instance();
    {
        std::unique_lock lock(self.mutex_);
        self.changed_.wait(lock, [&job] { return job->done; });
        job->answered = true;
    }
    Trace::capture(job->fullPath, job->ok);
    if (job->callback) {
        job->callback(job->ok, job->fullPath);
    }
}

void ScreenCapture::afterDraw(Renderer& renderer) {
    if (keepsNoPixels(renderer)) {
        return;
    }
    std::vector<Request> requests;
    bool wait = true;
    PngWriter writer;
    {
        std::lock_guard lock(mutex_);
        if (requests_.empty()) {
            return;
        }
        requests.swap(requests_);
        wait = waitForEncoder_;
        writer = writer_ ? writer_ : PngWriter(&writePng);
    }
    std::shared_ptr<SharedFrame> frame = takeFrame();
    const bool havePixels = renderer.readFrame(*frame->pixels);
    if (!havePixels) {
        LOG_ERROR("engine", "screen capture: the pixels of this frame cannot be read");
    }
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(requests.size());
    for (Request& request : requests) {
        auto job = std::make_shared<Job>();
        job->callback = std::move(request.callback);
        job->fullPath = std::move(request.fullPath);
        job->frame = havePixels ? frame : nullptr;
        job->writer = writer;
        job->answerWhenWritten = !wait;
        jobs.push_back(std::move(job));
    }
    hand(jobs, wait);
}

namespace {

// One picture written, and its frame let go (the worker's step for each job).
template <class Job> void writeJob(Job& job) {
    const std::string& path = job.fullPath;
    if (job.frame && !path.empty() && path.back() != '/') {
        FramePixels& pixels = *job.frame->pixels;
        std::call_once(job.frame->converted, [&pixels] { pixels.toRgba(); });
        // The writer says what failed.
        job.ok = job.writer(path, pixels.bytes, pixels.width, pixels.height);
    } else if (job.frame) {
        LOG_ERROR("engine", "screen capture: no file name in '%s'", path.c_str());
    }
    job.frame.reset();
}

} // namespace

void ScreenCapture::hand(const std::vector<std::shared_ptr<Job>>& jobs, bool wait) {
#if defined(__EMSCRIPTEN__)
    // A page has no threads: each picture is written here, and answered at the next queue
    // step, as a capture that waits for its encoder is.
    (void)wait;
    for (const auto& job : jobs) {
        writeJob(*job);
        {
            std::lock_guard lock(mutex_);
            job->done = true;
            unanswered_.push_back(job);
        }
        MainThreadQueue::instance().post([job] { answer(job); });
    }
    return;
#endif
    bool started = true;
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { work(); });
            } catch (const std::system_error& error) {
                // Answered false; the next capture tries again.
                LOG_ERROR("engine", "screen capture: cannot start its worker: %s", error.what());
                started = false;
            }
        }
        for (const auto& job : jobs) {
            unanswered_.push_back(job);
            if (started) {
                queue_.push_back(job);
            } else {
                job->done = true;
            }
        }
    }
    changed_.notify_all();
    for (const auto& job : jobs) {
        if (!started) {
            job->frame.reset();
        }
        if (wait || !started) {
            MainThreadQueue::instance().post([job] { answer(job); });
        }
    }
}

void ScreenCapture::work() {
    // Below the frame loop, so that waking the worker does not take the engine thread's core
    // in the middle of a frame.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();

        writeJob(*job);
        // Posted before the worker counts as idle, so an answer is in the queue once
        // waitForWorkers returns.
        if (job->answerWhenWritten) {
            MainThreadQueue::instance().post([job] { answer(job); });
        }

        lock.lock();
        job->done = true;
        writing_ = false;
        changed_.notify_all();
        // Let go before waiting again, where no lock is needed to do it.
        lock.unlock();
        job.reset();
        lock.lock();
    }
}

} // namespace engine
