// Decodes every generated MP3 and checks its length against assets/manifest.txt, that it is
// audible, and that a loop's last sample runs into its first without a jump.
#include "tools/assetgen/Manifest.h"
#include "tools/assetgen/SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mpg123.h>
#include <vector>

namespace assetgen {
namespace {

// Holds one sample for each moment in time, whatever the channel count, so the number of samples
// over the rate is the length in seconds.
struct Decoded {
    std::vector<float> samples; // first channel
    long rate = 0;
};

// Appends the file's first channel to out.samples. Success is judged by the error text being empty
// at the end, so the caller must pass in an empty string; the tests can share one across sounds
// because they stop at the first failure. Each way out after mpg123_new frees the handle.
bool decode(const std::string& path, Decoded& out, std::string& error) {
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (!handle) {
        error = "mpg123_new failed";
        return false;
    }
    // Set before the file is opened, so it holds for the whole stream. Float output is what makes
    // the cast of the buffer below valid. Gapless decoding drops the silence that MP3 encoding
    // adds at both ends, where the file records it; otherwise the length and the loop's seam would
    // be measured with it.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        error = "cannot open " + path;
        mpg123_delete(handle);
        return false;
    }
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(handle, &out.rate, &channels, &encoding);
    // 65536 bytes are 16384 floats, a whole number of mono or stereo frames, so after a full read
    // the next one again begins with a first channel.
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        err = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        const auto* floats = reinterpret_cast<const float*>(buffer.data());
        // Channels are interleaved, so stepping by their count takes the first one only: indexes
        // 0, 2, 4 for stereo.
        for (size_t i = 0; i < done / sizeof(float); i += static_cast<size_t>(channels)) {
            out.samples.push_back(floats[i]);
        }
        // Looked at only after the samples are stored, because the read that reports the end may
        // still deliver data.
        if (err == MPG123_DONE) {
            break;
        }
        // A new format is a notice, not a failure, so reading goes on.
        if (err != MPG123_OK && err != MPG123_NEW_FORMAT) {
            error = std::string("decode error: ") + mpg123_plain_strerror(err);
            break;
        }
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return error.empty();
}

TEST(GeneratedSound, EverySoundDecodesWithItsLengthAndIsAudible) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    std::string error;
    const auto manifest = Manifest::load(std::string(ASSETGEN_ASSETS) + "/manifest.txt", error);
    ASSERT_TRUE(manifest) << error;
    ASSERT_FALSE(manifest->sounds.empty());
    for (const auto& sound : manifest->sounds) {
        SCOPED_TRACE(sound.file);
        Decoded decoded;
        ASSERT_TRUE(
            decode(std::string(ASSETGEN_RESOURCES) + "/sounds/" + sound.file, decoded, error))
            << error;
        EXPECT_EQ(decoded.rate, 44100);
        // For example, 88200 samples at 44100 Hz are 2 seconds.
        const double seconds = static_cast<double>(decoded.samples.size()) / decoded.rate;
        EXPECT_GE(seconds, sound.minSeconds) << "length " << seconds << " s";
        EXPECT_LE(seconds, sound.maxSeconds) << "length " << seconds << " s";
        double energy = 0;
        float peak = 0;
        for (const float s : decoded.samples) {
            // Summed as double, since a float would lose small squares once the total over many
            // samples has grown large.
            energy += static_cast<double>(s) * s;
            peak = std::max(peak, std::abs(s));
        }
        // The floor of 1 avoids dividing by zero: a file without samples gets an RMS of 0 and
        // fails the next check.
        const double rms = std::sqrt(energy / std::max<std::size_t>(1, decoded.samples.size()));
        // An RMS of 0.03 is about -30.5 dBFS.
        EXPECT_GT(rms, 0.03) << "nearly silent";
        // Float samples may go beyond full scale, so an overshoot shows up here as a value above 1
        // instead of being flattened.
        EXPECT_LE(peak, 1.0f) << "clips";
        if (sound.music && decoded.samples.size() > 2) {
            // The step across the seam must look like any other step of the music.
            std::vector<float> steps;
            for (std::size_t i = 1; i < decoded.samples.size(); ++i) {
                steps.push_back(std::abs(decoded.samples[i] - decoded.samples[i - 1]));
            }
            // Finds the step that about 99.9% of the others do not exceed, without a full sort.
            // With 1000 steps it is the one at index 999, with 100000 the one at index 99900.
            // Using the single largest step would let one sharp drum hit excuse a click at the
            // seam. This reorders steps, but the seam is read from the samples.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
            const float usualLargeStep = steps[steps.size() * 999 / 1000];
            const float seam = std::abs(decoded.samples.front() - decoded.samples.back());
            EXPECT_LE(seam, usualLargeStep) << "the loop clicks at its seam";
        }
    }
}

