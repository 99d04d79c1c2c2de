#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Renderer;
struct FramePixels;

using CaptureCallback = std::function<void(bool ok, const std::string& fullPath)>;

// Saves the next frame drawn with pixels as a PNG into the writable folder (an absolute name
// is used as it is). The callback runs on the engine thread, at the queued-functions step of
// a later frame, with success and the full path.
void captureScreen(CaptureCallback callback, const std::string& fileName);

// The machinery behind captureScreen. A request waits for the end of a frame drawn by a
// renderer that keeps pixels (frames of the null renderer do not: frame loops draw with
// another while hasPendingRequest says so). There the pixels are copied, as the backend holds
// them, into a buffer kept from earlier captures (the only work on the engine thread); one
// worker converts, encodes and writes them, in order. Headless runs wait for it at the next
// frame's queued functions, so the answer always comes one frame later; windowed runs do not
// wait, and the answer comes at the first frame after the file is written. Only a few
// captures are in hand at once: a request beyond them is answered false at once.
class ScreenCapture {
  public:
    using PngWriter = std::function<bool(
        const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height)>;

    // The engine runtime's captures.
    static ScreenCapture& instance();
    ScreenCapture();
    // Waits for the worker; what it had not answered is dropped.
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    void request(CaptureCallback callback, const std::string& fileName);
    // True while a request waits for a frame drawn with pixels.
    [[nodiscard]] bool hasPendingRequest() const;
    // The end of a drawn frame: waiting requests take its pixels, unless renderer is the null
    // renderer (they go on waiting).
    void afterDraw(Renderer& renderer);
    // For a frame loop that has no renderer with pixels: every waiting request is answered
    // false.
    void failPendingRequests();

    void setWaitForEncoder(bool wait);
    [[nodiscard]] bool waitsForEncoder() const;
    // Tests replace the PNG writer (it is given the final path and must put the file there
    // whole); an empty function restores the backend's.
    void setPngWriter(PngWriter writer);
    // Blocks until the worker has written every capture handed to it (their answers still go
    // through the queue).
    void waitForWorkers();

  private:
    struct Job;
    struct SharedFrame;
    struct Request {
        CaptureCallback callback;
        std::string fullPath;
    };
    static void onFrameDrawn(Renderer& renderer);
    // Asks whatever draws the frames to call onFrameDrawn after its next drawing.
    static void waitForNextDraw();
    static void answer(const std::shared_ptr<Job>& job);
    static void answerAtOnce(Request request);
    void hand(const std::vector<std::shared_ptr<Job>>& jobs, bool wait);
    // Under mutex_.
    [[nodiscard]] std::size_t inHand();
    void work();
    std::shared_ptr<SharedFrame> takeFrame();
    void recycle(std::unique_ptr<FramePixels> pixels);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
    // Captures handed to the worker and not answered yet (with requests_, those in hand). A
    // job whose answer was dropped unrun (a test resetting the queue) no longer counts.
    std::vector<std::weak_ptr<Job>> unanswered_;
    bool refusing_ = false;
    std::deque<std::shared_ptr<Job>> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;
    bool waitForEncoder_ = true;
    PngWriter writer_;
    // Buffers of finished captures: a full frame is megabytes, and a fresh one costs the frame
    // loop its page faults and zeroing again.
    std::vector<std::unique_ptr<FramePixels>> spare_;
};

} // namespace engine
