#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pixels of a decoded image: RGBA8, rows top to bottom, width * height * 4 bytes.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Turns encoded image bytes (PNG and whatever else the backend reads) into pixels on the CPU,
// so media code never sees the backend's types.
class ImageDecoder {
  public:
    ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;
    virtual ~ImageDecoder() = default;

    // False with a log line naming `nameForErrors` when the bytes are not a readable image.
    [[nodiscard]] virtual bool decode(const std::uint8_t* bytes, std::size_t size,
                                      const std::string& nameForErrors, DecodedImage& out) = 0;
};

// The runner registers the backend's decoder (SDL_image on desktop) at start-up; it must outlive
// every use. Registering nullptr takes it back.
void registerImageDecoder(ImageDecoder* decoder);
// The registered decoder. Without one every decode fails with a log line saying so.
ImageDecoder& defaultImageDecoder();

} // namespace engine
