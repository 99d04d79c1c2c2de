/*
 * Turns the game's file names into full paths, writes the trace events and hands each call on to
 * the backend's do... override. The backend thus gets a path that is resolved or empty, with pan,
 * gain and volumes already limited. One engine is current at a time: instance fetches it and
 * setInstance swaps it. The two volumes are kept here in the base class and passed down after each
 * change.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/SilentAudio.h"
#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace engine {

AudioEngine& AudioEngine::instance() {
    return Current<AudioEngine>::get("AudioEngine");
}

// Levels set on the old engine are not copied to the new one, as they are fields of the engine
// object.
void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    Owned<AudioEngine>::current("AudioEngine")
        .replace(engine ? std::move(engine) : std::make_unique<SilentAudio>());
}

std::string AudioEngine::resolve(const std::string& file) const {
    std::string path = FileUtils::instance().fullPathForFilename(file);
    if (path.empty()) {
        // Said once per name: the game plays the same effect on every jump.
        static std::mutex mutex;
        static std::set<std::string> reported;
        std::lock_guard lock(mutex);
        // insert reports in second whether the name was new, so later misses of the same name stay
        // quiet.
        if (reported.insert(file).second) {
            LOG_WARN("engine", "sound file not found: %s", file.c_str());
        }
    }
    return path;
}

void AudioEngine::preloadEffect(const std::string& file) {
    Trace::audio("preload", file);
    doPreloadEffect(resolve(file));
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    Trace::audio("playEffect", file);
    // A pan of 1.5 arrives as 1.0 and a gain of -0.2 as 0.0; gain has no upper limit here and
    // pitch passes unchanged.
    return doPlayEffect(resolve(file), loop, pitch, std::clamp(pan, -1.0f, 1.0f),
                        std::max(gain, 0.0f));
}

void AudioEngine::pauseEffect(unsigned id) {
    doPauseEffect(id);
}
void AudioEngine::resumeEffect(unsigned id) {
    doResumeEffect(id);
}
void AudioEngine::stopEffect(unsigned id) {
    doStopEffect(id);
}

void AudioEngine::pauseAllEffects() {
    Trace::audio("pauseEffects");
    doPauseAllEffects();
}

void AudioEngine::resumeAllEffects() {
    Trace::audio("resumeEffects");
    doResumeAllEffects();
}

void AudioEngine::stopAllEffects() {
    Trace::audio("stopEffects");
    doStopAllEffects();
}

void AudioEngine::unloadEffect(const std::string& file) {
    // Bypasses resolve, so a name that is not found logs no warning here and the backend is not
    // called.
    const std::string path = FileUtils::instance().fullPathForFilename(file);
    if (!path.empty()) {
        doUnloadEffect(path);
    }
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    Trace::audio("preload", file);
    doPreloadMusic(resolve(file));
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    Trace::audio("playMusic", file);
    doPlayMusic(resolve(file), loop);
}

void AudioEngine::pauseBackgroundMusic() {
    Trace::audio("pauseMusic");
    doPauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    Trace::audio("resumeMusic");
    doResumeMusic();
}

void AudioEngine::stopBackgroundMusic() {
    Trace::audio("stopMusic");
    doStopMusic();
}

void AudioEngine::setEffectsVolume(float volume) {
    // The clamped value is stored first, so effectsVolume() and the backend agree: 1.4 becomes 1.0
    // for both.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    doSetEffectsVolume(effectsVolume_);
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    doSetMusicVolume(musicVolume_);
}

} // namespace engine
