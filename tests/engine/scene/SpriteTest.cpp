/*
 * Checks the geometry, texture coordinates, colour, fallback and frame ownership of sprites by
 * comparing their quads with values worked out by hand. Most tests build a texture and a frame,
 * hang the sprite under the fixture's running root and render the tree once into a recording
 * renderer; the corner-sampling test asks the sprite for its quad directly and reads the pixels
 * itself. The content scale factor and the log sink are global, so a test that changes one has it
 * restored before the next test starts.
 */
#include "engine/scene/Sprite.h"

#include "FrameFactory.h"
#include "SceneFixture.h"
#include "engine/base/ContentScale.h"
#include "engine/base/Log.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using enginetest::makeFrame;
using enginetest::makeTexture;
using enginetest::RecordingRenderer;

namespace {

class SpriteTest : public enginetest::SceneFixture {
  protected:
    // The scale factor outlives the test body, and one test sets it to 2. Resetting it here rather
    // than in that test also covers an early return from a failed ASSERT. The base teardown must
    // still run, as it frees the root and compares the live object count.
    void TearDown() override {
        setContentScaleFactor(1);
        SceneFixture::TearDown();
    }

    // Draws the tree once and returns what reached the renderer.
    std::vector<RecordingRenderer::Submitted> drawn() {
        RecordingRenderer renderer;
        renderer.beginFrame(320, 480, {});
        root->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
        renderer.endFrame();
        // The list is copied out, so it outlives the local renderer. The texture pointers in it
        // own nothing and are good only while the scene keeps the textures alive.
        return renderer.quads;
    }
};

// Uses EXPECT rather than ASSERT, so one wrong corner does not hide the others. The tolerance
// absorbs float rounding.
void expectCorner(const Vertex& v, float x, float y, const char* which) {
    EXPECT_NEAR(v.x, x, 1e-4f) << which << " x";
    EXPECT_NEAR(v.y, y, 1e-4f) << which << " y";
}

// Picture pixels carry their own coordinates: red = 10·x + 1, green = 10·y + 1 (y from the top).
std::uint8_t coordinateOf(std::uint8_t channel) {
    // Integer division drops the added 1: picture column 1 is stored as 11, and 11 / 10 gives 1
    // again.
    return static_cast<std::uint8_t>(channel / 10);
}

} // namespace

TEST_F(SpriteTest, TrimmedFrameDrawsWhereTheUntrimmedPictureWouldBe) {
    setContentScaleFactor(2);
    // 30 × 20 picture trimmed to 20 × 12, shifted (3, −2) from the centre; stored at (10, 4).
    Texture* texture = makeTexture(64, 32);
    SpriteFrame* frame =
        makeFrame("trimmed.png", texture, {10, 4, 20, 12}, false, {3, -2}, {30, 20});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    root->addChild(sprite);
    sprite->setPosition(100, 50);
    EXPECT_EQ(sprite->getContentSize(), (Size{15, 10})) << "pixels over the content scale factor";

    // At scale 2 the stored 20 × 12 pixels are 10 × 6 units and the shift is (1.5, −1). The
    // trimmed centre is then (7.5 + 1.5, 5 − 1) = (9, 4), which puts its lower left at (4, 1). The
    // content starts at (100 − 7.5, 50 − 5) = (92.5, 45), so the corner lands on (96.5, 46).
    // Mirrored in x, the left margin becomes 15 − 4 − 10 = 1, giving 93.5; in y, the lower one
    // becomes 10 − 1 − 6 = 3, giving 48.
    struct Case {
        bool flipX, flipY;
        Vec2 bottomLeft, topRight;
    };
    // Trimmed rect in design units inside the 15 × 10 content: (4, 1, 10, 6); mirrored in place.
    const Case cases[] = {{false, false, {96.5f, 46}, {106.5f, 52}},
                          {true, false, {93.5f, 46}, {103.5f, 52}},
                          {false, true, {96.5f, 48}, {106.5f, 54}},
                          {true, true, {93.5f, 48}, {103.5f, 54}}};
    for (const Case& c : cases) {
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const auto quads = drawn();
        ASSERT_EQ(quads.size(), 1u);
        const Quad& q = quads[0].quad;
        const std::string name =
            std::string("flip ") + (c.flipX ? "x" : "-") + (c.flipY ? "y" : "-");
        expectCorner(q.corners[0], c.bottomLeft.x, c.bottomLeft.y, (name + " bottom-left").c_str());
        expectCorner(q.corners[1], c.topRight.x, c.bottomLeft.y, (name + " bottom-right").c_str());
        expectCorner(q.corners[2], c.bottomLeft.x, c.topRight.y, (name + " top-left").c_str());
        expectCorner(q.corners[3], c.topRight.x, c.topRight.y, (name + " top-right").c_str());
        // The box covers the whole untrimmed content, transparent margins included, so it is wider
        // than the quad and does not depend on the flips.
        const Rect box = sprite->boundingBox();
        EXPECT_EQ(box, (Rect{92.5f, 45, 15, 10})) << name << ": mirroring keeps the bounding box";
    }

    // The last case left both flips on, and the texture coordinates below hold only for the
    // unmirrored sprite.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    const auto quads = drawn();
    const Quad& q = quads[0].quad;
    EXPECT_FLOAT_EQ(q.corners[0].u, 10.0f / 64);
    EXPECT_FLOAT_EQ(q.corners[0].v, 16.0f / 32) << "v grows downward: the bottom edge is row 16";
    EXPECT_FLOAT_EQ(q.corners[3].u, 30.0f / 64);
    EXPECT_FLOAT_EQ(q.corners[3].v, 4.0f / 32);
    EXPECT_EQ(quads[0].texture, texture);
    EXPECT_EQ(quads[0].blend, BlendMode::Alpha);
}

