/*
 * Plays effects and music through SDL_mixer, keeping loaded files by path until they are unloaded
 * or the engine is destroyed. Each effect play takes a free channel and a fresh nonzero id, which
 * is stored in channelIds_ at the channel's index. Pausing, resuming or stopping by id looks the
 * channel up there, so an id whose effect has ended does nothing. Music has a single stream and
 * needs no ids.
 */
#include "engine/backends/sdl/SdlMixerAudio.h"

#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Sizes both SDL_mixer's channels and channelIds_, so a channel number it returns is a valid
// index. With 32 effects playing, one more is dropped.
constexpr int channelCount = 32;

// Clamps before scaling to SDL_mixer's 0 to 128 range: 0.4 gives 51, and 1.5 gives 128.
int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LOG_WARN("engine", "no audio subsystem: %s", SDL_GetError());
        return nullptr;
    }
    // Mix_Init returns a mask of the decoders it has, so the MP3 bit is tested. Its absence is
    // only logged, as other formats can still play.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        LOG_WARN("engine", "SDL_mixer has no MP3 decoder: %s", Mix_GetError());
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LOG_WARN("engine", "no audio device opens: %s", Mix_GetError());
        // Undoes the earlier steps in reverse, since no object exists whose destructor would do
        // it.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio());
}

std::unique_ptr<AudioEngine> SdlMixerAudio::createOrSilent() {
    if (auto mixer = create()) {
        return mixer;
    }
    LOG_WARN("engine", "sound is off for this session: playing silently");
    return std::make_unique<SilentAudio>();
}

SdlMixerAudio::SdlMixerAudio() {
    Mix_AllocateChannels(channelCount);
    // 0 marks a channel that has not played yet; doPlayEffect never hands out 0.
    channelIds_.assign(channelCount, 0);
}

SdlMixerAudio::~SdlMixerAudio() {
    // Playback stops before anything is freed, and the device closes only after the chunks and
    // music are gone. Null entries from failed loads are ignored by the free calls.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, chunk] : chunks_) {
        Mix_FreeChunk(chunk);
    }
    for (auto& [path, music] : music_) {
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::chunkFor(const std::string& fullPath) {
    if (fullPath.empty()) {
        return nullptr;
    }
    auto found = chunks_.find(fullPath);
    if (found != chunks_.end()) {
        return found->second;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) {
        LOG_WARN("engine", "cannot decode sound %s: %s", fullPath.c_str(), Mix_GetError());
    }
    // A failure is kept too, so a broken file is not decoded (and reported) on every play.
    chunks_.emplace(fullPath, chunk);
    return chunk;
}

Mix_Music* SdlMixerAudio::musicFor(const std::string& fullPath) {
    if (fullPath.empty()) {
        return nullptr;
    }
    auto found = music_.find(fullPath);
    if (found != music_.end()) {
        return found->second;
    }
    Mix_Music* music = Mix_LoadMUS(fullPath.c_str());
    if (!music) {
        LOG_WARN("engine", "cannot decode music %s: %s", fullPath.c_str(), Mix_GetError());
    }
    // A null for a failed load is kept as well, so later plays return quietly without reading the
    // file again.
    music_.emplace(fullPath, music);
    return music;
}

int SdlMixerAudio::channelOf(unsigned id) const {
    if (id == 0) {
        return -1;
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        if (channelIds_[static_cast<std::size_t>(channel)] == id) {
            // A channel keeps its id after its effect ends, so a match alone is not enough. A
            // paused channel still counts as playing, which lets doResumeEffect find it.
            return Mix_Playing(channel) ? channel : -1;
        }
    }
    return -1;
}

void SdlMixerAudio::doPreloadEffect(const std::string& fullPath) {
    chunkFor(fullPath);
}

unsigned SdlMixerAudio::doPlayEffect(const std::string& fullPath, bool loop, float pitch, float pan,
                                     float gain) {
    Mix_Chunk* chunk = chunkFor(fullPath);
    if (!chunk) {
        return 0;
    }
    if (pitch != 1.0f) {
        LOG_DEBUG("engine", "pitch %g is not supported; %s plays at 1", static_cast<double>(pitch),
                  fullPath.c_str());
    }
    // The last argument counts extra repeats: 0 plays once, -1 loops until halted.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        LOG_DEBUG("engine", "no free channel for %s: %s", fullPath.c_str(), Mix_GetError());
        return 0;
    }
    // A channel's volume outlasts the effect that set it, so each play sets its own.
    Mix_Volume(channel, mixerVolume(gain * effectsVolume()));
    // Only the side away from the pan is lowered: a pan of 0.5 gives left 128 and right 255, and
    // -1 gives 255 and 0.
    const auto side = [](float amount) {
        return static_cast<Uint8>(std::lround(255.0f * std::clamp(amount, 0.0f, 1.0f)));
    };
    // (255, 255) removes the panning effect, so centred effects cost nothing.
    Mix_SetPanning(channel, side(1.0f - pan), side(1.0f + pan));
    // When the counter wraps to 0 it is advanced once more, because 0 means that nothing played.
    const unsigned id = ++lastId_ == 0 ? ++lastId_ : lastId_;
    channelIds_[static_cast<std::size_t>(channel)] = id;
    return id;
}

