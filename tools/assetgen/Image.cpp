/*
 * Creates cairo image surfaces, reads and writes their pixels in memory, and moves them to and
 * from PNG files. Failures show up through valid() or a false return.
 */
#include "tools/assetgen/Image.h"

#include <cstdint>
#include <cstring>

namespace assetgen {

Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
               &cairo_surface_destroy) {}

unsigned Image::pixel(int x, int y) const {
    // Rows are located by cairo's stride, which may exceed width * 4. Coordinates are not checked,
    // so callers must stay inside the image.
    const auto* row =
        cairo_image_surface_get_data(surface_.get()) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    std::uint32_t value = 0;
    // ARGB32 pixels are native-endian 32-bit words, so copying the whole word gives 0xAARRGGBB on
    // any byte order.
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    return value;
}

void Image::setPixel(int x, int y, unsigned argb) {
    auto* row = cairo_image_surface_get_data(surface_.get()) +
                static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    const std::uint32_t value = argb;
    std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &value, 4);
}

bool Image::writePng(const std::string& path) const {
    return valid() &&
           cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Image Image::readPng(const std::string& path) {
    Image image(cairo_image_surface_create_from_png(path.c_str()));
    // On failure cairo returns a surface in an error state; the caller gets an empty Image
    // instead.
    if (!image.valid()) {
        return {};
    }
    return image;
}

} // namespace assetgen
