// The sprite workload of bench/SpriteWorkload.h through our scene graph (one Sprite node per
// mover): into a real 640 x 1136 window with vsync off through each window backend (OpenGL,
// SDL_Renderer), and into the offscreen software surface; beside each, raw SDL drawing the same
// quads with one SDL_RenderGeometry call. The window cases need a display (xvfb-run) and are
// skipped without one. Each prints a RESULT line and reports the median as its manual time.
#include "bench/SpriteWorkload.h"
#include "engine/backends/sdl/GlRenderer.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/backends/sdl/SdlRenderer.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ContentScale.h"
#include "engine/media/SpriteFrame.h"
#include "engine/media/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// The values double as benchmark arguments, so renumbering them changes the backend column in the
// results.
enum Backend : int { openGl = 0, sdlRenderer = 1, offscreen = 2 };

// The window, or null with the benchmark skipped when there is no display.
SDL_Window* openWindow(benchmark::State& state, Uint32 flags) {
    // This must come before a renderer is created, because SDL reads the hint at that point.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL counts subsystem starts, so each successful one needs a matching quit. This function
    // does it when the window fails; otherwise the caller does, after destroying the window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(
            ("no display (run under xvfb-run): " + std::string(SDL_GetError())).c_str());
        return nullptr;
    }
    // Raw SDL's baseline keeps SDL's own window defaults.
    SDL_GL_ResetAttributes();
    // OpenGL attributes take effect at window creation, which is why the reset comes first. Only
    // the OpenGL flag selects the engine's own window helper; with flags of 0 the window comes
    // straight from SDL.
    SDL_Window* window =
        (flags & SDL_WINDOW_OPENGL) != 0
            ? engine::GlRenderer::createWindow("sprites", 0, 0, bench::targetWidth,
                                               bench::targetHeight, SDL_WINDOW_SHOWN | flags)
            : SDL_CreateWindow("sprites", 0, 0, bench::targetWidth, bench::targetHeight,
                               SDL_WINDOW_SHOWN | flags);
    if (!window) {
        // The error text is copied into the message before the subsystem is shut down, as later
        // SDL calls may replace it.
        state.SkipWithError(("no window: " + std::string(SDL_GetError())).c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return window;
}

// Discards waiting window events so that the queue does not grow during a long run.
void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// Publishes frames that have already been timed. With the single registered iteration the loop
// body runs once, and it exists to pass the result to the library.
void report(benchmark::State& state, const std::string& who, const std::string& what,
            const std::vector<double>& times) {
    bench::printResult(who, what, state.range(0), times);
    for (auto _ : state) {
        // Samples are in milliseconds and the library expects seconds, so a median of 16 is passed
        // as 0.016.
        state.SetIterationTime(bench::median(times) / 1000.0);
    }
    state.counters["frames"] = static_cast<double>(times.size());
}

// Builds one sprite per mover under a single root, then lets timeFrames move and draw them. Just
// one of the two renderer pointers is filled, depending on the backend, and the drawing code after
// that is shared.
void engineSpriteFrames(benchmark::State& state) {
    using namespace engine;
    const auto backend = static_cast<Backend>(state.range(1));
    const auto filter = static_cast<TextureFilter>(state.range(2));
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowRenderer> windowRenderer;
    std::unique_ptr<OffscreenRenderer> surfaceRenderer;
    std::string who = "cloudstepper-soft(surface)";
    if (backend == offscreen) {
        surfaceRenderer = OffscreenRenderer::create(bench::targetWidth, bench::targetHeight);
    } else {
        // On failure openWindow has already marked the benchmark skipped and closed the subsystem,
        // so a plain return is enough.
        window = openWindow(state, backend == openGl ? SDL_WINDOW_OPENGL : 0);
        if (!window) {
            return;
        }
        if (backend == openGl) {
            windowRenderer = GlRenderer::create(window, false);
        } else {
            windowRenderer = SdlRenderer::create(window, false);
        }
        if (!windowRenderer ||
            !windowRenderer->setFrameRect(0, 0, bench::targetWidth, bench::targetHeight)) {
            state.SkipWithError("the window renderer could not be made");
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
        who = std::string("cloudstepper-") + windowRenderer->backendName() + "(Xvfb)";
    }
    // A null windowRenderer means the offscreen case, since the window branch has returned on
    // failure.
    Renderer& renderer = windowRenderer ? windowRenderer->renderer() : *surfaceRenderer;
    // With a scale of 1, texture pixels and design units match, so the sprites cover the same area
    // as the raw SDL quads.
    setContentScaleFactor(1);
    auto* texture =
        new Texture("sprite", bench::spriteSide, bench::spriteSide, bench::spritePixels());
    texture->setFilter(filter);
    auto* frame = new SpriteFrame("sprite", texture, {0, 0, bench::spriteSide, bench::spriteSide},
                                  false, {}, {bench::spriteSide, bench::spriteSide});
    Node* root = Node::create();
    root->retain();
    std::vector<bench::Mover> movers = bench::makeMovers(static_cast<int>(state.range(0)));
    // These are plain pointers that the root keeps alive. Entry i belongs to mover i, so both
    // lists must keep the same order and length.
    std::vector<Sprite*> sprites;
    sprites.reserve(movers.size());
    for (const bench::Mover& m : movers) {
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        // The anchor is moved to the lower left corner because the movers give a corner and not a
        // centre; the flip below relies on it.
        sprite->setAnchorPoint({0, 0});
        sprite->setColor({m.r, m.g, m.b});
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    // Temporary references from the set-up are dropped here, so that the first measured frames do
    // not pay for them.
    AutoreleasePool::instance().drain();
    // Converts a top edge measured downwards into a bottom edge measured upwards. A mover at y 0
    // is placed at flip, which puts its top edge exactly at targetHeight; one at y equal to flip
    // is placed at 0.
    constexpr float flip = bench::targetHeight - bench::spriteSide;
    // Moving the data and updating the nodes are part of the measured frame, as the raw SDL
    // version also moves its data and rewrites its vertices inside its frame.
    const std::vector<double> times = bench::timeFrames(
        [&] {
            bench::move(movers);
            for (std::size_t i = 0; i < movers.size(); ++i) {
                // Design units have y up; the movers keep the comparison programs' y down.
                sprites[i]->setPosition(movers[i].x, flip - movers[i].y);
            }
            renderer.beginFrame(bench::targetWidth, bench::targetHeight, Color4B{30, 40, 60, 255});
            root->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
            renderer.endFrame();
            // Only a window has anything to present.
            if (windowRenderer) {
                windowRenderer->present();
            }
        },
        pumpEvents);
    // The filter is part of the label so that the two OpenGL series stay apart in the printed
    // results.
    report(state, who,
           filter == TextureFilter::Nearest ? "Sprite nodes(scene graph)"
                                            : "Sprite nodes(scene graph, linear)",
           times);
    state.counters["drawCalls"] = static_cast<double>(renderer.lastFrameStats().drawCalls);
    // Nodes go first, then the frame and texture they draw with, and the pool is drained while the
    // renderer still exists. The renderer is then destroyed before its window.
    root->release();
    frame->release();
    texture->release();
    AutoreleasePool::instance().drain();
    windowRenderer.reset();
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Our own raw SDL baseline: what SDL_Renderer does with no engine on top, in a window with its
// accelerated renderer or on a software renderer over an ARGB surface.
void rawSdlSpriteFrames(benchmark::State& state) {
    // Any backend value other than offscreen opens a window here; only the SDL_Renderer and
    // offscreen values are registered.
    const bool inWindow = state.range(1) != offscreen;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (inWindow) {
        window = openWindow(state, 0);
        if (!window) {
            return;
        }
        // The index -1 lets SDL take the first driver that supports the requested flags. Vsync is
        // not among them.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, bench::targetWidth, bench::targetHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        // A failed surface gives a null renderer, so both failures reach the check below. The
        // surface is the renderer's target and has to outlive it.
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (surface) {
            SDL_FreeSurface(surface);
        }
        return;
    }
    const std::vector<std::uint8_t> pixels = bench::spritePixels();
    // RGBA32 names the byte order in memory, so the byte array matches it on either endianness.
    // The texture is filled once, with a row length of four bytes per pixel.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                          bench::spriteSide, bench::spriteSide);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), bench::spriteSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<bench::Mover> movers = bench::makeMovers(static_cast<int>(state.range(0)));
    // Each quad has four corners and six indices, so 1000 sprites use 4000 vertices and 6000
    // indices. The buffers are allocated once and reused for each frame.
    std::vector<SDL_Vertex> vertices(movers.size() * 4);
    std::vector<int> indices(movers.size() * 6);
    // The indices depend only on the quad number, so they are built once; frames rewrite just the
    // vertices. Quad 2 starts at vertex 8 and gets 8, 9, 10 and 10, 11, 8.
    for (std::size_t q = 0; q < movers.size(); ++q) {
        const int base = static_cast<int>(q * 4);
        const int pattern[6] = {0, 1, 2, 2, 3, 0};
        for (std::size_t k = 0; k < 6; ++k) {
            indices[q * 6 + k] = base + pattern[k];
        }
    }
    const std::vector<double> times = bench::timeFrames(
        [&] {
            bench::move(movers);
            SDL_SetRenderDrawColor(renderer, 30, 40, 60, 255);
            SDL_RenderClear(renderer);
            for (std::size_t q = 0; q < movers.size(); ++q) {
                const bench::Mover& m = movers[q];
                const SDL_Color c{m.r, m.g, m.b, 255};
                // SDL has y down like the movers, so the position is used directly as the top left
                // corner.
                const float x0 = m.x, y0 = m.y, x1 = x0 + bench::spriteSide,
                            y1 = y0 + bench::spriteSide;
                SDL_Vertex* v = &vertices[q * 4];
                // The corners run round the quad from the top left, which is the order the index
                // pattern expects. Texture coordinates follow the same corners.
                v[0] = {{x0, y0}, c, {0, 0}};
                v[1] = {{x1, y0}, c, {1, 0}};
                v[2] = {{x1, y1}, c, {1, 1}};
                v[3] = {{x0, y1}, c, {0, 1}};
            }
            SDL_RenderGeometry(renderer, texture, vertices.data(),
                               static_cast<int>(vertices.size()), indices.data(),
                               static_cast<int>(indices.size()));
            if (window) {
                SDL_RenderPresent(renderer);
            } else {
                // SDL queues render commands. Without a flush on the surface, the frame would time
                // the queuing and leave out the drawing.
                SDL_RenderFlush(renderer);
            }
        },
        pumpEvents);
    report(state, inWindow ? "raw-sdl-window(Xvfb)" : "raw-sdl-soft(surface)",
           "RenderGeometry(1 call)", times);
    // The texture goes before its renderer, because destroying a renderer also frees its textures.
    // The window or surface goes last.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (surface) {
        SDL_FreeSurface(surface);
    }
}

} // namespace

// backend: 0 OpenGL window, 1 SDL_Renderer window, 2 offscreen software surface. filter: the
// sprite's texture filter; nearest, as the comparison programs sample (their libraries'
// default), and linear, as the game draws its scaled art, in the OpenGL window.
BENCHMARK(engineSpriteFrames)
    ->ArgNames({"sprites", "backend", "filter"})
    ->ArgsProduct({{1000, 10000, 50000},
                   {openGl, sdlRenderer, offscreen},
                   {static_cast<int>(engine::TextureFilter::Nearest)}})
    ->ArgsProduct({{1000, 10000, 50000},
                   {openGl},
                   {static_cast<int>(engine::TextureFilter::Linear)}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// backend: 1 SDL_Renderer window, 2 software renderer on a surface.
BENCHMARK(rawSdlSpriteFrames)
    ->ArgNames({"sprites", "backend"})
    ->ArgsProduct({{1000, 10000, 50000}, {sdlRenderer, offscreen}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
