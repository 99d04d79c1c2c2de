/*
 * Draws batches of textured or plain quads through an SDL renderer that it owns. beginTarget reads
 * the output size, derives the scale from design units to pixels and clears; drawBatch then finds
 * or makes the SDL texture, sets the blend mode, converts positions and submits the batch. Uploads
 * are stored with the engine texture under this renderer as owner, while uploaded_ lists the
 * textures that hold one, so either side can go first. When the custom premultiplied blend is
 * refused, textures and vertex colours are both divided by their alpha and blended the ordinary
 * way.
 */
#include "engine/backends/sdl/SdlGeometryRenderer.h"

#include "engine/base/Log.h"
#include "engine/media/Texture.h"

#include <SDL.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

namespace engine {

static_assert(sizeof(Color4B) == sizeof(SDL_Color), "quad colours are handed to SDL in place");
static_assert(sizeof(Vertex) % sizeof(float) == 0, "vertex stride must keep floats aligned");

// What one texture became in this renderer.
struct SdlGeometryRenderer::Upload final : TextureUploads::Upload {
    Upload() = default;
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;
    // Must run while the SDL renderer exists, because SDL_DestroyRenderer frees the renderer's
    // textures itself and would leave these pointers dangling.
    ~Upload() override {
        if (straight) {
            SDL_DestroyTexture(straight);
        }
        if (unpremultiplied) {
            SDL_DestroyTexture(unpremultiplied);
        }
    }

