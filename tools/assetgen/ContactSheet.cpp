/*
 * Draws a set of frames as labelled thumbnails in rows on one PNG of fixed width. A first pass
 * assigns each frame a cell and so finds the sheet's height, which must be known before the
 * surface can be created. A second pass walks the same cells and paints checker, picture and
 * labels into them.
 */
#include "tools/assetgen/ContactSheet.h"

#include <algorithm>

namespace assetgen {

namespace {

constexpr int sheetWidth = 1280;
constexpr int largestSide = 260; // big backdrops are shown reduced, small frames at full size
constexpr int labelHeight = 30;
constexpr int gap = 14;

struct Cell {
    int x = 0, y = 0;
    double scale = 1;
    int width = 0, height = 0;
};

} // namespace

bool ContactSheet::write(const std::string& title, const std::vector<AtlasBuilder::Frame>& frames,
                         const std::string& path) {
    std::vector<Cell> cells(frames.size());
    int x = gap;
    // Leaves a strip at the top for the title, whose baseline is at 26.
    int y = 40;
    int rowHeight = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& image = frames[i].image;
        Cell& cell = cells[i];
        // Caps the longer side and never enlarges: a 1040x520 frame gets scale 0.25 and shows as
        // 260x130, while a 100x50 one keeps scale 1.
        cell.scale = std::min(1.0, static_cast<double>(largestSide) /
                                       std::max(image.width(), image.height()));
        // The minimum width gives the text under a small frame some room before the next cell.
        cell.width = std::max(150, static_cast<int>(image.width() * cell.scale));
        cell.height = static_cast<int>(image.height() * cell.scale) + labelHeight;
        // Wraps when the cell and its right gap would cross the sheet's edge. With cells 260 wide,
        // x runs 14, 288, 562, 836; at 1110 the sum is 1384, so the fifth starts a new row. The x
        // > gap test stops a row's first cell from wrapping again.
        if (x + cell.width + gap > sheetWidth && x > gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + gap;
        rowHeight = std::max(rowHeight, cell.height);
    }
    Image sheet(sheetWidth, y + rowHeight + gap);
    cairo_t* cr = cairo_create(sheet.surface());
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.2);
    cairo_paint(cr);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 18);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, gap, 26);
    cairo_show_text(cr, title.c_str());
    cairo_set_font_size(cr, 11);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& image = frames[i].image;
        const Cell& cell = cells[i];
        const double w = image.width() * cell.scale;
        const double h = image.height() * cell.scale;
        for (int cy = 0; cy < static_cast<int>(h); cy += 8) {
            for (int cx = 0; cx < static_cast<int>(w); cx += 8) {
                const double shade = ((cx / 8 + cy / 8) % 2) ? 0.42 : 0.55;
                cairo_set_source_rgb(cr, shade, shade, shade);
                // The last square of a row or column is cut to the picture's edge.
                cairo_rectangle(cr, cell.x + cx, cell.y + cy, std::min(8.0, w - cx),
                                std::min(8.0, h - cy));
                cairo_fill(cr);
            }
        }
        // The scale applies to the picture alone; restoring it keeps the labels at their normal
        // size and position.
        cairo_save(cr);
        cairo_translate(cr, cell.x, cell.y);
        cairo_scale(cr, cell.scale, cell.scale);
        cairo_set_source_surface(cr, image.surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.6);
        cairo_move_to(cr, cell.x, cell.y + h + 12);
        cairo_show_text(cr, frames[i].name.c_str());
        // Counts two pixels per unit, so a 120x80 image reads "60 x 40 units"; integer division
        // drops an odd pixel.
        const std::string size = std::to_string(image.width() / 2) + " x " +
                                 std::to_string(image.height() / 2) + " units";
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.8);
        cairo_move_to(cr, cell.x, cell.y + h + 25);
        cairo_show_text(cr, size.c_str());
    }
    cairo_destroy(cr);
    return sheet.writePng(path);
}

} // namespace assetgen
