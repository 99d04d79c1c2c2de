/*
 * Stores the frame's values exactly as given; the RefPtr member shares ownership of the texture
 * with other holders.
 */
#include "engine/media/SpriteFrame.h"

#include <utility>

namespace engine {

SpriteFrame::SpriteFrame(std::string name, Texture* texture, Rect region, bool rotated, Vec2 offset,
                         Size originalSize)
    : name_(std::move(name)), texture_(texture), region_(region), rotated_(rotated),
      offset_(offset), originalSize_(originalSize) {}

} // namespace engine
