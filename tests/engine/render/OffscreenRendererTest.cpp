/*
 * Draws small scenes and hand-built quads into an offscreen target, reads the pixels back and
 * compares probed points with expected colours. Scene tests hang nodes under the shared root and
 * call draw(), which visits the tree between beginFrame and endFrame; the quad tests bypass the
 * tree and submit to the renderer themselves. Textures are generated from a function of the pixel,
 * so no image files are needed. Positions and probes are in design units with y up, while texture
 * pixels count y down; at content scale 2 a 20 pixel texture is 10 units wide.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ContentScale.h"
#include "engine/media/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::describe;
using testing::Frame;
using testing::makeTexture;
using testing::near;

// Black is also draw()'s default clear colour, so a scene probe that expects black checks that
// nothing was drawn there.
constexpr Color4B black{0, 0, 0, 255};
constexpr Color4B red{255, 0, 0, 255};
constexpr Color4B green{0, 255, 0, 255};
constexpr Color4B blue{0, 0, 255, 255};
constexpr Color4B white{255, 255, 255, 255};

// Owns the renderer and the root node. The base class needs its leading colons: inside engine,
// plain testing names the engine's own helper namespace. The renderer is a member, so it outlives
// TearDown and is still there while the tree is being dropped.
class OffscreenRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scale factor is global. It must be set before a test makes sprites, because their
        // size in design units depends on it, and TearDown puts it back to 1 so that later tests
        // in the process do not inherit it.
        setContentScaleFactor(2);
        renderer = OffscreenRenderer::create(testing::targetSide, testing::targetSide);
        ASSERT_NE(renderer, nullptr);
        root = Node::create();
        // Own reference, so that draining the autorelease pool in the middle of a test cannot free
        // the root. TearDown gives it back.
        root->retain();
    }
    void TearDown() override {
        root->release();
        // Drained after the root is released, so that objects still in the pool go now instead of
        // living on into the next test.
        AutoreleasePool::instance().drain();
        setContentScaleFactor(1);
    }

    // Draws the tree once and returns the picture. The identity transform, opacity 255 and white
    // are neutral starting values, so what shows comes from the nodes alone. A failed read is
    // reported with EXPECT because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    Frame draw(Color4B clear = black) {
        renderer->beginFrame(testing::windowSide, testing::windowSide, clear);
        root->visit(*renderer, AffineTransform::identity(), 255, Color3B::white());
        renderer->endFrame();
        Frame frame;
        EXPECT_TRUE(renderer->readPixels(frame.rgba, frame.width, frame.height));
        return frame;
    }

    // Adds a sprite that shows the whole texture: the frame's rectangle covers the full pixel
    // size, is not rotated, has no offset, and equals the original size. Root holds the sprite;
    // the returned pointer is borrowed.
    Sprite* addSprite(Texture* texture, Vec2 position) {
        auto* frame = new SpriteFrame("f", texture,
                                      {0, 0, static_cast<float>(texture->pixelWidth()),
                                       static_cast<float>(texture->pixelHeight())},
                                      false, {},
                                      {static_cast<float>(texture->pixelWidth()),
                                       static_cast<float>(texture->pixelHeight())});
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        // Gives up the reference that came with new, now that the sprite keeps the frame.
        frame->release();
        sprite->setPosition(position);
        root->addChild(sprite);
        return sprite;
    }

    std::unique_ptr<OffscreenRenderer> renderer;
    Node* root = nullptr;
};

// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
RefPtr<Texture> quadrantTexture() {
    // Row 0 is the top of the picture, so y < 10 is the upper half.
    return makeTexture(20, 20, [](int x, int y) {
        if (y < 10) {
            return x < 10 ? red : green;
        }
        return x < 10 ? blue : white;
    });
}

// Moves the anchor while the position stays at (50, 50). Anchor (1, 0), for example, puts the
// bottom-right corner there, so the sprite spans x 40 to 50 and y 50 to 60.
TEST_F(OffscreenRendererTest, SpriteSitsWhereItsAnchorSays) {
    RefPtr<Texture> texture = makeTexture(20, 20, [](int, int) { return red; });
    Sprite* sprite = addSprite(texture.get(), {50, 50});
    struct Case {
        Vec2 anchor;
        Rect expected; // design units: the sprite is 10 x 10
    } cases[] = {
        {{0, 0}, {50, 50, 10, 10}},
        {{0.5f, 0.5f}, {45, 45, 10, 10}},
        {{1, 1}, {40, 40, 10, 10}},
        {{1, 0}, {40, 50, 10, 10}},
    };
    for (const Case& c : cases) {
        sprite->setAnchorPoint(c.anchor);
        const Frame frame = draw();
        const Rect& r = c.expected;
        // Probes lie half a unit, which is one target pixel, to either side of an edge. With the
        // left edge at 45 the sprite starts at pixel column 90; 45.5 reads column 91 and 44.5
        // reads column 89. A shift by one whole unit makes at least one probe fail.
        const Vec2 inside[] = {{r.minX() + 0.5f, r.minY() + 0.5f},
                               {r.maxX() - 0.5f, r.maxY() - 0.5f}};
        const Vec2 outside[] = {{r.minX() - 0.5f, r.midY()},
                                {r.maxX() + 0.5f, r.midY()},
                                {r.midX(), r.minY() - 0.5f},
                                {r.midX(), r.maxY() + 0.5f}};
        for (Vec2 p : inside) {
            EXPECT_TRUE(near(frame.at(p.x, p.y), red))
                << "anchor (" << c.anchor.x << ", " << c.anchor.y << ") at " << p.x << "," << p.y
                << ": expected red, got " << describe(frame.at(p.x, p.y));
        }
        for (Vec2 p : outside) {
            EXPECT_TRUE(near(frame.at(p.x, p.y), black))
                << "anchor (" << c.anchor.x << ", " << c.anchor.y << ") at " << p.x << "," << p.y
                << ": expected background, got " << describe(frame.at(p.x, p.y));
        }
    }
}

// The last case fixes the order of the two operations: flip first, then rotate. Mirroring gives
// green, red over white, blue; the clockwise turn then brings bottom-left to top-left, giving
// white, green over blue, red. Rotating first would give red, blue over green, white.
TEST_F(OffscreenRendererTest, RotationAndMirroringMoveTheQuadrants) {
    RefPtr<Texture> texture = quadrantTexture();
    Sprite* sprite = addSprite(texture.get(), {50, 50});
    struct Case {
        const char* name;
        float rotation;
        bool flipX, flipY;
        Color4B topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"plain", 0, false, false, red, green, blue, white},
        {"mirrored x", 0, true, false, green, red, white, blue},
        {"mirrored y", 0, false, true, blue, white, red, green},
        {"90 clockwise", 90, false, false, blue, red, white, green},
        {"180", 180, false, false, white, blue, green, red},
        {"mirrored x then 90", 90, true, false, white, green, blue, red},
    };
    for (const Case& c : cases) {
        // The sprite is reused, so each case sets all three properties; otherwise a flip or angle
        // from the previous case would carry over.
        sprite->setRotation(c.rotation);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const Frame frame = draw();
        // The sprite covers 45 to 55 on both axes, so 47.5 and 52.5 are the quadrants' centres,
        // away from the borders where filtering could mix two colours. This relies on the default
        // anchor being the centre.
        const struct {
            const char* where;
            Vec2 p;
            Color4B expected;
        } probes[] = {{"top-left", {47.5f, 52.5f}, c.topLeft},
                      {"top-right", {52.5f, 52.5f}, c.topRight},
                      {"bottom-left", {47.5f, 47.5f}, c.bottomLeft},
                      {"bottom-right", {52.5f, 47.5f}, c.bottomRight}};
        for (const auto& probe : probes) {
            const Color4B got = frame.at(probe.p.x, probe.p.y);
            EXPECT_TRUE(near(got, probe.expected))
                << c.name << ", " << probe.where << ": expected " << describe(probe.expected)
                << ", got " << describe(got);
        }
    }
}

// Centred on (50, 50), the untrimmed picture covers 45 to 55 on both axes and the stored part
// fills only y 50 to 55. The checks fail if the frame's rotation, offset or original size is
// ignored.
TEST_F(OffscreenRendererTest, RotatedTrimmedAtlasFrameDrawsWhereTheUntrimmedPictureWould) {
    // The picture is 20 x 20 px: its top half holds red (left) and green (right), its bottom
    // half is empty and trimmed away. The atlas stores the 20 x 10 trimmed part turned 90°
    // clockwise at (4, 2) as 10 x 20: red on the top rows, green below.
    RefPtr<Texture> atlas = makeTexture(32, 32, [](int x, int y) {
        if (x >= 4 && x < 14 && y >= 2 && y < 22) {
            return y < 12 ? red : green;
        }
        // Magenta surrounds the frame in the atlas, so sampling outside its rectangle shows a
        // colour that no probe expects.
        return Color4B{255, 0, 255, 255};
    });
    // The offset runs from the picture's centre to the centre of the trimmed part, in pixels with
    // y up. The top half of a 20 pixel picture is centred 15 above its bottom, 5 above the middle,
    // which is 2.5 units on screen.
    auto* frame = new SpriteFrame("trimmed", atlas.get(), {4, 2, 10, 20}, true, {0, 5}, {20, 20});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    frame->release();
    sprite->setPosition(50, 50);
    root->addChild(sprite);

    // The size comes from the untrimmed 20 x 20 pixels. Taking it from the trimmed part would give
    // a height of 5 and move the anchor point.
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 10);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 10);
    const Frame pixels = draw();
    // The two lower probes lie inside the content size but in the trimmed half, so the background
    // must show. The last two lie one pixel beyond the top and left edges.
    const struct {
        const char* where;
        Vec2 p;
        Color4B expected;
    } probes[] = {{"upper left", {46.5f, 53.5f}, red},   {"upper right", {53.5f, 53.5f}, green},
                  {"lower left", {46.5f, 46.5f}, black}, {"lower right", {53.5f, 46.5f}, black},
                  {"above", {50, 55.5f}, black},         {"left of it", {44.5f, 52.5f}, black}};
    for (const auto& probe : probes) {
        const Color4B got = pixels.at(probe.p.x, probe.p.y);
        EXPECT_TRUE(near(got, probe.expected))
            << probe.where << ": expected " << describe(probe.expected) << ", got "
            << describe(got);
    }
}

// White texels pass the tint through unchanged, and over black the result is the tint scaled by
// opacity: green 255 at opacity 64 gives 255 * 64 / 255 = 64.
TEST_F(OffscreenRendererTest, OpacityAndColourTintTheTexture) {
    RefPtr<Texture> texture = makeTexture(20, 20, [](int, int) { return white; });
    Sprite* sprite = addSprite(texture.get(), {50, 50});
    struct Case {
        Color3B color;
        std::uint8_t opacity;
        Color4B expected; // over black
    } cases[] = {
        {{255, 255, 255}, 255, white},
        {{255, 0, 0}, 255, red},
        {{255, 255, 255}, 128, {128, 128, 128, 255}},
        {{0, 255, 0}, 64, {0, 64, 0, 255}},
    };
    for (const Case& c : cases) {
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        const Color4B got = draw().at(50, 50);
        EXPECT_TRUE(near(got, c.expected))
            << "colour " << describe({c.color.r, c.color.g, c.color.b, 255}) << " opacity "
            << int(c.opacity) << ": expected " << describe(c.expected) << ", got " << describe(got);
    }
}

// Red covers 45 to 55 and blue 47 to 57 on both axes, so (51, 51) lies in both and shows whichever
// is drawn last. The second reorder comes after a frame was drawn, so a draw order kept from that
// frame would fail.
TEST_F(OffscreenRendererTest, LaterAndHigherZDrawOnTop) {
    RefPtr<Texture> redTexture = makeTexture(20, 20, [](int, int) { return red; });
    RefPtr<Texture> blueTexture = makeTexture(20, 20, [](int, int) { return blue; });
    Sprite* front = addSprite(redTexture.get(), {50, 50});
    Sprite* back = addSprite(blueTexture.get(), {52, 52});
    // Added later, but z 1 over z 2 keeps red in front.
    root->reorderChild(front, 2);
    root->reorderChild(back, 1);
    EXPECT_TRUE(near(draw().at(51, 51), red)) << "higher z must cover lower z";
    root->reorderChild(back, 3);
    EXPECT_TRUE(near(draw().at(51, 51), blue)) << "after reordering, blue must be on top";

    // A child of negative z draws behind its parent.
    Sprite* child = Sprite::createWithSpriteFrame(back->spriteFrame());
    child->setPosition(5, 5); // parent's centre in its own space
    // The child shows the blue frame and, centred in its 10 x 10 parent, covers it exactly, so
    // drawing it in front would turn the probe blue.
    front->addChild(child, -1);
    // (46, 46) is covered by the parent and its child but not by the blue sprite.
    EXPECT_TRUE(near(draw().at(46, 46), red)) << "negative z child must be behind its parent";
}

// The sprites are 2 units wide and 2 apart, with centres from 5 to 5 + 2 * 39 = 83, so they form
// an unbroken strip. Merging them into one draw must still keep a quad for each.
TEST_F(OffscreenRendererTest, SpritesOfOneTextureAreOneDrawCall) {
    RefPtr<Texture> texture = makeTexture(4, 4, [](int, int) { return green; });
    RefPtr<Texture> other = makeTexture(4, 4, [](int, int) { return blue; });
    for (int i = 0; i < 40; ++i) {
        addSprite(texture.get(), {5.0f + 2.0f * static_cast<float>(i), 20});
    }
    Frame frame = draw();
    // The statistics belong to the last frame, so they are read before draw() runs again.
    EXPECT_EQ(renderer->lastFrameStats().drawCalls, 1u);
    EXPECT_EQ(renderer->lastFrameStats().quads, 40u);
    EXPECT_TRUE(near(frame.at(5, 20), green)) << "first sprite missing";
    EXPECT_TRUE(near(frame.at(83, 20), green)) << "last sprite missing";

    // Another texture in between breaks the run: A..A B A..A is three draws.
    addSprite(other.get(), {50, 60});
    // These use the first run's texture but follow the blue sprite in drawing order, so they have
    // to start a new draw instead of joining the first.
    for (int i = 0; i < 3; ++i) {
        addSprite(texture.get(), {10.0f + 5.0f * static_cast<float>(i), 80});
    }
    frame = draw();
    EXPECT_EQ(renderer->lastFrameStats().drawCalls, 3u);
    EXPECT_TRUE(near(frame.at(50, 60), blue));
    EXPECT_TRUE(near(frame.at(20, 80), green));
}

// Alpha gives red 200 * 128 / 255 + 100 * 127 / 255 = 150, and 100 * 127 / 255 = 50 for the rest.
// Premultiplied adds its red unscaled: 100 + 50 = 150. Opaque replaces the background, so the
// texel's alpha of 40 has no effect on the colour.
TEST_F(OffscreenRendererTest, BlendModesMatchTheirFormulas) {
    // Straight alpha, additive, premultiplied and opaque quads over a grey background.
    const Color4B grey{100, 100, 100, 255};
    struct Case {
        const char* name;
        BlendMode blend;
        Color4B texel;
        Color4B expected;
    } cases[] = {
        {"alpha", BlendMode::Alpha, {200, 0, 0, 128}, {150, 50, 50, 255}},
        {"additive", BlendMode::Additive, {100, 50, 0, 255}, {200, 150, 100, 255}},
        {"premultiplied", BlendMode::Premultiplied, {100, 0, 0, 128}, {150, 50, 50, 255}},
        {"opaque", BlendMode::Opaque, {10, 20, 30, 40}, {10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        RefPtr<Texture> texture = makeTexture(2, 2, [&](int, int) { return c.texel; });
        Quad quad;
        const float xs[4] = {40, 60, 40, 60};
        const float ys[4] = {40, 40, 60, 60};
        for (int k = 0; k < 4; ++k) {
            // Corners run bottom-left, bottom-right, top-left, top-right. v is 1 at the bottom
            // because texture rows count down while y counts up. White corners leave the texel's
            // colour as it is.
            quad.corners[k] = {xs[k], ys[k], float(k % 2), float(k < 2 ? 1 : 0), white};
        }
        renderer->beginFrame(testing::windowSide, testing::windowSide, grey);
        renderer->submit(texture.get(), c.blend, quad);
        renderer->endFrame();
        Frame frame;
        ASSERT_TRUE(renderer->readPixels(frame.rgba, frame.width, frame.height));
        const Color4B got = frame.at(50, 50);
        // The tolerance is tighter than near()'s default of 6. near() does not compare alpha, so
        // the alpha in the expected colours is not checked.
        EXPECT_TRUE(near(got, c.expected, 4))
            << c.name << ": expected " << describe(c.expected) << ", got " << describe(got);
    }
}

// With a null texture the colour comes from the corners alone. Blue at alpha 128 over white leaves
// red and green at 255 * 127 / 255 = 127 and blue at 255. The quad ends at x 50, so (75, 50) must
// stay untouched.
TEST_F(OffscreenRendererTest, UntexturedQuadsDrawTheirColour) {
    Quad quad;
    const float xs[4] = {0, 50, 0, 50};
    const float ys[4] = {0, 0, 100, 100};
    for (int k = 0; k < 4; ++k) {
        quad.corners[k] = {xs[k], ys[k], 0, 0, Color4B{0, 0, 255, 128}};
    }
    renderer->beginFrame(testing::windowSide, testing::windowSide, white);
    renderer->submit(nullptr, BlendMode::Alpha, quad);
    renderer->endFrame();
    Frame frame;
    ASSERT_TRUE(renderer->readPixels(frame.rgba, frame.width, frame.height));
    EXPECT_TRUE(near(frame.at(25, 50), {127, 127, 255, 255}))
        << "got " << describe(frame.at(25, 50));
    EXPECT_TRUE(near(frame.at(75, 50), white)) << "got " << describe(frame.at(75, 50));
}

// The pixels are dropped before the first draw, so the renderer has no earlier upload to use and
// depends on the source. When that fails, the quad must be left out and the white clear colour
// stays.
TEST_F(OffscreenRendererTest, ReleasedPixelsAreDecodedAgainOrTheTextureIsNotDrawn) {
    const struct Case {
        const char* name;
        bool sourceWorks;
        Color4B drawn;
    } cases[] = {{"decoded again", true, red}, {"cannot be read again", false, white}};
    for (const Case& c : cases) {
        const auto fill = [](int, int) { return red; };
        // The source fills the image in both cases and only its return value differs, so a false
        // must be obeyed even though usable pixels were delivered.
        RefPtr<Texture> texture = makeTexture(4, 4, fill, [&c, fill](DecodedImage& image) {
            image.width = image.height = 4;
            image.rgba = makeTexture(4, 4, fill)->pixels();
            return c.sourceWorks;
        });
        ASSERT_TRUE(texture->releasePixels()) << c.name;
        Quad quad;
        const float xs[4] = {0, 50, 0, 50};
        const float ys[4] = {0, 0, 100, 100};
        const float us[4] = {0, 1, 0, 1};
        const float vs[4] = {1, 1, 0, 0};
        for (int k = 0; k < 4; ++k) {
            quad.corners[k] = {xs[k], ys[k], us[k], vs[k], white};
        }
        // Opaque, so an upload of memory that holds no picture would show as black.
        renderer->beginFrame(testing::windowSide, testing::windowSide, white);
        renderer->submit(texture.get(), BlendMode::Opaque, quad);
        renderer->endFrame();
        Frame frame;
        ASSERT_TRUE(renderer->readPixels(frame.rgba, frame.width, frame.height));
        EXPECT_TRUE(near(frame.at(25, 50), c.drawn))
            << c.name << ": got " << describe(frame.at(25, 50));
    }
}

// Covers both orders of destruction with one texture used by two renderers: first a renderer goes
// before the texture, then the texture goes before a renderer.
TEST_F(OffscreenRendererTest, UploadsSurviveEitherSideDyingFirst) {
    RefPtr<Texture> texture = makeTexture(20, 20, [](int, int) { return red; });
    addSprite(texture.get(), {50, 50});
    auto second = OffscreenRenderer::create(testing::targetSide, testing::targetSide);
    ASSERT_NE(second, nullptr);
    // Both renderers draw the sprite before either goes, so the first one's end must not disturb
    // what the second one holds for the same texture.
    draw();
    second->beginFrame(testing::windowSide, testing::windowSide, black);
    root->visit(*second, AffineTransform::identity(), 255, Color3B::white());
    second->endFrame();
    // The first renderer goes while the texture lives on; the second still draws it.
    renderer.reset();
    second->beginFrame(testing::windowSide, testing::windowSide, black);
    root->visit(*second, AffineTransform::identity(), 255, Color3B::white());
    second->endFrame();
    Frame frame;
    ASSERT_TRUE(second->readPixels(frame.rgba, frame.width, frame.height));
    EXPECT_TRUE(near(frame.at(50, 50), red)) << "got " << describe(frame.at(50, 50));
    // Now the texture goes first: the renderer must not touch its upload afterwards.
    root->removeAllChildren();
    // The texture dies only when its last holder lets go: the sprite under root, this reference
    // and anything the pool still keeps. That takes all three steps before the renderer is reset.
    texture.reset();
    AutoreleasePool::instance().drain();
    second.reset();
    renderer = OffscreenRenderer::create(testing::targetSide, testing::targetSide);
}

// Counts yellow pixels inside and outside the label's box instead of comparing glyph shapes,
// because the font depends on what is installed. Without a font the test is skipped.
TEST_F(OffscreenRendererTest, LabelTextLeavesInkInItsBox) {
    const std::string font = testing::testFontPath();
    if (font.empty()) {
        GTEST_SKIP() << "no TrueType font available";
    }
    Label* label = Label::create("Hi 57m", font, 20);
    ASSERT_NE(label, nullptr);
    label->setPosition(50, 50);
    label->setColor({255, 255, 0});
    root->addChild(label);
    const Size size = label->getContentSize();
    ASSERT_GT(size.width, 10);
    ASSERT_GT(size.height, 10);
    const Frame frame = draw();
    int inkInside = 0;
    int inkOutside = 0;
    // Half-unit steps from 0.25 hit the middle of each target pixel once: 0.25 falls in column 0
    // and 99.75 in column 199.
    for (float y = 0.25f; y < 100; y += 0.5f) {
        for (float x = 0.25f; x < 100; x += 0.5f) {
            const Color4B c = frame.at(x, y);
            // Yellow on black has high red and green and low blue. The threshold of 60 also counts
            // partly covered edge pixels, so faint spill outside the box is noticed.
            const bool ink = c.r > 60 && c.g > 60 && c.b < 40;
            const bool inBox =
                std::abs(x - 50) < size.width / 2 && std::abs(y - 50) < size.height / 2;
            (inBox ? inkInside : inkOutside) += ink ? 1 : 0;
        }
    }
    EXPECT_GT(inkInside, 40) << "the label's box holds almost no yellow text pixels";
    EXPECT_EQ(inkOutside, 0) << "text pixels outside the label's box";
}

} // namespace
} // namespace engine
