/*
 * Lays images out in one texture, draws them there and describes the result as plist text. pack()
 * decides the positions and the texture size, and compose() and plistText() take these as input,
 * so it has to succeed before either is called. The functions keep no state between them and match
 * placements to frames by index, so the frame list must keep its order from one call to the next.
 */
#include "tools/assetgen/AtlasBuilder.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <algorithm>
#include <sstream>
#include <stb/stb_rect_pack.h>

namespace assetgen {

namespace {

// What a cell adds to its frame's width and height: an extruded pixel on both sides plus the
// padding on the right and bottom, 2 * 1 + 2 = 4. A 60x60 frame therefore takes a 64x64 cell.
constexpr int cellMargin = 2 * AtlasBuilder::extrude + AtlasBuilder::padding;

std::string pair(int a, int b) {
    return "{" + std::to_string(a) + "," + std::to_string(b) + "}";
}

// Covers the characters that matter in element text. Quotes pass unchanged, so the result does not
// suit attribute values.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// Tries the power-of-two widths from 64 up to maxSide, each with a height limit of maxSide, and
// keeps the layout with the smallest used area. The output parameters are written only once a
// layout fits, so on false they still hold what the caller passed in.
bool AtlasBuilder::pack(const std::vector<Frame>& frames, int maxSide,
                        std::vector<Placement>& placements, int& textureWidth, int& textureHeight) {
    // -1 stands for "no layout yet". Zero could not, because an empty frame list packs into a 0x0
    // texture and counts as success.
    long bestArea = -1;
    for (int width = 64; width <= maxSide; width *= 2) {
        std::vector<stbrp_rect> rects(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = frames[i].image.width() + cellMargin;
            rects[i].h = frames[i].image.height() + cellMargin;
        }
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
        stbrp_context context;
        // The cells carry their trailing padding, so the usable area is one margin wider.
        stbrp_init_target(&context, width + padding, maxSide + padding, nodes.data(),
                          static_cast<int>(nodes.size()));
        if (!stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) {
            continue;
        }
        // The texture shrinks to the cells' extent without the trailing padding, so its sides need
        // not be powers of two. A lone 60x60 frame has its 64x64 cell at 0,0 and gives 62x62.
        int usedWidth = 0;
        int usedHeight = 0;
        for (const auto& rect : rects) {
            usedWidth = std::max(usedWidth, rect.x + rect.w - padding);
            usedHeight = std::max(usedHeight, rect.y + rect.h - padding);
        }
        const long area = static_cast<long>(usedWidth) * usedHeight;
        // On equal areas the earlier, narrower layout stays.
        if (bestArea >= 0 && area >= bestArea) {
            continue;
        }
        bestArea = area;
        textureWidth = usedWidth;
        textureHeight = usedHeight;
        placements.assign(frames.size(), {});
        for (const auto& rect : rects) {
            const auto& image = frames[static_cast<std::size_t>(rect.id)].image;
            // Steps over the cell's left and top ring pixels: a cell at 0,0 puts its frame at 1,1.
            placements[static_cast<std::size_t>(rect.id)] = {rect.x + extrude, rect.y + extrude,
                                                             image.width(), image.height()};
        }
    }
    return bestArea >= 0;
}

Image AtlasBuilder::compose(const std::vector<Frame>& frames,
                            const std::vector<Placement>& placements, int textureWidth,
                            int textureHeight) {
    Image texture(textureWidth, textureHeight);
    cairo_t* cr = cairo_create(texture.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    // SOURCE replaces the destination, alpha included, instead of blending, so translucent pixels
    // arrive unchanged.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        cairo_set_source_surface(cr, frames[i].image.surface(), placements[i].x, placements[i].y);
        cairo_rectangle(cr, placements[i].x, placements[i].y, placements[i].width,
                        placements[i].height);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // The loop below bypasses cairo and touches the memory directly, so pending drawing must be
    // finished first; markDirty() afterwards tells cairo that the pixels changed.
    texture.flush();
    // Writes one pixel outside each placement without a bounds check, relying on the ring pack()
    // reserved. A 60x60 frame at 1,1 fills columns and rows 0 and 61 of its 62x62 texture.
    for (const auto& place : placements) {
        const int right = place.x + place.width - 1;
        const int bottom = place.y + place.height - 1;
        for (int y = place.y; y <= bottom; ++y) {
            texture.setPixel(place.x - 1, y, texture.pixel(place.x, y));
            texture.setPixel(right + 1, y, texture.pixel(right, y));
        }
        // Runs after the side columns and one pixel past both ends, so the corners copy ring
        // pixels that are already filled.
        for (int x = place.x - 1; x <= right + 1; ++x) {
            texture.setPixel(x, place.y - 1, texture.pixel(x, place.y));
            texture.setPixel(x, bottom + 1, texture.pixel(x, bottom));
        }
    }
    texture.markDirty();
    return texture;
}

std::string AtlasBuilder::plistText(const std::vector<Frame>& frames,
                                    const std::vector<Placement>& placements,
                                    const std::string& textureFileName, int textureWidth,
                                    int textureHeight) {
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorts indices rather than frames, so that placements[i] still belongs to frames[i], and the
    // text lists names in the same order however the caller ordered them.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return frames[a].name < frames[b].name; });
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>frames</key>\n\t<dict>\n";
    for (const auto i : order) {
        const auto& place = placements[i];
        const std::string size = pair(place.width, place.height);
        out << "\t\t<key>" << xmlEscape(frames[i].name) << "</key>\n\t\t<dict>\n"
            << "\t\t\t<key>aliases</key>\n\t\t\t<array/>\n"
            << "\t\t\t<key>spriteOffset</key>\n\t\t\t<string>{0,0}</string>\n"
            << "\t\t\t<key>spriteSize</key>\n\t\t\t<string>" << size << "</string>\n"
            << "\t\t\t<key>spriteSourceSize</key>\n\t\t\t<string>" << size << "</string>\n"
            << "\t\t\t<key>textureRect</key>\n\t\t\t<string>{" << pair(place.x, place.y) << ","
            << size << "}</string>\n"
            << "\t\t\t<key>textureRotated</key>\n\t\t\t<false/>\n\t\t</dict>\n";
    }
    out << "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n"
        << "\t\t<key>format</key>\n\t\t<integer>3</integer>\n"
        << "\t\t<key>pixelFormat</key>\n\t\t<string>RGBA8888</string>\n"
        << "\t\t<key>premultiplyAlpha</key>\n\t\t<false/>\n"
        << "\t\t<key>realTextureFileName</key>\n\t\t<string>" << xmlEscape(textureFileName)
        << "</string>\n"
        << "\t\t<key>size</key>\n\t\t<string>" << pair(textureWidth, textureHeight) << "</string>\n"
        << "\t\t<key>textureFileName</key>\n\t\t<string>" << xmlEscape(textureFileName)
        << "</string>\n\t</dict>\n</dict>\n</plist>\n";
    return out.str();
}

} // namespace assetgen