    SDL_Texture* straight = nullptr;
    SDL_Texture* unpremultiplied = nullptr;
    bool failed = false;
};

namespace {

SDL_Texture* createTexture(SDL_Renderer* renderer, const Texture& texture, bool unpremultiply) {
    const int width = texture.pixelWidth();
    const int height = texture.pixelHeight();
    const std::vector<std::uint8_t>& source = texture.pixels();
    if (width <= 0 || height <= 0 ||
        source.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        LOG_ERROR("engine", "cannot upload texture %s (%dx%d): no pixels", texture.name().c_str(),
                  width, height);
        return nullptr;
    }
    SDL_Texture* result = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                            SDL_TEXTUREACCESS_STATIC, width, height);
    if (!result) {
        LOG_ERROR("engine", "cannot upload texture %s (%dx%d): %s", texture.name().c_str(), width,
                  height, SDL_GetError());
        return nullptr;
    }
    const std::uint8_t* pixels = source.data();
    std::vector<std::uint8_t> converted;
    if (unpremultiply) {
        // Works on a copy, so the engine's premultiplied pixels stay as they are.
        converted.assign(source.begin(), source.end());
        for (std::size_t i = 0; i + 3 < converted.size(); i += 4) {
            const unsigned alpha = converted[i + 3];
            for (std::size_t k = 0; k < 3; ++k) {
                // Adding alpha / 2 rounds to nearest: colour 64 at alpha 128 becomes (16320 + 64)
                // / 128 = 128. The cap handles a colour above its alpha, such as 200 at alpha 100,
                // which would give 510. Alpha 0 would divide by zero and has no visible colour, so
                // it becomes 0.
                converted[i + k] =
                    alpha == 0 ? 0
                               : static_cast<std::uint8_t>(
                                     std::min(255u, (converted[i + k] * 255u + alpha / 2) / alpha));
            }
        }
        pixels = converted.data();
    }
    // SDL copies the pixels during the call, so the converted buffer may go when the function
    // returns.
    SDL_UpdateTexture(result, nullptr, pixels, width * 4);
    return result;
}

SDL_BlendMode premultipliedBlendMode() {
    // The result is source + destination * (1 - source alpha), for colour and alpha alike; the
    // source is not multiplied by its alpha again.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

SDL_BlendMode sdlBlendMode(BlendMode blend, bool hasPremultiplied) {
    switch (blend) {
    case BlendMode::Alpha:
        return SDL_BLENDMODE_BLEND;
    case BlendMode::Additive:
        return SDL_BLENDMODE_ADD;
    case BlendMode::Premultiplied:
        // The ordinary blend multiplies by alpha, so this fallback is right only for data that was
        // divided by it; drawBatch picks both from the same flag.
        return hasPremultiplied ? premultipliedBlendMode() : SDL_BLENDMODE_BLEND;
    case BlendMode::Opaque:
        return SDL_BLENDMODE_NONE;
    }
    return SDL_BLENDMODE_BLEND;
}

} // namespace

SdlGeometryRenderer::SdlGeometryRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    assert(renderer_ && "an SDL backend needs an SDL renderer");
    // Support is tested by setting the blend mode on a throwaway 1x1 texture. If that texture
    // cannot be made, the flag stays false and the fallback is used.
    SDL_Texture* probe =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (probe) {
        hasPremultipliedBlend_ = SDL_SetTextureBlendMode(probe, premultipliedBlendMode()) == 0;
        SDL_DestroyTexture(probe);
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        isSoftware_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    // Gives the target a size before the first frame; beginTarget reads it again each time.
    SDL_GetRendererOutputSize(renderer_, &targetWidth_, &targetHeight_);
}

SdlGeometryRenderer::~SdlGeometryRenderer() {
    destroyRenderer();
}

void SdlGeometryRenderer::textureDying(const Texture& texture, TextureUploads::Upload&) {
    // The record frees its SDL textures when the texture's list deletes it.
    uploaded_.erase(&texture);
}

void SdlGeometryRenderer::destroyRenderer() {
    // A subclass destructor may have called this already; the null pointer makes the base
    // destructor's call do nothing.
    if (!renderer_) {
        return;
    }
    // Each record frees its SDL textures while the renderer still exists.
    for (const Texture* texture : uploaded_) {
        texture->uploads().forget(*this);
    }
    uploaded_.clear();
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

SDL_Texture* SdlGeometryRenderer::textureFor(const Texture& texture, bool unpremultiplied) {
    // One record per texture and renderer has room for both forms, so a texture drawn with
    // different blend modes may hold two SDL textures.
    auto* upload = texture.uploads().find<Upload>(*this);
    if (!upload) {
        upload = &texture.uploads().store(*this, std::make_unique<Upload>());
        uploaded_.insert(&texture);
    }
    SDL_Texture*& slot = unpremultiplied ? upload->unpremultiplied : upload->straight;
    if (!slot && !upload->failed) {
        slot = createTexture(renderer_, texture, unpremultiplied);
        // Remembered so that a bad texture is not tried and logged on each draw. The flag covers
        // both forms, but one that was already made is still returned.
        upload->failed = slot == nullptr;
    }
    return slot;
}

// The index pattern is the same for any batch, so the list only grows and smaller batches use its
// beginning.
void SdlGeometryRenderer::ensureIndices(std::size_t quadCount) {
    const std::size_t have = indices_.size() / 6;
    if (have >= quadCount) {
        return;
    }
    indices_.resize(quadCount * 6);
    for (std::size_t q = have; q < quadCount; ++q) {
        const int base = static_cast<int>(q * 4);
        int* out = &indices_[q * 6];
        // Two triangles share the edge between corners 1 and 2. Quad 1 has base 4 and gets 4, 5, 6
        // and 6, 5, 7.
        out[0] = base;
        out[1] = base + 1;
        out[2] = base + 2;
        out[3] = base + 2;
        out[4] = base + 1;
        out[5] = base + 3;
    }
}

bool SdlGeometryRenderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    width = targetWidth_;
    height = targetHeight_;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (width <= 0 || height <= 0 ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) !=
            0) {
        LOG_ERROR("engine", "cannot read the frame's pixels (%dx%d): %s", width, height,
                  SDL_GetError());
        // A failed read leaves an empty buffer and a zero size, not partly written pixels.
        rgba.clear();
        width = height = 0;
        return false;
    }
    return true;
}

bool SdlGeometryRenderer::readFrame(FramePixels& frame) {
    frame.width = targetWidth_;
    frame.height = targetHeight_;
    frame.layout = FramePixels::Layout::BgraTopDown;
    frame.bytes.resize(static_cast<std::size_t>(frame.width) *
                       static_cast<std::size_t>(frame.height) * 4);
    if (frame.width <= 0 || frame.height <= 0 ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_BGRA32, frame.bytes.data(),
                             frame.width * 4) != 0) {
        LOG_ERROR("engine", "cannot read the frame's pixels (%dx%d): %s", frame.width, frame.height,
                  SDL_GetError());
        frame.bytes.clear();
        frame.width = frame.height = 0;
        return false;
    }
    return true;
}

