// The OpenGL window backend draws what the offscreen software backend draws. Needs a display
// with OpenGL 2.1 (tools/test.sh runs the tests under xvfb-run); skipped without one.
#include "engine/backends/sdl/GlRenderer.h"

#include "engine/render/Quad.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// clang says whether AddressSanitizer is on through __has_feature, GCC through a macro.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TEST_ASAN 1
#endif
#endif

namespace engine {
namespace {

using testing::describe;
using testing::makeTexture;

constexpr Color4B red{255, 0, 0, 255};
constexpr Color4B green{0, 255, 0, 255};
constexpr Color4B blue{0, 0, 255, 255};
constexpr Color4B white{255, 255, 255, 255};

// A quad over a rectangle in design units with the whole texture on it.
Quad quad(float x, float y, float w, float h, Color4B color) {
    Quad q;
    const float xs[4] = {x, x + w, x, x + w};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0, 1, 0, 1};
    const float vs[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        q.corners[k] = {xs[k], ys[k], us[k], vs[k], color};
    }
    return q;
}

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;

    [[nodiscard]] Color4B at(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

class GlRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(ENGINE_TEST_ASAN)
        GTEST_SKIP() << "the software OpenGL driver keeps allocations past its unloading, "
                        "which the leak checker cannot tell from ours";
#endif
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "no display (run under xvfb-run)";
        }
        gl = GlRenderer::createHidden(windowWidth, windowHeight);
        if (!gl) {
            GTEST_SKIP() << "no OpenGL 2.1 context on this display";
        }
    }

    // Draws the same quads with both backends onto targets of the frame's size.
    template <class Draw> void drawBoth(int width, int height, Draw draw) {
        auto soft = OffscreenRenderer::create(width, height);
        ASSERT_NE(soft, nullptr);
        Renderer* renderers[] = {soft.get(), gl.get()};
        Pixels* outputs[] = {&expected, &actual};
        for (int i = 0; i < 2; ++i) {
            renderers[i]->beginFrame(designWidth, designHeight, Color4B{10, 20, 30, 255});
            draw(*renderers[i]);
            renderers[i]->endFrame();
            Pixels& out = *outputs[i];
            ASSERT_TRUE(renderers[i]->readPixels(out.rgba, out.width, out.height));
        }
        ASSERT_EQ(actual.width, expected.width);
        ASSERT_EQ(actual.height, expected.height);
    }

    // Compares the two frames at every pixel away from the quads' edges, where the two
    // rasterisers may round differently.
    void expectAlike(const char* what) {
        int differing = 0;
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                if (nearEdge(x, y)) {
                    continue;
                }
                const Color4B e = expected.at(x, y);
                const Color4B a = actual.at(x, y);
                if (!testing::near(e, a, 3) && ++differing <= 5) {
                    ADD_FAILURE() << what << " at pixel (" << x << ", " << y << "): expected "
                                  << describe(e) << " as the software backend draws, got "
                                  << describe(a);
                }
            }
        }
        EXPECT_EQ(differing, 0) << what << ": pixels that differ";
    }

    [[nodiscard]] bool nearEdge(int x, int y) const {
        // Quads in these tests have edges on multiples of 10 design units = 20 pixels.
        const auto close = [](int v, int scale) {
            const int m = (v * 2 / scale) % 20;
            return m <= 1 || m >= 19;
        };
        return close(x, pixelsPerUnitX2) || close(y, pixelsPerUnitX2);
    }

    static constexpr int windowWidth = 240;
    static constexpr int windowHeight = 260;
    static constexpr float designWidth = 100;
    static constexpr float designHeight = 100;
    // Pixels per design unit, times two (the 200 x 200 frames below have 2).
    int pixelsPerUnitX2 = 4;
    std::unique_ptr<GlRenderer> gl;
    Pixels expected;
    Pixels actual;
};

TEST_F(GlRendererTest, TexturesKeepTheirOrientationAndVertexColoursTint) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    // Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
    RefPtr<Texture> texture = makeTexture(20, 20, [](int x, int y) {
        if (y < 10) {
            return x < 10 ? red : green;
        }
        return x < 10 ? blue : white;
    });
    drawBoth(200, 200, [&](Renderer& r) {
        r.submit(texture.get(), BlendMode::Alpha, quad(10, 10, 40, 40, white));
        r.submit(texture.get(), BlendMode::Alpha, quad(50, 50, 40, 40, Color4B{255, 128, 0, 255}));
        r.submit(nullptr, BlendMode::Alpha, quad(60, 10, 20, 30, Color4B{90, 200, 40, 255}));
    });
    expectAlike("textured and untextured quads");
    // And the picture itself, so two equally wrong backends cannot pass: top-left quadrant of
    // the first quad (design (10..30, 30..50)) is red.
    EXPECT_TRUE(testing::near(actual.at(30, 130), red)) << describe(actual.at(30, 130));
    EXPECT_TRUE(testing::near(actual.at(90, 170), white)) << describe(actual.at(90, 170));
}

