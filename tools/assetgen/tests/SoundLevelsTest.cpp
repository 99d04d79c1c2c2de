#include "tools/assetgen/SoundLevels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace assetgen {
namespace {

std::vector<float> sine(float amplitude) {
    std::vector<float> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 441.0 *
                                                             static_cast<double>(i) / 44100));
    }
    return samples;
}

TEST(SoundLevels, PeakAndRmsAreDecibelsOfFullScale) {
    const SoundLevels full = SoundLevels::of(sine(1.0f));
    EXPECT_NEAR(full.peakDb, 0, 0.01);
    EXPECT_NEAR(full.rmsDb, -3.01, 0.01); // a sine's RMS is its peak over the root of two
    const SoundLevels half = SoundLevels::of(sine(0.5f));
    EXPECT_NEAR(half.peakDb, -6.02, 0.01);
    EXPECT_NEAR(half.rmsDb, -9.03, 0.01);
    EXPECT_EQ(half.describe(), "peak -6.0 dBFS, RMS -9.0 dBFS");
    // One loud sample in silence: the peak sees it, the RMS hardly does.
    std::vector<float> click(44100, 0.0f);
    click[100] = -0.5f;
    const SoundLevels clicked = SoundLevels::of(click);
    EXPECT_NEAR(clicked.peakDb, -6.02, 0.01);
    EXPECT_LT(clicked.rmsDb, -50);
    EXPECT_TRUE(std::isinf(SoundLevels::of({}).rmsDb));
}

} // namespace
} // namespace assetgen