TEST_F(SpriteTest, EachCornerSamplesTheMatchingPicturePixelForPlainRotatedAndMirroredFrames) {
    // A 2 × 3 picture whose pixels name their coordinates, stored once as is at (1, 2) and once
    // turned 90° clockwise (3 × 2) at (4, 1) of an 8 × 8 texture.
    constexpr int width = 2, height = 3, side = 8;
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4, 0);
    // Writes picture pixel (px, py) at texel (x, y). The background decodes as pixel (0, 0) too,
    // so only alpha 255 tells a real picture pixel from a sample that missed the frame.
    auto put = [&](int x, int y, int px, int py) {
        std::uint8_t* p = &rgba[static_cast<std::size_t>(y * side + x) * 4];
        p[0] = static_cast<std::uint8_t>(10 * px + 1);
        p[1] = static_cast<std::uint8_t>(10 * py + 1);
        p[3] = 255;
    };
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            put(1 + px, 2 + py, px, py);
            // Turned clockwise, the picture's left column becomes the stored top row.
            put(4 + (height - 1 - py), 1 + px, px, py);
        }
    }
    Texture* texture = makeTexture(side, side, rgba);
    SpriteFrame* plain = makeFrame("plain.png", texture, {1, 2, 2, 3});
    SpriteFrame* turned = makeFrame("turned.png", texture, {4, 1, 3, 2}, true);
    // The rect given for a turned frame is its 3 × 2 area as stored, while the original size is
    // that of the upright picture, so the two sides swap.
    ASSERT_EQ(turned->originalSize(), (Size{2, 3}));

    struct Case {
        SpriteFrame* frame;
        bool flipX, flipY;
    };
    const Case cases[] = {{plain, false, false},  {plain, true, false},  {plain, false, true},
                          {turned, false, false}, {turned, true, false}, {turned, true, true}};
    // Corners in quad order and the picture pixel each shows unmirrored.
    const int cornerPixel[4][2] = {
        {0, height - 1}, {width - 1, height - 1}, {0, 0}, {width - 1, 0}};
    const char* cornerName[4] = {"bottom-left", "bottom-right", "top-left", "top-right"};
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithSpriteFrame(c.frame);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const Quad q = sprite->quad(AffineTransform::identity());
        // The mean of the four corners is the middle of the sampled area, whichever way the frame
        // is turned or mirrored.
        float centreU = 0, centreV = 0;
        for (const Vertex& v : q.corners) {
            centreU += v.u / 4;
            centreV += v.v / 4;
        }
        for (int i = 0; i < 4; ++i) {
            // A quarter of the way in from the corner lies inside the corner texel.
            const float u = q.corners[i].u + (centreU - q.corners[i].u) * 0.25f;
            // A corner itself lies on a texel border, where floor could pick the neighbour. For
            // the plain frame the bottom edge is row 5 and the centre 3.5, so the sample is at
            // 4.625 and falls in row 4, the picture's last row.
            const float v = q.corners[i].v + (centreV - q.corners[i].v) * 0.25f;
            const int tx = static_cast<int>(std::floor(u * side));
            const int ty = static_cast<int>(std::floor(v * side));
            // Must come before the lookup, as a coordinate outside the texture would index past
            // the pixel array.
            ASSERT_TRUE(tx >= 0 && tx < side && ty >= 0 && ty < side);
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(ty * side + tx) * 4];
            // Mirroring swaps which picture column a corner shows: with flipX, the bottom-left
            // corner expects (1, 2) instead of (0, 2).
            const int expectedX = c.flipX ? width - 1 - cornerPixel[i][0] : cornerPixel[i][0];
            const int expectedY = c.flipY ? height - 1 - cornerPixel[i][1] : cornerPixel[i][1];
            EXPECT_TRUE(p[3] == 255 && coordinateOf(p[0]) == expectedX &&
                        coordinateOf(p[1]) == expectedY)
                << c.frame->name() << " flip " << c.flipX << c.flipY << " " << cornerName[i]
                << ": expected picture pixel (" << expectedX << ", " << expectedY << "), got ("
                << int(coordinateOf(p[0])) << ", " << int(coordinateOf(p[1])) << ") alpha "
                << int(p[3]);
        }
    }
}