TEST_F(GlRendererTest, EveryBlendModeMatchesTheSoftwareBackend) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    RefPtr<Texture> straight = makeTexture(4, 4, [](int, int) {
        return Color4B{200, 100, 50, 128};
    });
    // The same colour with its channels multiplied by alpha, as premultiplied art stores it.
    RefPtr<Texture> premultiplied = makeTexture(4, 4, [](int, int) {
        return Color4B{100, 50, 25, 128};
    });
    const struct Case {
        const char* name;
        BlendMode blend;
        const Texture* texture;
        Color4B tint;
    } cases[] = {
        {"alpha", BlendMode::Alpha, straight.get(), white},
        {"alpha with a translucent tint", BlendMode::Alpha, straight.get(),
         Color4B{255, 255, 255, 128}},
        {"additive", BlendMode::Additive, straight.get(), white},
        {"premultiplied", BlendMode::Premultiplied, premultiplied.get(), white},
        {"opaque", BlendMode::Opaque, straight.get(), white},
    };
    for (const Case& c : cases) {
        drawBoth(200, 200, [&](Renderer& r) {
            r.submit(nullptr, BlendMode::Opaque, quad(0, 0, 50, 100, Color4B{0, 60, 200, 255}));
            r.submit(c.texture, c.blend, quad(20, 20, 60, 60, c.tint));
        });
        expectAlike(c.name);
    }
}

TEST_F(GlRendererTest, TextureFilterIsReadAtEveryDraw) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    pixelsPerUnitX2 = 0; // only the filter's ramp differs here, checked along one row
    // Two texels, black and white, stretched over the frame's width: linear sampling ramps
    // between them, nearest jumps at the middle.
    RefPtr<Texture> texture = makeTexture(2, 1, [](int x, int) {
        return x == 0 ? Color4B{0, 0, 0, 255} : white;
    });
    const struct Case {
        TextureFilter filter;
        bool ramps;
    } cases[] = {{TextureFilter::Linear, true},
                 {TextureFilter::Nearest, false},
                 {TextureFilter::Linear, true}};
    for (const Case& c : cases) {
        texture->setFilter(c.filter);
        drawBoth(200, 200, [&](Renderer& r) {
            r.submit(texture.get(), BlendMode::Alpha, quad(0, 0, 100, 100, white));
        });
        const char* name = c.filter == TextureFilter::Linear ? "linear" : "nearest";
        for (const Pixels* frame : {&expected, &actual}) {
            const char* who = frame == &actual ? "OpenGL" : "software";
            int black = 0;
            int grey = 0;
            int white = 0;
            for (int x = 0; x < frame->width; ++x) {
                const std::uint8_t v = frame->at(x, 100).r;
                (v < 40 ? black : v > 215 ? white : grey) += 1;
            }
            if (c.ramps) {
                EXPECT_GT(grey, 60) << who << ", " << name << ": expected a ramp of greys";
            } else {
                EXPECT_EQ(grey, 0) << who << ", " << name << ": expected black, then white";
                EXPECT_NEAR(black, white, 4) << who << ", " << name << ": the jump is off centre";
            }
        }
    }
}

TEST_F(GlRendererTest, WindowAlphaStaysOpaqueWhateverIsDrawn) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    RefPtr<Texture> translucent = makeTexture(4, 4, [](int, int) {
        return Color4B{200, 100, 50, 128};
    });
    // A transparent clear colour, a quad that replaces what is below with alpha 128, and a
    // blended one: a compositor would show the desktop through any of them.
    gl->beginFrame(designWidth, designHeight, Color4B{10, 20, 30, 0});
    gl->submit(translucent.get(), BlendMode::Opaque, quad(0, 0, 50, 100, white));
    gl->submit(translucent.get(), BlendMode::Alpha, quad(50, 0, 50, 100, white));
    gl->endFrame();
    ASSERT_TRUE(gl->readPixels(actual.rgba, actual.width, actual.height));
    int translucentPixels = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            translucentPixels += actual.at(x, y).a != 255;
        }
    }
    EXPECT_EQ(translucentPixels, 0) << "pixels with alpha below 255";
    // The colours are still drawn: the opaque quad's own, and the blend over the clear colour.
    EXPECT_TRUE(testing::near(actual.at(50, 100), Color4B{200, 100, 50, 255}))
        << describe(actual.at(50, 100));
    EXPECT_TRUE(testing::near(actual.at(150, 100), Color4B{105, 60, 40, 255}))
        << describe(actual.at(150, 100));
}

