#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The format and pixel size an encoded image declares, read from its header alone, so a
// decoder can refuse a file that would make it allocate gigabytes before it decodes a byte.
// Knows the formats textures may come in: PNG, JPEG and BMP.
class ImageHeader {
  public:
    // Past this on either side an image is refused (twice the largest atlas page we ship).
    static constexpr int maxSide = 8192;

    // False with a reason ("not a PNG, JPEG or BMP file", "is 9000x20 pixels, past ...") when
    // the bytes are not an image of a known format and an acceptable size.
    [[nodiscard]] static bool read(const std::uint8_t* bytes, std::size_t size, ImageHeader& out,
                                   std::string& reason);

    const char* format = "";
    int width = 0;
    int height = 0;
};

} // namespace engine
