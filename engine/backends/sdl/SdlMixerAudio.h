#pragma once

#include "engine/audio/AudioEngine.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music; // NOLINT(bugprone-reserved-identifier): SDL_mixer's name

namespace engine {

// Effects and music through SDL_mixer at 44100 Hz. Effects decode once and are kept by path;
// each play gets its own channel, with its pan and gain on that channel. A pitch other than
// 1 plays at 1 (SDL_mixer cannot resample on the fly).
class SdlMixerAudio final : public AudioEngine {
  public:
    // Null (with the reason logged) when no audio device opens.
    [[nodiscard]] static std::unique_ptr<SdlMixerAudio> create();
    // The mixer, or a silent engine when no device opens (said once in the log).
    [[nodiscard]] static std::unique_ptr<AudioEngine> createOrSilent();
    ~SdlMixerAudio() override;

    [[nodiscard]] bool isBackgroundMusicPlaying() const override;

  protected:
    void doPreloadEffect(const std::string& fullPath) override;
    unsigned doPlayEffect(const std::string& fullPath, bool loop, float pitch, float pan,
                          float gain) override;
    void doPauseEffect(unsigned id) override;
    void doResumeEffect(unsigned id) override;
    void doStopEffect(unsigned id) override;
    void doPauseAllEffects() override;
    void doResumeAllEffects() override;
    void doStopAllEffects() override;
    void doUnloadEffect(const std::string& fullPath) override;
    void doPreloadMusic(const std::string& fullPath) override;
    void doPlayMusic(const std::string& fullPath, bool loop) override;
    void doPauseMusic() override;
    void doResumeMusic() override;
    void doStopMusic() override;
    void doSetMusicVolume(float volume) override;

  private:
    SdlMixerAudio();

    Mix_Chunk* chunkFor(const std::string& fullPath);
    Mix_Music* musicFor(const std::string& fullPath);
    // The channel still playing the effect with that id, or -1.
    [[nodiscard]] int channelOf(unsigned id) const;

    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_map<std::string, Mix_Music*> music_;
    std::vector<unsigned> channelIds_;
    unsigned lastId_ = 0;
};

} // namespace engine