TEST_F(GlRendererTest, LetterboxedFrameIsReadFromItsOwnRectangle) {
    // 120 x 120 pixels at (40, 70) from the top-left of the 240 x 260 window: 1.2 pixels per unit.
    ASSERT_TRUE(gl->setFrameRect(40, 70, 120, 120));
    pixelsPerUnitX2 = 0; // edges are checked by hand below
    RefPtr<Texture> solid = makeTexture(2, 2, [](int, int) { return white; });
    drawBoth(120, 120, [&](Renderer& r) {
        r.submit(solid.get(), BlendMode::Alpha, quad(0, 0, 50, 50, green));
        r.submit(solid.get(), BlendMode::Alpha, quad(50, 50, 50, 50, red));
    });
    // Bottom-left quarter green, top-right red, the rest the clear colour; a frame read from
    // the wrong place of the window would show black bars or shifted quarters.
    const struct Probe {
        int x, y;
        Color4B colour;
    } probes[] = {{10, 110, green},
                  {50, 70, green},
                  {110, 10, red},
                  {70, 50, red},
                  {10, 10, Color4B{10, 20, 30, 255}},
                  {110, 110, Color4B{10, 20, 30, 255}}};
    for (const Probe& p : probes) {
        EXPECT_TRUE(testing::near(actual.at(p.x, p.y), p.colour))
            << "at (" << p.x << ", " << p.y << "): expected " << describe(p.colour) << ", got "
            << describe(actual.at(p.x, p.y));
        EXPECT_TRUE(testing::near(actual.at(p.x, p.y), expected.at(p.x, p.y)))
            << "at (" << p.x << ", " << p.y << "): software draws "
            << describe(expected.at(p.x, p.y)) << ", OpenGL " << describe(actual.at(p.x, p.y));
    }
}

TEST_F(GlRendererTest, TextureSharedWithAnotherRendererOutlivesEitherOrder) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    RefPtr<Texture> texture = makeTexture(2, 2, [](int, int) { return blue; });
    drawBoth(200, 200, [&](Renderer& r) {
        r.submit(texture.get(), BlendMode::Alpha, quad(10, 10, 80, 80, white));
    });
    // The offscreen renderer of drawBoth is gone; OpenGL still draws the texture, and the
    // texture dies before the OpenGL renderer does.
    gl->beginFrame(designWidth, designHeight, Color4B{0, 0, 0, 255});
    gl->submit(texture.get(), BlendMode::Alpha, quad(10, 10, 80, 80, white));
    gl->endFrame();
    ASSERT_TRUE(gl->readPixels(actual.rgba, actual.width, actual.height));
    EXPECT_TRUE(testing::near(actual.at(100, 100), blue)) << describe(actual.at(100, 100));
    texture = nullptr;
    gl->beginFrame(designWidth, designHeight, Color4B{0, 0, 0, 255});
    gl->endFrame();
}

TEST_F(GlRendererTest, UploadFreesPixelsThatCanBeDecodedAgainForTheNextRenderer) {
    ASSERT_TRUE(gl->setFrameRect(0, 0, 200, 200));
    const auto fill = [](int x, int) { return x < 2 ? red : green; };
    int decodes = 0;
    RefPtr<Texture> fromFile = makeTexture(4, 4, fill, [&decodes, fill](DecodedImage& image) {
        ++decodes;
        image.width = image.height = 4;
        image.rgba = makeTexture(4, 4, fill)->pixels();
        return true;
    });
    RefPtr<Texture> generated = makeTexture(4, 4, fill);
    const auto draw = [&](Renderer& r) {
        r.submit(fromFile.get(), BlendMode::Alpha, quad(0, 0, 50, 100, white));
        r.submit(generated.get(), BlendMode::Alpha, quad(50, 0, 50, 100, white));
    };
    gl->beginFrame(designWidth, designHeight, Color4B{0, 0, 0, 255});
    draw(*gl);
    gl->endFrame();
    EXPECT_FALSE(fromFile->pixelsResident()) << "the driver keeps its own copy";
    EXPECT_TRUE(generated->pixelsResident()) << "nothing could bring these back";
    EXPECT_EQ(decodes, 0);
    // The software renderer comes second and needs the pixels: decoded once, drawn alike.
    drawBoth(200, 200, draw);
    EXPECT_EQ(decodes, 1);
    expectAlike("textures drawn again after OpenGL freed their pixels");
    // Pixels 0..100 show the first texture, its left half red, its right half green.
    EXPECT_TRUE(testing::near(expected.at(25, 100), red)) << describe(expected.at(25, 100));
    EXPECT_TRUE(testing::near(expected.at(75, 100), green)) << describe(expected.at(75, 100));
}

} // namespace
} // namespace engine
