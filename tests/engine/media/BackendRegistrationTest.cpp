/*
 * Checks that image decoding, text rendering and PNG encoding use whichever backend is registered,
 * and report failure when there is none. The registrations are process-wide, so the order matters:
 * a test replaces them, does its work, and TearDown registers the SDL ones again.
 */
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/media/FontRasterizer.h"
#include "engine/media/ImageDecoder.h"
#include "engine/render/PngWriter.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Each case takes the backends back, so it restores them as the test main registered them.
class BackendRegistrationTest : public testing::Test {
  protected:
    void TearDown() override { registerSdlBackends(); }
};

TEST_F(BackendRegistrationTest, WithoutRegisteredBackendsEveryMediaJobFailsInsteadOfCrashing) {
    registerImageDecoder(nullptr);
    registerFontRasterizer(nullptr);
    registerPngEncoder(nullptr);
    const std::vector<std::uint8_t> rgba(std::size_t{4} * 4, 255);
    // Starts with some bytes so that the empty check below proves that a failed encode clears its
    // output.
    std::vector<std::uint8_t> png{1, 2, 3};
    EXPECT_FALSE(encodePng(rgba, 2, 2, "square", png));
    EXPECT_TRUE(png.empty());
    DecodedImage image;
    EXPECT_FALSE(defaultImageDecoder().decode(rgba.data(), rgba.size(), "square", image));
    DecodedText text;
    EXPECT_FALSE(
        defaultFontRasterizer().renderText("missing.ttf", 12, "hi", TextAlignment::Left, text));
}

TEST_F(BackendRegistrationTest, TheRegisteredBackendsDoTheWork) {
    const std::vector<std::uint8_t> rgba(std::size_t{4} * 4, 255);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(encodePng(rgba, 2, 2, "square", png));
    DecodedImage image;
    ASSERT_TRUE(defaultImageDecoder().decode(png.data(), png.size(), "square", image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // PNG is lossless, so the 2 x 2 x 4 = 16 bytes must come back unchanged.
    EXPECT_EQ(image.rgba, rgba);

    // A decoder registered later replaces the backend's.
    struct CountingDecoder final : ImageDecoder {
        bool decode(const std::uint8_t*, std::size_t, const std::string&, DecodedImage&) override {
            ++calls;
            return false;
        }
        int calls = 0;
    } counting;
    // Registers the address of a local, so nothing may decode between the end of this test and
    // TearDown.
    registerImageDecoder(&counting);
    EXPECT_FALSE(defaultImageDecoder().decode(png.data(), png.size(), "square", image));
    EXPECT_EQ(counting.calls, 1);
}

} // namespace
} // namespace engine
