/*
 * Turns a sprite frame into one textured quad, keeping the untrimmed picture size as the node's
 * content size. Setting a frame updates that size, and quad() later works out where the trimmed
 * part lies and which texture corners it uses. A name missing from the frame cache leads to a
 * coloured square without a texture, which lasts until a real frame is set.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/ContentScale.h"
#include "engine/base/Log.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/render/Renderer.h"

#include <utility>

namespace engine {

namespace {

constexpr Color3B placeholderColor{255, 0, 255};
constexpr float placeholderSize = 16;

Sprite* autoreleased(Sprite* sprite) {
    sprite->autorelease();
    return sprite;
}

} // namespace

Sprite* Sprite::create() {
    return autoreleased(new Sprite());
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    if (!sprite->initWithSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    return autoreleased(sprite);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    auto* sprite = new Sprite();
    // An unknown name still gives a sprite: a missing picture shows as magenta, not as a crash.
    static_cast<void>(sprite->initWithSpriteFrameName(name));
    return autoreleased(sprite);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        LOG_ERROR("engine", "sprite made from a null sprite frame");
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance().frame(name);
    if (!frame) {
        LOG_WARN("engine", "unknown sprite frame \"%s\"", name.c_str());
        becomePlaceholder();
        // Still true, so a game sprite built on a missing picture exists and shows it as magenta.
        return true;
    }
    setSpriteFrame(frame);
    return true;
}

// Drops the frame held so far, so drawing goes without a texture and the node colour alone makes
// the square visible.
void Sprite::becomePlaceholder() {
    frame_.reset();
    placeholder_ = true;
    setContentSize({placeholderSize, placeholderSize});
    setColor(placeholderColor);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        return;
    }
    if (placeholder_) {
        placeholder_ = false;
        // White is restored only if the colour is still the placeholder's; a different tint set in
        // the meantime is kept.
        if (getColor() == placeholderColor) {
            setColor(Color3B::white());
        }
    }
    frame_ = frame;
    // Frame sizes are in pixels: a 64-pixel picture at a scale factor of 2 is 32 units wide.
    setContentSize(frame->originalSize() / contentScaleFactor());
}

std::string Sprite::displayedFrameName() const {
    return frame_ ? frame_->name() : std::string();
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    return frame && frame_.get() == frame;
}

// Corners and texture coordinates share one order (bottom-left, bottom-right, top-left,
// top-right), and the loop at the end pairs them by index.
Quad Sprite::quad(const AffineTransform& nodeToWorld) const {
    Rect local{0, 0, getContentSize().width, getContentSize().height};
    Vec2 uv[4]; // bottom-left, bottom-right, top-left, top-right
    if (frame_) {
        const float scale = contentScaleFactor();
        const Rect trimmed = frame_->trimmedRectInOriginal();
        local = {trimmed.origin / scale, trimmed.size / scale};
        if (flippedX_) {
            // The trimmed margins swap sides with the picture. In a picture 100 wide, a part
            // covering 10 to 40 moves to 60 to 90.
            local.origin.x = getContentSize().width - local.maxX();
        }
        if (flippedY_) {
            local.origin.y = getContentSize().height - local.maxY();
        }
        const Texture* texture = frame_->texture();
        // Without a texture the divisor is 1, which avoids a null access and a division by zero.
        const float width = texture ? static_cast<float>(texture->pixelWidth()) : 1;
        const float height = texture ? static_cast<float>(texture->pixelHeight()) : 1;
        const Rect& region = frame_->region();
        const float left = region.minX() / width, right = region.maxX() / width;
        const float top = region.minY() / height, bottom = region.maxY() / height;
        if (frame_->rotated()) {
            // Stored turned 90° clockwise: the picture's left edge is the region's top row.
            uv[0] = {left, top};
            uv[1] = {left, bottom};
            uv[2] = {right, top};
            uv[3] = {right, bottom};
        } else {
            uv[0] = {left, bottom};
            uv[1] = {right, bottom};
            uv[2] = {left, top};
            uv[3] = {right, top};
        }
        // Flips swap coordinates after the rotated case is settled. The entries then stand for
        // corners of the upright picture, so the same swaps serve both ways of storing it.
        if (flippedX_) {
            std::swap(uv[0], uv[1]);
            std::swap(uv[2], uv[3]);
        }
        if (flippedY_) {
            std::swap(uv[0], uv[2]);
            std::swap(uv[1], uv[3]);
        }
    }
    const Vec2 corners[4] = {{local.minX(), local.minY()},
                             {local.maxX(), local.minY()},
                             {local.minX(), local.maxY()},
                             {local.maxX(), local.maxY()}};
    const Color3B color = displayedColor();
    const Color4B vertexColor{color.r, color.g, color.b, displayedOpacity()};
    Quad result;
    for (int i = 0; i < 4; ++i) {
        const Vec2 world = nodeToWorld.apply(corners[i]);
        result.corners[i] = {world.x, world.y, uv[i].x, uv[i].y, vertexColor};
    }
    return result;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!frame_ && !placeholder_) {
        return;
    }
    // The placeholder is submitted with a null texture, leaving its vertex colour to show.
    renderer.submit(frame_ ? frame_->texture() : nullptr, BlendMode::Alpha, quad(nodeToWorld));
}

} // namespace engine