void SdlMixerAudio::doPauseEffect(unsigned id) {
    if (const int channel = channelOf(id); channel >= 0) {
        Mix_Pause(channel);
    }
}

void SdlMixerAudio::doResumeEffect(unsigned id) {
    if (const int channel = channelOf(id); channel >= 0) {
        Mix_Resume(channel);
    }
}

void SdlMixerAudio::doStopEffect(unsigned id) {
    if (const int channel = channelOf(id); channel >= 0) {
        Mix_HaltChannel(channel);
    }
}

void SdlMixerAudio::doPauseAllEffects() {
    Mix_Pause(-1);
}
void SdlMixerAudio::doResumeAllEffects() {
    Mix_Resume(-1);
}
void SdlMixerAudio::doStopAllEffects() {
    Mix_HaltChannel(-1);
}

void SdlMixerAudio::doUnloadEffect(const std::string& fullPath) {
    auto found = chunks_.find(fullPath);
    if (found == chunks_.end()) {
        return;
    }
    if (found->second) {
        // A chunk may not be freed while a channel plays it.
        for (int channel = 0; channel < channelCount; ++channel) {
            // Mix_GetChunk still reports the last chunk of a finished channel, so Mix_Playing is
            // checked too.
            if (Mix_Playing(channel) && Mix_GetChunk(channel) == found->second) {
                Mix_HaltChannel(channel);
            }
        }
        Mix_FreeChunk(found->second);
    }
    // Erasing a null entry also lets a file that failed be tried again.
    chunks_.erase(found);
}

void SdlMixerAudio::doPreloadMusic(const std::string& fullPath) {
    musicFor(fullPath);
}

void SdlMixerAudio::doPlayMusic(const std::string& fullPath, bool loop) {
    Mix_Music* music = musicFor(fullPath);
    if (!music) {
        return;
    }
    Mix_VolumeMusic(mixerVolume(backgroundMusicVolume()));
    // Music takes a number of plays, not extra repeats, so once is 1 here where effects use 0.
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
        LOG_WARN("engine", "cannot play music %s: %s", fullPath.c_str(), Mix_GetError());
        return;
    }
}

void SdlMixerAudio::doPauseMusic() {
    Mix_PauseMusic();
}
void SdlMixerAudio::doResumeMusic() {
    Mix_ResumeMusic();
}
void SdlMixerAudio::doStopMusic() {
    Mix_HaltMusic();
}

void SdlMixerAudio::doSetMusicVolume(float volume) {
    Mix_VolumeMusic(mixerVolume(volume));
}

bool SdlMixerAudio::isBackgroundMusicPlaying() const {
    // Paused music still counts as playing for SDL_mixer, so the pause is tested separately.
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

} // namespace engine