void SdlGeometryRenderer::beginTarget(float windowWidth, float windowHeight, Color4B clearColor) {
    SDL_GetRendererOutputSize(renderer_, &targetWidth_, &targetHeight_);
    // A 320-unit width on a 640-pixel target gives scale 2. A size of zero or less falls back to
    // 1, which avoids the division.
    scaleX_ = windowWidth > 0 ? static_cast<float>(targetWidth_) / windowWidth : 1.0f;
    scaleY_ = windowHeight > 0 ? static_cast<float>(targetHeight_) / windowHeight : 1.0f;
    // Design y grows upwards and SDL's downwards. At height 480 and scale 2 this is 960, so y =
    // 480 lands on pixel row 0 and y = 0 on 960.
    flipY_ = windowHeight * scaleY_;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderClear(renderer_);
}

void SdlGeometryRenderer::drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                                    std::size_t count) {
    if (count == 0) {
        return;
    }
    // Governs both the texture form and the vertex colours below; converting just one of them
    // would give wrong colours.
    const bool unpremultiply = blend == BlendMode::Premultiplied && !hasPremultipliedBlend_;
    SDL_Texture* sdlTexture = nullptr;
    if (texture) {
        sdlTexture = textureFor(*texture, unpremultiply);
        if (!sdlTexture) {
            // The batch is dropped, since drawing without the texture would show plain coloured
            // quads.
            return;
        }
    }
    const SDL_BlendMode mode = sdlBlendMode(blend, hasPremultipliedBlend_);
    if (sdlTexture) {
        // SDL takes the blend mode from the texture when there is one, otherwise from the
        // renderer's draw state. It is set for each batch because one texture can be drawn with
        // several modes.
        SDL_SetTextureBlendMode(sdlTexture, mode);
        SDL_SetTextureScaleMode(sdlTexture, texture->filter() == TextureFilter::Nearest
                                                ? SDL_ScaleModeNearest
                                                : SDL_ScaleModeLinear);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    }

    const std::size_t vertexCount = count * 4;
    positions_.resize(vertexCount * 2);
    float* out = positions_.data();
    const float sx = scaleX_;
    const float sy = scaleY_;
    const float flip = flipY_;
    for (std::size_t q = 0; q < count; ++q) {
        const Vertex* corners = quads[q].corners;
        for (int k = 0; k < 4; ++k) {
            out[0] = corners[k].x * sx;
            out[1] = flip - corners[k].y * sy;
            out += 2;
        }
        // Along the edge from corner 0 to corner 1 an unturned mapping changes mostly u, so a
        // larger change in v means a turned one. out already points past the quad, so out[-2] is
        // the x of its last corner; moving that one corner is enough to break the rectangle.
        if (isSoftware_ && texture) {
            const float du = corners[1].u - corners[0].u;
            const float dv = corners[1].v - corners[0].v;
            if (std::abs(dv) > std::abs(du)) {
                out[-2] += 0.01f;
            }
        }
    }
    ensureIndices(count);

    // SDL steps from here by sizeof(Vertex) through the whole batch, so the quads must lie one
    // after another in memory.
    const Vertex* first = &quads[0].corners[0];
    const auto* colors = reinterpret_cast<const SDL_Color*>(&first->color);
    int colorStride = static_cast<int>(sizeof(Vertex));
    if (unpremultiply) {
        // Un-premultiplied vertex colours over un-premultiplied texels blend straight to the
        // premultiplied result.
        colors_.resize(vertexCount * 4);
        std::uint8_t* c = colors_.data();
        for (std::size_t q = 0; q < count; ++q) {
            for (const Vertex& vertex : quads[q].corners) {
                const unsigned a = vertex.color.a;
                // The same rounding and cap as in createTexture, so texels and vertex colours are
                // converted alike.
                auto un = [a](unsigned v) {
                    return static_cast<std::uint8_t>(
                        a == 0 ? 0 : std::min(255u, (v * 255u + a / 2) / a));
                };
                c[0] = un(vertex.color.r);
                c[1] = un(vertex.color.g);
                c[2] = un(vertex.color.b);
                c[3] = static_cast<std::uint8_t>(a);
                c += 4;
            }
        }
        colors = reinterpret_cast<const SDL_Color*>(colors_.data());
        colorStride = 4;
    }
    // SDL copies the geometry during the call, so the scratch buffers can be refilled for the next
    // batch.
    SDL_RenderGeometryRaw(renderer_, sdlTexture, positions_.data(), 2 * sizeof(float), colors,
                          colorStride, sdlTexture ? &first->u : nullptr,
                          static_cast<int>(sizeof(Vertex)), static_cast<int>(vertexCount),
                          indices_.data(), static_cast<int>(count * 6), sizeof(int));
}

} // namespace engine
