#pragma once

#include "engine/base/Trace.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/runtime/Runtime.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class GameApplication;
class GameScene;

namespace desktop {
class HeadlessLoop;
}
namespace engine {
class Node;
class Scene;
} // namespace engine

namespace stresstest {

// The real game, launched as the headless runner launches it: the generated resources, silent
// audio, the headless frame loop, a fresh data folder, the random numbers and the clock seeded.
// Two of these in a row in one process start from the same state, so equal seeds give equal
// traces. One at a time.
class HeadlessGame {
  public:
    struct Setup {
        std::uint64_t seed = 1;
        engine::Size device{1080, 1920};
        // Keep every trace line (determinism checks); off, the trace stays closed.
        bool keepTrace = true;
    };

    explicit HeadlessGame(const Setup& setup);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    [[nodiscard]] bool launched() const { return launched_; }

    // One frame, unless the frame loop is stopped (in the background): then nothing at all.
    // True when a frame was stepped. Touch-ups of taps go out after the frames they wait for.
    bool step();
    [[nodiscard]] std::uint64_t framesStepped() const;

    void background();
    void foreground();

    // A new finger goes down at the next stepped frame and up after holdFrames stepped frames,
    // moving by `drift` in each frame it is held.
    void tap(engine::Vec2 location, int holdFrames = 1, engine::Vec2 drift = {});
    // The centre of the node's world bounding box, as tap-node computes it.
    static engine::Vec2 centreOf(const engine::Node& node);
    // A tap-node path from the running scene; null when it leads nowhere.
    [[nodiscard]] static engine::Node* find(std::string_view path);
    [[nodiscard]] static engine::Size window();

    // The running play scene (not during a fade), or null.
    [[nodiscard]] static GameScene* runningGameScene();
    // Children tagged as the pause overlay in the running play scene, or in the play scene a
    // fade is leaving or entering.
    [[nodiscard]] static int pauseOverlays();
    [[nodiscard]] static bool gameUnderWay();

    // Trace lines since the last take, and every line so far.
    std::vector<std::string> takeNewTrace();
    [[nodiscard]] std::vector<std::string> wholeTrace() const;
    // Warnings and errors the engine and the game logged.
    [[nodiscard]] std::vector<std::string> problems() const;

  private:
    // The game's own engine runtime, first so that it goes last, as the runner's does: each
    // game starts from fresh services, whatever ran before it in the test.
    engine::Runtime runtime_;
    struct PendingUp {
        int finger;
        engine::Vec2 location;
        engine::Vec2 drift;
        int framesLeft;
    };

    void traceLine(std::string_view line);

    std::string dataDir_;
    std::unique_ptr<GameApplication> application_;
    std::unique_ptr<desktop::HeadlessLoop> loop_;
    std::vector<PendingUp> pendingUps_;
    int nextFinger_ = 1;
    bool launched_ = false;

    mutable std::mutex mutex_;
    std::vector<std::string> trace_;
    std::size_t taken_ = 0;
    std::vector<std::string> problems_;
};

} // namespace stresstest
