#pragma once

#include "desktop/Script.h"

#include <string>
#include <vector>

namespace engine {
class Application;
}

namespace desktop {

class FrameLoop;

// Runs parsed script commands against the director: only `frames` and `wait` step time, every
// other line acts between frames.
class ScriptRunner {
  public:
    struct Setup {
        FrameLoop* loop = nullptr;
        engine::Application* application = nullptr;
        // Ends with '/'; relative capture and dump files go here.
        std::string dataDir;
    };

    explicit ScriptRunner(Setup setup) : setup_(std::move(setup)) {}

    // Runs the commands; then reports the parse error, if any, as the line that stopped the
    // run. Returns the exit status: 0, or 1 after a bad line (printed to standard error).
    int run(const ParsedScript& script);

  private:
    // False with error filled when the line cannot be carried out.
    bool execute(const ScriptCommand& command, std::string& error, bool& quit);
    bool stepFrames(std::uint64_t count);
    [[nodiscard]] std::string dataPath(const std::string& file) const;
    // False with error filled when file, through the links in the data folder, leads out of it.
    bool staysInDataFolder(const std::string& file, std::string& error) const;

    Setup setup_;
    // Fingers of taps whose touch-up goes out after the next stepped frame.
    struct PendingUp {
        int finger;
        float x, y;
    };
    std::vector<PendingUp> pendingUps_;
    // Tap fingers are counted from here, far from the ids scripts pick for down/move/up.
    int nextTapFinger_ = 1000000;
};

} // namespace desktop
