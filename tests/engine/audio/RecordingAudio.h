/*
 * Stands in for a real audio backend in tests. Tests use the public AudioEngine functions, which
 * pass their work to the overrides here; each override appends a line of text to one shared list,
 * so the list shows both the order and the arguments after the base class has processed them.
 */
#pragma once

#include "engine/audio/AudioEngine.h"

#include <string>
#include <vector>

namespace engine::testing {

// An audio backend that writes down what reached it, in order, one line per call.
class RecordingAudio final : public AudioEngine {
  public:
    std::vector<std::string> calls;
    // Within this class only playing and stopping music change this; pause and resume are just
    // recorded.
    bool musicPlaying = false;

    [[nodiscard]] bool isBackgroundMusicPlaying() const override { return musicPlaying; }

  protected:
    void doPreloadEffect(const std::string& path) override {
        calls.push_back("preloadEffect " + path);
    }
    unsigned doPlayEffect(const std::string& path, bool loop, float pitch, float pan,
                          float gain) override {
        // std::to_string writes a bool as 0 or 1 and a float with six decimals, so expected lines
        // need "loop=0" and "pitch=1.000000".
        calls.push_back("playEffect " + path + " loop=" + std::to_string(loop) +
                        " pitch=" + std::to_string(pitch) + " pan=" + std::to_string(pan) +
                        " gain=" + std::to_string(gain));
        // The line just added is counted, so ids start at 1 or higher and differ between plays.
        return static_cast<unsigned>(calls.size());
    }
    void doPauseEffect(unsigned id) override {
        calls.push_back("pauseEffect " + std::to_string(id));
    }
    void doResumeEffect(unsigned id) override {
        calls.push_back("resumeEffect " + std::to_string(id));
    }
    void doStopEffect(unsigned id) override { calls.push_back("stopEffect " + std::to_string(id)); }
    void doPauseAllEffects() override { calls.push_back("pauseAllEffects"); }
    void doResumeAllEffects() override { calls.push_back("resumeAllEffects"); }
    void doStopAllEffects() override { calls.push_back("stopAllEffects"); }
    void doUnloadEffect(const std::string& path) override {
        calls.push_back("unloadEffect " + path);
    }
    void doPreloadMusic(const std::string& path) override {
        calls.push_back("preloadMusic " + path);
    }
    void doPlayMusic(const std::string& path, bool loop) override {
        calls.push_back("playMusic " + path + " loop=" + std::to_string(loop));
        // An empty path means the file was not found, so no music counts as playing.
        musicPlaying = !path.empty();
    }
    void doPauseMusic() override { calls.push_back("pauseMusic"); }
    void doResumeMusic() override { calls.push_back("resumeMusic"); }
    void doStopMusic() override {
        calls.push_back("stopMusic");
        musicPlaying = false;
    }
};

} // namespace engine::testing
