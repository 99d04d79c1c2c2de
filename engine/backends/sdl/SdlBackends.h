#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FontRasterizer;
class ImageDecoder;

// The SDL backends of the media seams; each lives for the whole process.
ImageDecoder& sdlImageDecoder();
FontRasterizer& sdlFontRasterizer();
[[nodiscard]] bool sdlEncodePng(const std::vector<std::uint8_t>& rgba, int width, int height,
                                const std::string& what, std::vector<std::uint8_t>& png);

// Registers the image decoder, font rasteriser and PNG encoder above with the engine. The
// runner calls it once at start-up (the renderer and audio are chosen per run and handed over
// where the run is set up).
void registerSdlBackends();

} // namespace engine
