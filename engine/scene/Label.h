#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Size.h"
#include "engine/media/FontRasterizer.h"
#include "engine/media/Texture.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <string>

namespace engine {

enum class VerticalTextAlignment : std::uint8_t { Top, Center, Bottom };

// TrueType text as one textured quad, tinted by the label's displayed colour and opacity.
// The font is rendered at fontSize × content scale factor pixels, so the content size (the
// text's measured size, or the given box) is in design units. The text is rasterised again
// only when text, font, size or alignment change. A font that cannot be found or read is
// logged once; the label then shows nothing but stays usable.
class Label : public Node {
  public:
    static Label* create(const std::string& text, const std::string& fontPath, float fontSize);
    // A box of zero size means "no box": the content size follows the text.
    static Label* create(const std::string& text, const std::string& fontPath, float fontSize,
                         const Size& box, TextAlignment horizontal,
                         VerticalTextAlignment vertical = VerticalTextAlignment::Top);
    bool initWithText(const std::string& text, const std::string& fontPath, float fontSize,
                      const Size& box, TextAlignment horizontal, VerticalTextAlignment vertical);

    void setString(const std::string& text);
    [[nodiscard]] const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontPath);
    [[nodiscard]] const std::string& getFontName() const { return fontPath_; }
    void setFontSize(float fontSize);
    [[nodiscard]] float getFontSize() const { return fontSize_; }
    void setDimensions(const Size& box);
    [[nodiscard]] const Size& getDimensions() const { return box_; }
    void setHorizontalAlignment(TextAlignment alignment);
    [[nodiscard]] TextAlignment getHorizontalAlignment() const { return horizontal_; }
    void setVerticalAlignment(VerticalTextAlignment alignment);
    [[nodiscard]] VerticalTextAlignment getVerticalAlignment() const { return vertical_; }

    // The rasterised text; null while there is nothing to show.
    [[nodiscard]] Texture* texture() const { return texture_.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // Tests swap in a rasteriser; null restores the backend's. Not owned.
    static void setFontRasterizer(FontRasterizer* rasterizer);

  protected:
    Label() = default;

  private:
    void rasterize();

    std::string text_;
    std::string fontPath_;
    float fontSize_ = 12;
    Size box_;
    TextAlignment horizontal_ = TextAlignment::Left;
    VerticalTextAlignment vertical_ = VerticalTextAlignment::Top;
    RefPtr<Texture> texture_;
    // Where the text sits inside the content box, in design units.
    Rect textRect_;
};

} // namespace engine
