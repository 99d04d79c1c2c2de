#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Rect.h"
#include "engine/media/Texture.h"

#include <string>

namespace engine {

// A region of a texture as an atlas describes it, all in texture pixels:
// - region: where the stored pixels lie in the texture; when rotated, the picture is stored
//   turned 90° clockwise, so region's width is the picture's height;
// - offset: from the centre of the untrimmed picture to the centre of the trimmed one (y up);
// - originalSize: the untrimmed picture.
// Design-unit sizes divide by the content scale factor. The frame retains its texture.
class SpriteFrame : public Ref {
  public:
    SpriteFrame(std::string name, Texture* texture, Rect region, bool rotated, Vec2 offset,
                Size originalSize);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] Texture* texture() const { return texture_.get(); }
    [[nodiscard]] const Rect& region() const { return region_; }
    [[nodiscard]] bool rotated() const { return rotated_; }
    [[nodiscard]] Vec2 offset() const { return offset_; }
    [[nodiscard]] Size originalSize() const { return originalSize_; }
    // The trimmed picture's size, unrotated.
    [[nodiscard]] Size trimmedSize() const {
        return rotated_ ? Size{region_.size.height, region_.size.width} : region_.size;
    }
    // Where the trimmed picture sits inside the untrimmed one (origin bottom-left, pixels).
    [[nodiscard]] Rect trimmedRectInOriginal() const {
        const Size trimmed = trimmedSize();
        return {(originalSize_.width - trimmed.width) / 2 + offset_.x,
                (originalSize_.height - trimmed.height) / 2 + offset_.y, trimmed.width,
                trimmed.height};
    }

  private:
    std::string name_;
    RefPtr<Texture> texture_;
    Rect region_;
    bool rotated_;
    Vec2 offset_;
    Size originalSize_;
};

} // namespace engine
