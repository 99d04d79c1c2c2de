#pragma once

#include "engine/audio/AudioEngine.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"
#include "engine/media/FontRasterizer.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace gametest {

// Keeps the audio calls the game makes ("playEffect SE_Jump.mp3") and the music state a player
// would have, so tests can ask what was played and whether music is on.
class RecordingAudio final : public engine::AudioEngine {
  public:
    std::vector<std::string> calls;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override { return hasMusic && !paused; }
    [[nodiscard]] int count(const std::string& call) const;

  protected:
    void doPreloadEffect(const std::string& path) override { record("preloadEffect", path); }
    unsigned doPlayEffect(const std::string& path, bool, float, float, float) override;
    void doPauseEffect(unsigned) override {}
    void doResumeEffect(unsigned) override {}
    void doStopEffect(unsigned) override {}
    void doPauseAllEffects() override { record("pauseEffects", ""); }
    void doResumeAllEffects() override { record("resumeEffects", ""); }
    void doStopAllEffects() override { record("stopEffects", ""); }
    void doUnloadEffect(const std::string&) override {}
    void doPreloadMusic(const std::string& path) override { record("preloadMusic", path); }
    void doPlayMusic(const std::string& path, bool) override;
    void doPauseMusic() override;
    void doResumeMusic() override;
    void doStopMusic() override;

  private:
    void record(const char* op, const std::string& path);
    unsigned lastId = 0;
    bool hasMusic = false;
    bool paused = false;
};

// Text of fontSize pixels high and half as wide per character, so label sizes are known
// without a font file.
class BoxFont final : public engine::FontRasterizer {
  public:
    bool renderText(const std::string& fontPath, int pointSizePixels, const std::string& utf8Text,
                    engine::TextAlignment alignment, engine::DecodedText& out) override;
    bool measure(const std::string& fontPath, int pointSizePixels, const std::string& utf8Text,
                 int& width, int& height) override;
};

// The engine set up as the game's launch does, hermetically: a view with a device frame and
// the fixed-width design resolution, content scale 2, the game's search paths over a temporary
// resource folder (empty sound and font files), a temporary store, a recording audio engine, a
// trace read into memory and every frame the game names in the sprite-frame cache.
class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh view with this frame, its design resolution and content scale 2 (what launch
    // does, by hand).
    static void useDevice(engine::Size framePixels);
    static engine::Size window();

    static void runScene(engine::Scene* scene);
    // Steps frames at 1/60 s; a frame with a capture waiting is drawn by a renderer that keeps
    // pixels.
    static void frames(int count = 1);
    static void seconds(float duration);

    // Touches in window design units. tap: down in one frame, up in the next.
    void tap(engine::Vec2 location);
    void tapNode(const engine::Node* node);
    static void touch(engine::TouchPhase phase, int id, engine::Vec2 location);
    static engine::Rect worldBox(const engine::Node* node);

    // Trace lines since the last clearTrace().
    [[nodiscard]] std::vector<std::string> traceLines(const std::string& fragment) const;
    // The "args" of every host call of that name, as JSON text ("1", "\"T_HELP\"").
    [[nodiscard]] std::vector<std::string> hostArgs(const std::string& name) const;
    [[nodiscard]] int hostCount(const std::string& name) const;
    [[nodiscard]] int storeFlushes() const;
    void clearTrace();

    RecordingAudio* audio = nullptr;
    std::string dataDir;
    std::string resourceDir;
    std::vector<std::string> captured;

  private:
    static void addFrames();
    std::vector<std::string> trace_;
    BoxFont font_;
    int nextTouchId_ = 1;
    std::string root_;
};

} // namespace gametest
