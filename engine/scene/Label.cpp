/*
 * Turns a string into one texture and draws it as a tinted quad. Each setter ignores an unchanged
 * value, otherwise stores it and calls rasterize, which rebuilds the texture, the text rectangle
 * and the content size together. Drawing only reads that result, so colour, opacity and movement
 * cost no new rasterising.
 */
#include "engine/scene/Label.h"

#include "engine/base/ContentScale.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"

#include <cmath>
#include <mutex>
#include <set>

namespace engine {

namespace {

// Shared by all labels. Changing it does not touch labels already rasterised; they pick it up at
// their next rasterize.
FontRasterizer* chosenRasterizer = nullptr;

FontRasterizer& rasterizer() {
    return chosenRasterizer ? *chosenRasterizer : defaultFontRasterizer();
}

// The set lives as long as the program, so a label whose text changes every frame still logs its
// missing font once. The lock covers both the set and the logging.
void reportMissingFontOnce(const std::string& fontPath) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(fontPath).second) {
        LOG_ERROR("engine", "font not found: %s (its labels show nothing)", fontPath.c_str());
    }
}

} // namespace

void Label::setFontRasterizer(FontRasterizer* chosen) {
    chosenRasterizer = chosen;
}

Label* Label::create(const std::string& text, const std::string& fontPath, float fontSize) {
    return create(text, fontPath, fontSize, Size{}, TextAlignment::Left,
                  VerticalTextAlignment::Top);
}

Label* Label::create(const std::string& text, const std::string& fontPath, float fontSize,
                     const Size& box, TextAlignment horizontal, VerticalTextAlignment vertical) {
    auto* label = new Label();
    if (!label->initWithText(text, fontPath, fontSize, box, horizontal, vertical)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::initWithText(const std::string& text, const std::string& fontPath, float fontSize,
                         const Size& box, TextAlignment horizontal,
                         VerticalTextAlignment vertical) {
    if (!Node::init()) {
        return false;
    }
    // Fields are assigned directly instead of through the setters, so the text is rasterised once
    // and not once per property.
    text_ = text;
    fontPath_ = fontPath;
    fontSize_ = fontSize;
    box_ = box;
    horizontal_ = horizontal;
    vertical_ = vertical;
    // The result is not checked: a missing font still gives a valid label, with no texture.
    rasterize();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    rasterize();
}

void Label::setFontName(const std::string& fontPath) {
    if (fontPath == fontPath_) {
        return;
    }
    fontPath_ = fontPath;
    rasterize();
}

void Label::setFontSize(float fontSize) {
    if (fontSize == fontSize_) {
        return;
    }
    fontSize_ = fontSize;
    rasterize();
}

void Label::setDimensions(const Size& box) {
    if (box.width == box_.width && box.height == box_.height) {
        return;
    }
    box_ = box;
    rasterize();
}

void Label::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == horizontal_) {
        return;
    }
    horizontal_ = alignment;
    rasterize();
}

void Label::setVerticalAlignment(VerticalTextAlignment alignment) {
    if (alignment == vertical_) {
        return;
    }
    vertical_ = alignment;
    rasterize();
}

void Label::rasterize() {
    // Dropped first, so that every failing path below ends with no texture and a measured size of
    // zero instead of showing the old text.
    texture_.reset();
    const float scale = contentScaleFactor();
    // Both sides must be positive. A box of 200 × 0 counts as no box, and the content size then
    // follows the text.
    const bool hasBox = box_.width > 0 && box_.height > 0;
    Size measured;
    const std::string fullPath = FileUtils::instance().fullPathForFilename(fontPath_);
    if (fullPath.empty()) {
        reportMissingFontOnce(fontPath_);
    } else {
        // Size 12 at scale 1.5 asks for 18 pixels. Size 0.3 at scale 1 rounds to 0 and is raised
        // to 1.
        const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize_ * scale)));
        DecodedText text;
        if (rasterizer().renderText(fullPath, pixelSize, text_, horizontal_, text)) {
            // Back from pixels to design units: a bitmap 90 pixels wide at scale 1.5 measures 60.
            measured = {static_cast<float>(text.width) / scale,
                        static_cast<float>(text.height) / scale};
            if (text.width > 0 && text.height > 0) {
                auto* texture =
                    new Texture("label:" + text_, text.width, text.height, std::move(text.rgba));
                texture_ = texture;
                // Gives up the reference from new; the one held by texture_ remains.
                texture->release();
            }
        }
    }
    const Size content = hasBox ? box_ : measured;
    float x = 0;
    float y = 0;
    // The origin is the lower-left corner, so Left and Bottom keep 0 and Top needs the largest
    // offset. Text of 60 × 20 in a 100 × 40 box, centred and at the top, lands at (20, 20). Text
    // larger than the box is not clipped here: a width of 120 centred in 100 starts at -10.
    if (hasBox) {
        if (horizontal_ == TextAlignment::Center) {
            x = (content.width - measured.width) / 2;
        } else if (horizontal_ == TextAlignment::Right) {
            x = content.width - measured.width;
        }
        if (vertical_ == VerticalTextAlignment::Top) {
            y = content.height - measured.height;
        } else if (vertical_ == VerticalTextAlignment::Center) {
            y = (content.height - measured.height) / 2;
        }
    }
    textRect_ = {x, y, measured.width, measured.height};
    setContentSize(content);
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_) {
        return;
    }
    const Color3B color = displayedColor();
    const Color4B tint{color.r, color.g, color.b, displayedOpacity()};
    const float x0 = textRect_.minX();
    const float x1 = textRect_.maxX();
    const float y0 = textRect_.minY();
    const float y1 = textRect_.maxY();
    // Order is bottom-left, bottom-right, top-left, top-right; the u and v tables below must keep
    // the same order.
    const Vec2 corners[4] = {nodeToWorld.apply(Vec2{x0, y0}), nodeToWorld.apply(Vec2{x1, y0}),
                             nodeToWorld.apply(Vec2{x0, y1}), nodeToWorld.apply(Vec2{x1, y1})};
    // Texture rows run top to bottom, so the top corners take v = 0.
    const float u[4] = {0, 1, 0, 1};
    const float v[4] = {1, 1, 0, 0};
    Quad quad;
    for (int k = 0; k < 4; ++k) {
        quad.corners[k] = {corners[k].x, corners[k].y, u[k], v[k], tint};
    }
    renderer.submit(texture_.get(), BlendMode::Alpha, quad);
}

} // namespace engine
