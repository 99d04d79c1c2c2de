#pragma once

#include <cairo.h>
#include <memory>
#include <string>

namespace assetgen {

// A cairo ARGB32 surface (premultiplied, as cairo keeps it) that frees itself.
class Image {
  public:
    Image() = default;
    Image(int width, int height);
    explicit Image(cairo_surface_t* adopted) : surface_(adopted, &cairo_surface_destroy) {}

    [[nodiscard]] bool valid() const {
        return surface_ && cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
    }
    [[nodiscard]] int width() const { return cairo_image_surface_get_width(surface_.get()); }
    [[nodiscard]] int height() const { return cairo_image_surface_get_height(surface_.get()); }
    [[nodiscard]] cairo_surface_t* surface() const { return surface_.get(); }
    // Pixel (x, y) as premultiplied 0xAARRGGBB; call flush() after drawing with cairo first.
    [[nodiscard]] unsigned pixel(int x, int y) const;
    void setPixel(int x, int y, unsigned argb);
    void flush() const { cairo_surface_flush(surface_.get()); }
    void markDirty() const { cairo_surface_mark_dirty(surface_.get()); }

    // PNG with straight alpha (cairo un-premultiplies on the way out).
    [[nodiscard]] bool writePng(const std::string& path) const;
    [[nodiscard]] static Image readPng(const std::string& path);

  private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{
        nullptr, &cairo_surface_destroy};
};

} // namespace assetgen
