#include "engine/backends/sdl/SdlMixerAudio.h"

#include "tests/engine/audio/AudioTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;

// A mono 16-bit 44100 Hz WAV of a 440 Hz tone at half scale.
std::vector<std::uint8_t> toneWav(double seconds) {
    const std::uint32_t rate = 44100;
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> out;
    // Sized up front: GCC 12 at -O2 misreads the first insert into an empty vector as an
    // overflow.
    out.reserve(44 + std::size_t{samples} * 2);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * 440.0 * i / rate);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
    return out;
}

// Reads what the disk driver wrote so far (signed 16-bit samples).
class DiskOutput {
  public:
    explicit DiskOutput(std::string path) : path_(std::move(path)) {}
    [[nodiscard]] std::uintmax_t size() const {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path_, error);
        return error ? 0 : bytes;
    }
    // The loudest sample written from byte `from` on.
    [[nodiscard]] int peakSince(std::uintmax_t from) const {
        int peak = 0;
        forEachSampleSince(from, [&](int sample) { peak = std::max(peak, std::abs(sample)); });
        return peak;
    }
    // Samples (of either channel) at full scale, from byte `from` on.
    [[nodiscard]] std::size_t fullScaleSince(std::uintmax_t from) const {
        std::size_t count = 0;
        forEachSampleSince(
            from, [&](int sample) { count += sample == INT16_MAX || sample == INT16_MIN ? 1 : 0; });
        return count;
    }

  private:
    template <class Visit> void forEachSampleSince(std::uintmax_t from, Visit visit) const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from & ~std::uintmax_t{1}));
        char pair[2];
        while (in.read(pair, 2)) {
            visit(static_cast<int>(static_cast<std::int16_t>(
                static_cast<std::uint8_t>(pair[0]) | (static_cast<std::uint8_t>(pair[1]) << 8))));
        }
    }

    std::string path_;
};

class SdlMixerAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        outputPath = resources.path() + "/output.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", outputPath.c_str(), 1);
        resources.write("tone.wav", toneWav(0.5));
        audio = SdlMixerAudio::create();
        if (!audio) {
            GTEST_SKIP() << "SDL's disk audio driver is not available";
        }
    }
    void TearDown() override {
        audio.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // The peak of what is written during `window`, after letting `settle` pass so buffers
    // mixed before the last call have drained.
    int peakOver(std::chrono::milliseconds window, std::chrono::milliseconds settle = 150ms) {
        std::this_thread::sleep_for(settle);
        const auto from = output().size();
        std::this_thread::sleep_for(window);
        return output().peakSince(from);
    }
    DiskOutput output() const { return DiskOutput(outputPath); }

    testing::TemporaryResources resources;
    std::string outputPath;
    std::unique_ptr<SdlMixerAudio> audio;
};

// Half scale is 16383; mixing at full volume keeps it well above this.
constexpr int audible = 8000;
constexpr int silent = 16;

TEST_F(SdlMixerAudioTest, EffectsSoundUntilPausedOrStopped) {
    EXPECT_LT(peakOver(200ms, 0ms), silent) << "output before anything plays";
    const unsigned id = audio->playEffect("tone.wav", true);
    ASSERT_NE(id, 0u);
    EXPECT_GT(peakOver(350ms), audible) << "a looping effect must reach the output";
    audio->pauseAllEffects();
    EXPECT_LT(peakOver(300ms), silent) << "paused effects must be silent";
    audio->resumeAllEffects();
    EXPECT_GT(peakOver(300ms), audible) << "resumed effects must sound again";
    audio->stopEffect(id);
    EXPECT_LT(peakOver(300ms), silent) << "a stopped effect must be silent";
}

TEST_F(SdlMixerAudioTest, MusicSoundsUntilPausedOrStoppedAndReportsIt) {
    audio->playBackgroundMusic("tone.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_GT(peakOver(350ms), audible) << "looping music must reach the output";
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_LT(peakOver(300ms), silent) << "paused music must be silent";
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_GT(peakOver(300ms), audible) << "resumed music must sound again";
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_LT(peakOver(300ms), silent) << "stopped music must be silent";
    // A stopped track starts again from its kept data.
    audio->playBackgroundMusic("tone.wav", true);
    EXPECT_GT(peakOver(300ms), audible) << "music played again after a stop must sound";
}

// The game's own sounds as a fast climb plays them: the in-game music, a jump every 120 ms (so
// each runs into the next), twice a super item's jump with a jump, and the zap and the fall of
// the end over the music, all at the gain the game plays them at. The mix keeps its peaks
// below -1 dBFS.
TEST_F(SdlMixerAudioTest, AClimbsMixStaysBelowFullScale) {
    const std::string sounds = std::string(CLOUDSTEPPER_RESOURCES) + "/sounds/";
    ASSERT_TRUE(std::filesystem::is_regular_file(sounds + "SE_Jump.mp3"))
        << sounds << " has no sounds: build the `resources` target";
    const auto play = [&](const char* name) {
        EXPECT_NE(audio->playEffect(sounds + name, false, 1.0f, 0.0f, 1.0f), 0u) << name;
    };
    const auto from = output().size();
    audio->playBackgroundMusic(sounds + "BGM_InGame.mp3", true);
    for (int beat = 0; beat < 24; ++beat) {
        play("SE_Jump.mp3");
        if (beat == 8 || beat == 16) {
            play("SE_SpecialJump.mp3");
        }
        std::this_thread::sleep_for(120ms);
    }
    play("SE_Biribiri.mp3");
    play("SE_Fall.mp3");
    std::this_thread::sleep_for(1000ms);
    const int peak = output().peakSince(from);
    EXPECT_GT(peak, audible / 4) << "the climb must reach the output";
    EXPECT_EQ(output().fullScaleSince(from), 0u) << "samples clipped at full scale";
    // -1 dBFS
    EXPECT_LT(peak, 29204) << "peak " << 20 * std::log10(peak / 32767.0) << " dBFS";
}

} // namespace
} // namespace engine
