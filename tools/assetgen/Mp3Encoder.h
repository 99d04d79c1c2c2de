#pragma once

#include <string>
#include <vector>

namespace assetgen {

// Mono MP3 at a constant bit rate, with the LAME info frame so decoders that honour it
// drop the encoder's delay and padding (a loop then plays back at its exact length).
class Mp3Encoder {
  public:
    [[nodiscard]] static bool write(const std::vector<float>& samples, int sampleRate, int kbps,
                                    const std::string& path, std::string& error);
};

} // namespace assetgen
