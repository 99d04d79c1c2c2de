#pragma once

#include <memory>
#include <string>

namespace engine {

// The one audio seam. Files are named as the game names them and resolved through the file
// search paths here, so every backend finds the same files; the trace events are written here
// too, so every backend traces alike. Main thread only.
class AudioEngine {
  public:
    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    virtual ~AudioEngine() = default;

    // The engine runtime's audio; a silent one until setInstance installs another.
    static AudioEngine& instance();
    // Replaces (and destroys) the runtime's engine; null restores a silent one.
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    // Effects. Ids are never 0, so 0 can mean "nothing played".
    void preloadEffect(const std::string& file);
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void unloadEffect(const std::string& file);

    // Background music: one track at a time; stopping keeps its data loaded.
    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    [[nodiscard]] virtual bool isBackgroundMusicPlaying() const = 0;

    // 0..1, clamped.
    void setEffectsVolume(float volume);
    [[nodiscard]] float effectsVolume() const { return effectsVolume_; }
    void setBackgroundMusicVolume(float volume);
    [[nodiscard]] float backgroundMusicVolume() const { return musicVolume_; }

  protected:
    // fullPath is "" when the file was not found (already logged); backends then play nothing.
    virtual void doPreloadEffect(const std::string& fullPath) = 0;
    virtual unsigned doPlayEffect(const std::string& fullPath, bool loop, float pitch, float pan,
                                  float gain) = 0;
    virtual void doPauseEffect(unsigned id) = 0;
    virtual void doResumeEffect(unsigned id) = 0;
    virtual void doStopEffect(unsigned id) = 0;
    virtual void doPauseAllEffects() = 0;
    virtual void doResumeAllEffects() = 0;
    virtual void doStopAllEffects() = 0;
    virtual void doUnloadEffect(const std::string& fullPath) = 0;
    virtual void doPreloadMusic(const std::string& fullPath) = 0;
    virtual void doPlayMusic(const std::string& fullPath, bool loop) = 0;
    virtual void doPauseMusic() = 0;
    virtual void doResumeMusic() = 0;
    virtual void doStopMusic() = 0;
    virtual void doSetEffectsVolume(float) {}
    virtual void doSetMusicVolume(float) {}

  private:
    [[nodiscard]] std::string resolve(const std::string& file) const;

    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
};

} // namespace engine
