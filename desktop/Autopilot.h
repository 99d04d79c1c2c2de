#pragma once

#include "desktop/AutopilotPolicy.h"
#include "desktop/SceneView.h"
#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace desktop {

// Plays the game as a player would: each frame it reads the running scene through its
// dump-level view and taps through the touch path scripts use. It starts games (the title's
// start button, the play scene's first tap), climbs by its policy, and after the result screen
// either taps retry for the next game or stops. Each finished climb is one JSON line.
class Autopilot {
  public:
    // Queues a touch for the next stepped frame (the director's queue, maybe through a
    // recorder).
    using TouchOut = std::function<void(engine::TouchPhase, int finger, engine::Vec2)>;

    struct Setup {
        std::unique_ptr<AutopilotPolicy> policy;
        std::string policyName;
        std::uint64_t seed = 0;
        int games = 1;
        TouchOut touch;
        // Where the per-game lines go (standard output by default).
        std::FILE* out = stdout;
    };

    // One finished climb, as its summary line says.
    struct RowSeen {
        int row = 0;
        int enemies = 0;
        int items = 0;
        long long score = 0;
        double seconds = 0;
    };
    struct GameResult {
        int game = 0;
        long long height = 0;
        std::int64_t frames = 0;
        std::int64_t endFrame = 0;
        std::string cause;
        int items = 0;
        int taps = 0;
        std::vector<RowSeen> rows;
    };

    explicit Autopilot(Setup setup);

    // Why the autopilot cannot play on a device frame of this size, or empty when it can.
    [[nodiscard]] static std::string cannotPlayOn(int deviceWidth, int deviceHeight);

    // Called before every stepped frame: reads the scene and queues this frame's touches.
    void beforeStep(engine::Node* runningScene);
    // Every game asked for has ended and the result screen is showing.
    [[nodiscard]] bool finished() const { return finished_; }
    // Ends a climb that is still going when the run stops (cause "cap"); its line is written.
    void stop();
    [[nodiscard]] const std::vector<GameResult>& results() const { return results_; }

    // The JSON line of one climb (no newline).
    [[nodiscard]] std::string summaryLine(const GameResult& result) const;

  private:
    enum class Screen { Other, Title, Play, Result };

    void tap(engine::Vec2 where);
    void tapNode(engine::Node& scene, const char* path);
    void onTitle(engine::Node& scene);
    void onPlay(engine::Node& scene);
    void onResult(engine::Node& scene);
    void climb(const NodeView& scene, const NodeView& stage);
    void watchRows(const NodeView& enemyLayer, long long score);
    void finishGame(const std::string& cause);

    Setup setup_;
    std::int64_t frame_ = 0;
    Screen screen_ = Screen::Other;
    std::int64_t screenSince_ = 0;
    std::int64_t lastScreenTap_ = -1000;
    int nextFinger_ = 2000000;
    struct PendingUp {
        int finger;
        engine::Vec2 where;
    };
    std::vector<PendingUp> pendingUps_;

    // The climb in progress.
    enum class Climb { Waiting, Climbing, Over };
    Climb climb_ = Climb::Waiting;
    std::int64_t climbStart_ = 0;
    std::int64_t overFrame_ = 0;
    std::int64_t lastTap_ = -1000;
    bool diedOnEnemy_ = false;
    engine::Rect previousPlayer_;
    bool havePrevious_ = false;
    std::array<float, 16> rowY_{};
    std::array<int, 16> rowItems_{};
    bool rowsKnown_ = false;
    GameResult current_;

    std::vector<GameResult> results_;
    int gamesStarted_ = 0;
    bool finished_ = false;
};

} // namespace desktop
