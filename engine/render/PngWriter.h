#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA8 pixels (rows top to bottom) as the bytes of a PNG file; false with a log line naming
// `what` when they cannot be encoded whole. The backend's encoder is safe on any thread.
[[nodiscard]] bool encodePng(const std::vector<std::uint8_t>& rgba, int width, int height,
                             const std::string& what, std::vector<std::uint8_t>& png);

// Encodes the pixels and puts the file in place whole (writeCaptureFile); true only then.
[[nodiscard]] bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba,
                            int width, int height);

} // namespace engine
