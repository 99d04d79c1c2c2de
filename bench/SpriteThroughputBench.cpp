// Frame time of N moving 32 x 32 sprites of one texture, each with its own colour, on a
// 640 x 1136 software surface: through our scene graph and OffscreenRenderer, and, beside it,
// raw SDL drawing the same quads with one SDL_RenderGeometry call per frame.
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ContentScale.h"
#include "engine/media/SpriteFrame.h"
#include "engine/media/Texture.h"
#include "engine/scene/Sprite.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The engine frame uses these numbers as its design size too, so one unit is one pixel.
constexpr int surfaceWidth = 640;
constexpr int surfaceHeight = 1136;
constexpr int spriteSide = 32;

// A round dot with a soft edge, so blending does real work.
std::vector<std::uint8_t> dotPixels() {
    std::vector<std::uint8_t> rgba(std::size_t{spriteSide} * spriteSide * 4);
    for (int y = 0; y < spriteSide; ++y) {
        for (int x = 0; x < spriteSide; ++x) {
            // 15.5 is the midpoint of pixels 0 to 31, which makes the dot symmetrical.
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Opaque inside radius 14, clear from 16 outwards, and a falling ramp between. Pixel
            // (15, 0) is about 15.51 from the centre, so its alpha is 0.49 * 127, cut to 62.
            const auto alpha = static_cast<std::uint8_t>(d < 14   ? 255
                                                         : d < 16 ? (16 - d) * 127
                                                                  : 0);
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * spriteSide + x) * 4];
            // White pixels let the sprite's own colour come through unchanged when it is
            // multiplied in.
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha;
        }
    }
    return rgba;
}

// Position is in pixels and velocity in pixels per frame, so motion does not depend on elapsed
// time.
struct Mover {
    float x, y, vx, vy;
    std::uint8_t r, g, b;
};

// The fixed seed gives the same movers on every call, so both benchmarks draw the same scene for a
// given count. The braced initialiser evaluates its values left to right; reordering the fields
// would change the sequence.
std::vector<Mover> makeMovers(int count) {
    std::vector<Mover> movers;
    movers.reserve(static_cast<std::size_t>(count));
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Dropping the low 8
        // bits leaves 24, which a float holds exactly, so the result is at least 0 and below 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        movers.push_back({next() * surfaceWidth, next() * surfaceHeight, next() * 4 - 2,
                          next() * 4 - 2, static_cast<std::uint8_t>(next() * 255),
                          static_cast<std::uint8_t>(next() * 255),
                          static_cast<std::uint8_t>(next() * 255)});
    }
    return movers;
}

// Turns a mover round after it has crossed an edge and does not clamp it. At x 639 with vx 2 it
// reaches 641, the velocity becomes -2, and the next step brings it back to 639.
void step(Mover& m) {
    m.x += m.vx;
    m.y += m.vy;
    if (m.x < 0 || m.x > surfaceWidth) {
        m.vx = -m.vx;
    }
    if (m.y < 0 || m.y > surfaceHeight) {
        m.vy = -m.vy;
    }
}

// The timed loop covers moving the data, positioning the nodes and drawing the tree. Building and
// releasing them stay outside it.
void engineSprites(benchmark::State& state) {
    using namespace engine;
    setContentScaleFactor(1);
    auto renderer = OffscreenRenderer::create(surfaceWidth, surfaceHeight);
    auto* texture = new Texture("dot", spriteSide, spriteSide, dotPixels());
    auto* frame = new SpriteFrame("dot", texture, {0, 0, spriteSide, spriteSide}, false, {},
                                  {spriteSide, spriteSide});
    Node* root = Node::create();
    root->retain();
    std::vector<Mover> movers = makeMovers(static_cast<int>(state.range(0)));
    // Sprite i follows mover i; the root's child references keep these pointers valid.
    std::vector<Sprite*> sprites;
    for (const Mover& m : movers) {
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setColor({m.r, m.g, m.b});
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    // Clears what the set-up left in the pool before timing begins.
    AutoreleasePool::instance().drain();
    for (auto _ : state) {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            step(movers[i]);
            sprites[i]->setPosition(movers[i].x, movers[i].y);
        }
        renderer->beginFrame(surfaceWidth, surfaceHeight, Color4B{20, 20, 40, 255});
        root->visit(*renderer, AffineTransform::identity(), 255, Color3B::white());
        renderer->endFrame();
    }
    state.counters["drawCalls"] = static_cast<double>(renderer->lastFrameStats().drawCalls);
    // The root goes before the frame and texture its sprites use, and the renderer is destroyed
    // last, on leaving the function.
    root->release();
    frame->release();
    texture->release();
    AutoreleasePool::instance().drain();
}

// Draws the same movers and dot image without nodes, writing every quad into one vertex array per
// frame.
void rawSdl(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth, surfaceHeight, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    const std::vector<std::uint8_t> pixels = dotPixels();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, spriteSide, spriteSide);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), spriteSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<Mover> movers = makeMovers(static_cast<int>(state.range(0)));
    std::vector<SDL_Vertex> vertices(movers.size() * 4);
    std::vector<int> indices(movers.size() * 6);
    for (std::size_t q = 0; q < movers.size(); ++q) {
        const int base = static_cast<int>(q * 4);
        // Vertices are stored as bottom left, bottom right, top left, top right, so the two
        // triangles share the diagonal 1-2. Quad 1 gets 4, 5, 6 and 6, 5, 7.
        const int pattern[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k) {
            indices[q * 6 + static_cast<std::size_t>(k)] = base + pattern[k];
        }
    }
    const float half = spriteSide / 2.0f;
    for (auto _ : state) {
        for (std::size_t q = 0; q < movers.size(); ++q) {
            Mover& m = movers[q];
            step(m);
            const SDL_Color color{m.r, m.g, m.b, 255};
            // The position is the quad's centre, with y up, while SDL has y down. A mover at (100,
            // 200) spans x 84 to 116 and y 920 to 952.
            const float left = m.x - half, right = m.x + half;
            const float top = surfaceHeight - (m.y + half), bottom = surfaceHeight - (m.y - half);
            SDL_Vertex* v = &vertices[q * 4];
            // Texture rows start at the top, so the bottom corners take v = 1.
            v[0] = {{left, bottom}, color, {0, 1}};
            v[1] = {{right, bottom}, color, {1, 1}};
            v[2] = {{left, top}, color, {0, 0}};
            v[3] = {{right, top}, color, {1, 0}};
        }
        SDL_SetRenderDrawColor(renderer, 20, 20, 40, 255);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
        // Runs the queued commands inside the timed loop, so that the drawing itself is measured.
        SDL_RenderFlush(renderer);
    }
    // Destroying the renderer would free the texture as well, so the texture goes first; the
    // surface must last until the renderer is gone.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace

// The argument is the sprite count. Each count is run five times and only the aggregates are
// printed, which makes noise between runs visible.
BENCHMARK(engineSprites)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Uses the same counts and repetitions as the engine benchmark, so the rows can be compared pair
// by pair.
BENCHMARK(rawSdl)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
