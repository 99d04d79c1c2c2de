#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Renderer;
struct FramePixels;

using CaptureCallback = std::function<void(bool ok, const std::string& fullPath)>;

// Saves the next drawn frame as a PNG into the writable folder (an absolute name is used as
// it is). The callback runs on the engine thread, at the queued-functions step of a later
// frame, with success and the full path.
void captureScreen(CaptureCallback callback, const std::string& fileName);

// The machinery behind captureScreen. After the frame is drawn the frame loop calls
// afterDraw with the renderer that drew it: the pixels are copied there, as the backend holds
// them, into a buffer kept from earlier captures (the only work on the engine thread); a
// worker converts, encodes and writes them. Headless runs wait for the worker at
// the next frame's queued functions, so the answer always comes one frame later; windowed
// runs do not wait, and the answer comes at the first frame after the file is written.
class ScreenCapture {
  public:
    using PngWriter = std::function<bool(
        const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height)>;

    static ScreenCapture& instance();
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    void request(CaptureCallback callback, const std::string& fileName);
    // True while a request waits for a drawn frame: headless frame loops draw such a frame
    // with a renderer that keeps pixels.
    [[nodiscard]] bool hasPendingRequest() const;
    void afterDraw(Renderer& renderer);

    void setWaitForEncoder(bool wait);
    [[nodiscard]] bool waitsForEncoder() const;
    // Tests replace the PNG writer (it is given the final path and must put the file there
    // whole); an empty function restores the backend's.
    void setPngWriter(PngWriter writer);
    // Blocks until every worker has finished (their answers still go through the queue).
    void waitForWorkers();

  private:
    struct Job;
    struct SharedFrame;
    ScreenCapture() = default;
    static void answer(const std::shared_ptr<Job>& job);
    std::shared_ptr<SharedFrame> takeFrame();
    void recycle(std::unique_ptr<FramePixels> pixels);

    mutable std::mutex mutex_;
    struct Request {
        CaptureCallback callback;
        std::string fileName;
    };
    std::vector<Request> requests_;
    std::vector<std::shared_ptr<Job>> jobs_;
    bool waitForEncoder_ = true;
    PngWriter writer_;
    // Buffers of finished captures: a full frame is megabytes, and a fresh one costs the frame
    // loop its page faults and zeroing again.
    std::vector<std::unique_ptr<FramePixels>> spare_;
};

} // namespace engine
