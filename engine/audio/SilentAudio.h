#pragma once

#include "engine/audio/AudioEngine.h"

#include <string>

namespace engine {

// Plays nothing but keeps the state a player would have, so the game behaves the same with
// no audio device and in headless runs: music that was started is "playing" until paused or
// stopped (a track that cannot be found never plays), and every effect gets a fresh id.
class SilentAudio : public AudioEngine {
  public:
    [[nodiscard]] bool isBackgroundMusicPlaying() const override { return hasMusic_ && !paused_; }

  protected:
    void doPreloadEffect(const std::string&) override {}
    unsigned doPlayEffect(const std::string& fullPath, bool, float, float, float) override {
        return fullPath.empty() ? 0 : ++lastId_;
    }
    void doPauseEffect(unsigned) override {}
    void doResumeEffect(unsigned) override {}
    void doStopEffect(unsigned) override {}
    void doPauseAllEffects() override {}
    void doResumeAllEffects() override {}
    void doStopAllEffects() override {}
    void doUnloadEffect(const std::string&) override {}
    void doPreloadMusic(const std::string&) override {}
    void doPlayMusic(const std::string& fullPath, bool) override {
        hasMusic_ = !fullPath.empty();
        paused_ = false;
    }
    void doPauseMusic() override { paused_ = hasMusic_; }
    void doResumeMusic() override { paused_ = false; }
    void doStopMusic() override {
        hasMusic_ = false;
        paused_ = false;
    }

  private:
    unsigned lastId_ = 0;
    bool hasMusic_ = false;
    bool paused_ = false;
};

} // namespace engine
