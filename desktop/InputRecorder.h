#pragma once

#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace desktop {

// Writes a session's input as a QA script: `seed` and `build` first, then every touch and
// lifecycle change with `frames N` for the steps between them, `quit` at the end. Replayed
// headless with --script, it gives the trace of the session it recorded, byte for byte.
class InputRecorder {
  public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder();

    // Truncates path and writes the header; on failure error() names the file and the reason.
    [[nodiscard]] bool open(const std::string& path, std::uint64_t seed,
                            const std::string& buildId);
    // Queues the touch for the next step, as the window would, and records it.
    void touch(engine::TouchPhase phase, int finger, engine::Vec2 location);
    // Records a lifecycle call made now (between steps).
    void lifecycle(bool background);
    // One step of the game is about to run.
    void stepping() { ++steps_; }
    // Writes the steps since the last input and `quit`, and closes the file. False when a
    // line or the close could not be written (a full disk): error() says why.
    bool finish();
    // The first thing that failed, naming the file and the reason; empty while nothing has.
    [[nodiscard]] const std::string& error() const { return error_; }

  private:
    void line(const std::string& text);
    void fail(const char* what);

    std::string path_;
    std::string error_;
    std::FILE* file_ = nullptr;
    std::uint64_t steps_ = 0;
    std::uint64_t written_ = 0;
};

} // namespace desktop
