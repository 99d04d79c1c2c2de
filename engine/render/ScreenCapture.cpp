#include "engine/render/ScreenCapture.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/FramePixels.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>

namespace engine {

struct ScreenCapture::Job {
    std::thread worker;
    CaptureCallback callback;
    std::string fullPath;
    bool ok = false;
};

// One drawn frame shared by the captures asked for in it: converted once by whichever worker
// comes first, and handed back for reuse when the last one is done.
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
    static ScreenCapture capture;
    return capture;
}

ScreenCapture::~ScreenCapture() {
    waitForWorkers();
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
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({std::move(callback), fileName});
    }
    // One hook per request; the first to run takes every waiting request.
    Director::instance().runAfterNextDraw(
        [](Renderer& renderer) { instance().afterDraw(renderer); });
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
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs = jobs_;
    }
    for (const auto& job : jobs) {
        if (job->worker.joinable() && job->worker.get_id() != std::this_thread::get_id()) {
            job->worker.join();
        }
    }
}

void ScreenCapture::answer(const std::shared_ptr<Job>& job) {
    if (job->worker.joinable()) {
        job->worker.join();
    }
    ScreenCapture& self = instance();
    {
        std::lock_guard lock(self.mutex_);
        std::erase(self.jobs_, job);
    }
    Trace::capture(job->fullPath, job->ok);
    if (job->callback) {
        job->callback(job->ok, job->fullPath);
    }
}

void ScreenCapture::afterDraw(Renderer& renderer) {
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
        LOG_ERROR("engine", "screen capture: the renderer of this frame keeps no pixels");
    }
    for (Request& request : requests) {
        auto job = std::make_shared<Job>();
        job->callback = std::move(request.callback);
        const std::string& name = request.fileName;
        job->fullPath = !name.empty() && name.front() == '/'
                            ? name
                            : FileUtils::instance().writablePath() + name;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
        }
        // The worker owns the encoding; the job is answered on the engine thread.
        job->worker = std::thread([job, frame, havePixels, wait, writer] {
            if (havePixels && !job->fullPath.empty() && job->fullPath.back() != '/') {
                FramePixels& pixels = *frame->pixels;
                std::call_once(frame->converted, [&pixels] { pixels.toRgba(); });
                // The writer puts the file in place whole or not at all, and says what failed.
                job->ok = writer(job->fullPath, pixels.bytes, pixels.width, pixels.height);
            }
            if (!wait) {
                MainThreadQueue::instance().post([job] { answer(job); });
            }
        });
        if (wait) {
            MainThreadQueue::instance().post([job] { answer(job); });
        }
    }
}

} // namespace engine
