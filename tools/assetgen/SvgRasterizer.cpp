/*
 * Loads an SVG file, checks that its design size is in whole units, and draws it onto an image
 * scaled by the pixels per unit. Each failure returns early with a message that starts with the
 * path, and the image is moved into the result only after drawing has succeeded.
 */
#include "tools/assetgen/SvgRasterizer.h"

#include <cmath>
#include <librsvg/rsvg.h>

namespace assetgen {

namespace {

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

// Takes ownership of the error and frees it, so the pointer must not be used afterwards.
std::string takeMessage(GError* error) {
    std::string message = error ? error->message : "unknown error";
    if (error) {
        g_error_free(error);
    }
    return message;
}

} // namespace

SvgRasterizer::Result SvgRasterizer::rasterize(const std::string& svgPath, int pixelsPerUnit) {
    Result result;
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_file(svgPath.c_str(), &error));
    if (!handle) {
        result.error = svgPath + ": cannot parse SVG: " + takeMessage(error);
        return result;
    }
    gdouble width = 0;
    gdouble height = 0;
    // Width and height attributes in user units are the design size; percentages or a
    // missing size give no intrinsic size and are refused.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0 ||
        height <= 0 || width != std::floor(width) || height != std::floor(height)) {
        result.error = svgPath + ": the <svg> element needs whole width and height attributes";
        return result;
    }
    result.designWidth = width;
    result.designHeight = height;
    // A 4 by 3 design at 2 pixels per unit gives an 8 by 6 image; whole design sizes keep these
    // casts exact.
    Image image(static_cast<int>(width) * pixelsPerUnit, static_cast<int>(height) * pixelsPerUnit);
    if (!image.valid()) {
        result.error = svgPath + ": cannot create a surface";
        return result;
    }
    cairo_t* cr = cairo_create(image.surface());
    // The viewport spans the whole surface, so librsvg does the scaling and the context needs no
    // transform.
    const RsvgRectangle viewport{0, 0, static_cast<double>(image.width()),
                                 static_cast<double>(image.height())};
    const bool rendered = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    // Cairo keeps its first error in the context, so the status has to be read before the context
    // is destroyed.
    const auto status = cairo_status(cr);
    cairo_destroy(cr);
    if (!rendered || status != CAIRO_STATUS_SUCCESS) {
        // When librsvg reports success but cairo failed, there is no GError, so the text comes
        // from cairo's status.
        result.error = svgPath + ": cannot render SVG: " +
                       (rendered ? cairo_status_to_string(status) : takeMessage(error));
        return result;
    }
    image.flush();
    result.image = std::move(image);
    return result;
}

} // namespace assetgen
