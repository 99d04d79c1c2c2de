// Inputs the fuzzers found, through the engine's own image and font paths: each was a crash or
// a multi-gigabyte allocation before, and must now be refused with a log line.
#include "engine/media/FontRasterizer.h"
#include "engine/media/Texture.h"
#include "engine/media/TextureCache.h"
#include "tests/engine/platform/TemporaryFolder.h"
#include "tests/faults/GameRun.h"

#include <gtest/gtest.h>

using testing_platform::LogCapture;
using testing_platform::readBytes;
using testing_platform::TemporaryFolder;
using testing_platform::writeBytes;

namespace {

std::string seed(const std::string& name) {
    return readBytes(std::string(CLOUDSTEPPER_SOURCE_DIR) + "/tests/fuzz/corpus/" + name);
}

} // namespace

TEST(MediaFaultTest, ImagesAreCheckedBeforeTheyAreDecoded) {
    struct Case {
        const char* seed;
        int width; // 0: refused
        const char* logged;
    };
    const Case cases[] = {
        {"Image/rgba-2x2.png", 2, ""},
        {"Image/grey-4x4.jpg", 4, ""},
        {"Image/rgb-3x2.bmp", 3, ""},
        // An SVG behind a GIF header asked SDL_image for 3 GB.
        {"Image/svg-claiming-3gb", 0, "not a PNG, JPEG or BMP file"},
        {"Image/png-claiming-30000x30000.png", 0, "30000x30000"},
    };
    engine::TextureCache& cache = engine::TextureCache::instance();
    for (const Case& c : cases) {
        const std::string bytes = seed(c.seed);
        ASSERT_FALSE(bytes.empty()) << c.seed;
        LogCapture log;
        const engine::Texture* texture = cache.addImageData(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), c.seed);
        const int width = texture ? texture->pixelWidth() : 0;
        EXPECT_EQ(width, c.width) << c.seed << ": expected width " << c.width << ", got " << width;
        if (c.width == 0) {
            EXPECT_NE(log.find({c.seed, c.logged}), "")
                << c.seed << ": expected a line naming it and '" << c.logged << "', got:\n"
                << log.joined();
        }
    }
    cache.removeAll();
}

TEST(MediaFaultTest, DamagedFontsAreRefusedByName) {
    TemporaryFolder folder;
    const std::string game = readBytes(faults::builtResources() + "/fonts/Tanpel_Basic.ttf");
    ASSERT_FALSE(game.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool draws;
        const char* logged;
    };
    const Case cases[] = {
        {"boxes.ttf", seed("Font/boxes.ttf"), true, ""},
        // Metrics that made a 2^60-byte image and threw out of the rasteriser.
        {"huge-line-height.ttf", seed("Font/huge-line-height.ttf"), false, "cannot lay out text"},
        // Opened fine and drew the missing half of its glyphs as nothing.
        {"half.ttf", game.substr(0, game.size() / 2), false, "ends at byte"},
    };
    engine::FontRasterizer& rasterizer = engine::defaultFontRasterizer();
    for (const Case& c : cases) {
        const std::string path = folder.path + c.name;
        writeBytes(path, c.bytes);
        LogCapture log;
        engine::DecodedText text;
        // The score digits and a two-line text at the game's two label sizes.
        bool drawn = true;
        for (const int pixels : {34, 40}) {
            for (const char* line : {"0", "12345", "BEST\n99"}) {
                const bool ok =
                    rasterizer.renderText(path, pixels, line, engine::TextAlignment::Left, text);
                drawn = drawn && ok;
            }
        }
        EXPECT_EQ(drawn, c.draws) << c.name << (c.draws ? ": a text was refused" : ": all drawn");
        if (!c.draws) {
            EXPECT_NE(log.find({path, c.logged}), "")
                << c.name << ": expected a line naming it and '" << c.logged << "', got:\n"
                << log.joined();
        } else {
            EXPECT_GT(text.width, 0) << c.name;
        }
    }
}
