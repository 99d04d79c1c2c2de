#pragma once

#include "engine/base/TraceValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The QA trace: JSON lines, one per event, off unless the runner opens it. Every line is
// {"frame":F,"t":T,"ev":...} with frame = frames stepped so far and t = frame / 60.0.
// Writers may be called from any thread; lines are written whole under a lock.
class Trace {
  public:
    // Receives each line without its newline.
    using Sink = std::function<void(std::string_view line)>;

    // Truncates and opens path ("-" is standard output). Logs and returns false on failure.
    [[nodiscard]] static bool open(const std::string& path);
    // Sends lines to a function instead of a file (tests).
    static void openSink(Sink sink);
    // False when a line or the close could not be written (a full disk): failure() says why.
    static bool close();
    // The first write that failed, naming the file and the reason; empty while none has.
    static std::string failure();
    static bool enabled() { return isOpen.load(std::memory_order_relaxed); }

    // The director sets the number of frames stepped so far.
    static void setFrame(std::uint64_t frame) { currentFrame.store(frame); }
    static std::uint64_t frame() { return currentFrame.load(); }

    static void scene(std::string_view name);
    static void replace(std::string_view name, float seconds);
    // A core-to-host call; result only for the calls that answer a boolean.
    static void host(std::string_view name, const std::vector<TraceValue>& args,
                     std::optional<bool> result = std::nullopt);
    // A host-to-core entry point; result only for the window-size calls.
    static void hostCall(std::string_view name, const std::vector<TraceValue>& args,
                         std::optional<float> result = std::nullopt);
    // op: preload, playEffect, playMusic, pauseMusic, resumeMusic, stopMusic, pauseEffects,
    // resumeEffects, stopEffects; file where there is one.
    static void audio(std::string_view op, std::optional<std::string_view> file = std::nullopt);
    static void storeSet(std::string_view key, bool value);
    static void storeSet(std::string_view key, std::int32_t value);
    static void storeFlush();
    // A custom event; data absent is written as null.
    static void event(std::string_view name, std::optional<bool> data = std::nullopt);
    static void capture(std::string_view path, bool ok);

  private:
    static inline std::atomic<bool> isOpen{false};
    static inline std::atomic<std::uint64_t> currentFrame{0};
};

} // namespace engine
