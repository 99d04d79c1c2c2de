/*
 * Puts the player's effect and music switches between the game and the audio engine. Both flags
 * are read from the store when the instance is first requested, and they gate whatever starts or
 * resumes sound, while pausing and stopping go straight through. Changing a switch updates the
 * flag, writes it to the store and then adjusts what is playing.
 */
#include "Classes/Utils/SoundManager.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/UserDefault.h"

using engine::AudioEngine;
using engine::UserDefault;

namespace {
constexpr const char* soundStateKey = "sound_state";
constexpr const char* musicStateKey = "music_state";
SoundManager* instance = nullptr;
} // namespace

SoundManager* SoundManager::getInstance() {
    if (!instance) {
        instance = new SoundManager();
        instance->init();
    }
    return instance;
}

void SoundManager::resetForTests() {
    // Pointers taken from getInstance earlier are dead after this; the next call builds a new
    // instance from the stored flags.
    delete instance;
    instance = nullptr;
}

bool SoundManager::init() {
    // The flags mean "off", so the false default leaves sound and music on when nothing is stored.
    soundOff = UserDefault::instance().getBoolForKey(soundStateKey, false);
    musicOff = UserDefault::instance().getBoolForKey(musicStateKey, false);
    return true;
}

unsigned SoundManager::playSound(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    if (soundOff) {
        return 0;
    }
    return AudioEngine::instance().playEffect(file, loop, pitch, pan, gain);
}

void SoundManager::pauseAllSound() {
    AudioEngine::instance().pauseAllEffects();
}

void SoundManager::resumeAllSound() {
    if (!soundOff) {
        AudioEngine::instance().resumeAllEffects();
    }
}

void SoundManager::stopAllSound() {
    AudioEngine::instance().stopAllEffects();
}

void SoundManager::playBackgroundMusic(const std::string& file, bool loop) {
    // With music off the request is dropped, not remembered, so switching music on later does not
    // start this file.
    if (!musicOff) {
        AudioEngine::instance().playBackgroundMusic(file, loop);
    }
}

void SoundManager::pauseBackgroundMusic() {
    AudioEngine::instance().pauseBackgroundMusic();
}

void SoundManager::resumeBackgroundMusic() {
    if (!musicOff) {
        AudioEngine::instance().resumeBackgroundMusic();
    }
}

void SoundManager::stopBackgroundMusic() {
    AudioEngine::instance().stopBackgroundMusic();
}

bool SoundManager::isBackgroundMusicPlaying() const {
    return AudioEngine::instance().isBackgroundMusicPlaying();
}

void SoundManager::pauseAll() {
    pauseBackgroundMusic();
    pauseAllSound();
}

void SoundManager::resumeAll() {
    resumeAllSound();
    resumeBackgroundMusic();
}

void SoundManager::setSoundEnable(bool on) {
    soundOff = !on;
    saveSoundState();
    // Effects are stopped outright, so switching them on again does not bring back the ones that
    // were playing.
    if (!on) {
        stopAllSound();
    }
}

bool SoundManager::setBackgroundMusicEnable(bool on) {
    // Has to change before the resume below, which does nothing while musicOff is set.
    musicOff = !on;
    saveBackgroundMusicState();
    if (on) {
        resumeBackgroundMusic();
        return isBackgroundMusicPlaying();
    }
    // Music is paused rather than stopped, so that switching it on again can resume it.
    if (isBackgroundMusicPlaying()) {
        pauseBackgroundMusic();
    }
    return false;
}

void SoundManager::saveSoundState() {
    UserDefault::instance().setBoolForKey(soundStateKey, soundOff);
}

void SoundManager::saveBackgroundMusicState() {
    UserDefault::instance().setBoolForKey(musicStateKey, musicOff);
}
