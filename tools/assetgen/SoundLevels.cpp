/*
 * Measures a sound's peak and RMS in one pass over its samples and formats both as text.
 */
#include "tools/assetgen/SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace assetgen {

namespace {

// Full scale 1.0 gives 0 dB and 0.5 gives about -6.0; zero is answered without taking its
// logarithm.
double decibels(double amplitude) {
    return amplitude > 0 ? 20 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

} // namespace

SoundLevels SoundLevels::of(const std::vector<float>& samples) {
    double peak = 0;
    double squares = 0;
    for (const float sample : samples) {
        peak = std::max(peak, static_cast<double>(std::abs(sample)));
        squares += static_cast<double>(sample) * sample;
    }
    // An empty sound would divide 0 by 0 here, so it counts as silence.
    const double rms =
        samples.empty() ? 0 : std::sqrt(squares / static_cast<double>(samples.size()));
    return {decibels(peak), decibels(rms)};
}

std::string SoundLevels::describe() const {
    char text[64];
    std::snprintf(text, sizeof text, "peak %.1f dBFS, RMS %.1f dBFS", peakDb, rmsDb);
    return text;
}

} // namespace assetgen
