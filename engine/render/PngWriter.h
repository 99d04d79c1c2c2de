#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Encodes RGBA8 pixels as PNG bytes; the backend's encoder must be safe on any thread.
using PngEncoder = bool (*)(const std::vector<std::uint8_t>& rgba, int width, int height,
                            const std::string& what, std::vector<std::uint8_t>& png);
// The runner registers the backend's encoder (SDL_image on desktop) at start-up; nullptr takes
// it back. Without one every encode fails with a log line saying so.
void registerPngEncoder(PngEncoder encoder);

// RGBA8 pixels (rows top to bottom) as the bytes of a PNG file; false with a log line naming
// `what` when they cannot be encoded whole.
[[nodiscard]] bool encodePng(const std::vector<std::uint8_t>& rgba, int width, int height,
                             const std::string& what, std::vector<std::uint8_t>& png);

// Encodes the pixels and puts the file in place whole (writeCaptureFile); true only then.
[[nodiscard]] bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba,
                            int width, int height);

} // namespace engine
