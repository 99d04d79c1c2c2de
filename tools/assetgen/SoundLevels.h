#pragma once

#include <string>
#include <vector>

namespace assetgen {

// How loud a sound is, in dB relative to full scale: its highest sample and its RMS over the
// whole sound (for a loop, its typical loudness). Silence reads -inf.
struct SoundLevels {
    double peakDb = 0;
    double rmsDb = 0;

    [[nodiscard]] static SoundLevels of(const std::vector<float>& samples);
    // "peak -1.4 dBFS, RMS -5.9 dBFS"
    [[nodiscard]] std::string describe() const;
};

} // namespace assetgen