// Effects at most 6 dB above the quietest music's RMS, so none shouts over any track; and the
// music's peak plus the peaks of the two loudest effects below -1 dBFS, so two effects over the
// music never clip the mix, wherever their peaks fall.
TEST(GeneratedSound, EffectsSitNearTheMusicAndOverlapsKeepHeadroom) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    std::string error;
    const auto manifest = Manifest::load(std::string(ASSETGEN_ASSETS) + "/manifest.txt", error);
    ASSERT_TRUE(manifest) << error;
    std::map<std::string, SoundLevels> music;
    std::map<std::string, SoundLevels> effects;
    for (const auto& sound : manifest->sounds) {
        Decoded decoded;
        ASSERT_TRUE(
            decode(std::string(ASSETGEN_RESOURCES) + "/sounds/" + sound.file, decoded, error))
            << error;
        (sound.music ? music : effects)[sound.file] = SoundLevels::of(decoded.samples);
    }
    // Both groups must hold something: the minimum and maximum of the music are dereferenced
    // below, and the first effect peak is read by index.
    ASSERT_FALSE(music.empty());
    ASSERT_FALSE(effects.empty());
    const auto byRms = [](const auto& a, const auto& b) { return a.second.rmsDb < b.second.rmsDb; };
    const auto byPeak = [](const auto& a, const auto& b) {
        return a.second.peakDb < b.second.peakDb;
    };
    const auto quietest = *std::min_element(music.begin(), music.end(), byRms);
    for (const auto& [file, levels] : effects) {
        // If the quietest track has an RMS of -20 dB, an effect may reach -14 dB.
        EXPECT_LE(levels.rmsDb, quietest.second.rmsDb + 6)
            << file << " (" << levels.describe() << ") against " << quietest.first << " ("
            << quietest.second.describe() << ")";
    }
    std::vector<double> effectPeaks;
    effectPeaks.reserve(effects.size());
    for (const auto& [file, levels] : effects) {
        // Decibels cannot be added to sum signals, so peaks go back to amplitudes first: -6.02 dB
        // becomes 0.5.
        effectPeaks.push_back(std::pow(10.0, levels.peakDb / 20));
    }
    // Sorted from loudest to quietest, so the first two entries are the worst pair.
    std::sort(effectPeaks.begin(), effectPeaks.end(), std::greater<>());
    const double loudestMusic =
        std::pow(10.0, std::max_element(music.begin(), music.end(), byPeak)->second.peakDb / 20);
    // Adds the amplitudes as if all peaks fell on one sample. Music at 0.5 with effects at 0.2 and
    // 0.15 gives 0.85, or -1.4 dBFS, which passes; the limit of -1 is an amplitude of about 0.89.
    // With a single effect the last term is 0.
    const double overlap =
        loudestMusic + effectPeaks[0] + (effectPeaks.size() > 1 ? effectPeaks[1] : 0);
    EXPECT_LT(20 * std::log10(overlap), -1.0) << "music and two effects at their peaks";
}

} // namespace
} // namespace assetgen