TEST_F(SpriteTest, QuadCarriesTheDisplayedColourAndOpacity) {
    Texture* texture = makeTexture(4, 4);
    Node* menu = Node::create();
    menu->setCascadeOpacityEnabled(true);
    menu->setCascadeColorEnabled(true);
    // Set before the sprite joins the menu, so the values have to reach a child that is added
    // later.
    menu->setOpacity(128);
    menu->setColor(Color3B::gray());
    Sprite* sprite = Sprite::createWithSpriteFrame(makeFrame("white.png", texture, {0, 0, 4, 4}));
    sprite->setOpacity(255);
    menu->addChild(sprite);
    root->addChild(menu);
    const auto quads = drawn();
    ASSERT_EQ(quads.size(), 1u);
    for (const Vertex& v : quads[0].quad.corners) {
        // The sprite is white and opaque itself, so the parent's 166 and 128 come through
        // unchanged. The colour is not multiplied by the opacity, which would give about 83.
        EXPECT_TRUE((v.color == Color4B{166, 166, 166, 128}))
            << "got " << int(v.color.r) << "," << int(v.color.g) << "," << int(v.color.b) << ","
            << int(v.color.a);
    }
}

TEST_F(SpriteTest, UnknownFrameNameGivesALoggedMagentaPlaceholder) {
    std::vector<std::string> lines;
    Log::setSink(
        [&](LogLevel, std::string_view, std::string_view message) { lines.emplace_back(message); });
    Sprite* sprite = Sprite::createWithSpriteFrameName("no_such_frame.png");
    // The sink holds a reference to the local list, so it is removed before the first ASSERT can
    // leave the test.
    Log::setSink({});
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isPlaceholder());
    bool logged = false;
    for (const std::string& line : lines) {
        logged =
            logged || line.find("unknown sprite frame \"no_such_frame.png\"") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(sprite->getContentSize(), (Size{16, 16}));
    EXPECT_EQ(sprite->displayedFrameName(), "");

    // With the anchor at the lower left and the position left at the origin, the top-right corner
    // equals the content size.
    sprite->setAnchorPoint({0, 0});
    root->addChild(sprite);
    const auto quads = drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, nullptr) << "drawn as a solid quad";
    EXPECT_TRUE((quads[0].quad.corners[0].color == Color4B{255, 0, 255, 255}));
    expectCorner(quads[0].quad.corners[3], 16, 16, "top-right");

    // A real frame later turns it into an ordinary sprite.
    SpriteFrame* frame = makeFrame("real.png", makeTexture(4, 4), {0, 0, 4, 4});
    sprite->setSpriteFrame(frame);
    EXPECT_FALSE(sprite->isPlaceholder());
    // The magenta belongs to the placeholder and must not tint the real picture.
    EXPECT_EQ(sprite->getColor(), Color3B::white());
    EXPECT_EQ(sprite->displayedFrameName(), "real.png");
}

TEST_F(SpriteTest, SpriteRetainsTheFrameItShows) {
    Texture* texture = makeTexture(4, 4);
    SpriteFrame* first = makeFrame("first.png", texture, {0, 0, 2, 2});
    Sprite* sprite = Sprite::createWithSpriteFrame(first);
    root->addChild(sprite);
    drain();
    // Pool gone: the sprite's reference is the only one.
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(first));
    // The swap should add one frame and free one, leaving the count equal; both frames share the
    // texture. The pointer to the first frame dangles after the drain, so later checks go through
    // the sprite.
    const std::size_t before = Ref::liveCount();
    sprite->setDisplayFrame(makeFrame("second.png", texture, {2, 2, 2, 2}));
    drain();
    EXPECT_EQ(Ref::liveCount(), before) << "the old frame died as the new one came";
    EXPECT_EQ(sprite->displayedFrameName(), "second.png");
    sprite->setSpriteFrame(nullptr);
    EXPECT_EQ(sprite->displayedFrameName(), "second.png") << "null keeps the frame";
}
