// The application icon: one PNG a size in an icon theme's layout, and the art refused (with the
// file named) where it cannot give a sharp square icon.
#include "tools/assetgen/IconRenderer.h"

#include "tools/assetgen/Image.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, named after the process so that test programs
// running side by side do not share files. SetUp also clears the folder, in case an earlier run
// with the same process number ended before TearDown.
class IconRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("icon_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path writeSvg(const std::string& name, int width, int height) const {
        fs::path path = folder_ / name;
        const std::string w = std::to_string(width);
        const std::string h = std::to_string(height);
        // Opaque on its left half only, to see that the drawing is scaled, not cropped.
        std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w
                            << "\" height=\"" << h << "\"><rect width=\"" << width / 2
                            << "\" height=\"" << h << "\" fill=\"#f80\"/></svg>\n";
        // The temporary stream is closed at the end of its statement, so the file is complete on
        // disk before its path is handed out.
        return path;
    }

    fs::path folder_;
};

TEST_F(IconRendererTest, WritesEverySizeScaledIntoTheThemeLayout) {
    const fs::path svg = writeSvg("game.svg", 16, 16);
    std::string error;
    // The sizes are 1, 2 and 4 times the design size of 16. The "out" folder does not exist yet,
    // so render has to create it.
    ASSERT_TRUE(assetgen::IconRenderer::render(svg, {16, 32, 64}, folder_ / "out", error)) << error;
    for (const int size : {16, 32, 64}) {
        const std::string edge = std::to_string(size);
        const std::string theme = std::string(edge).append("x").append(edge);
        const fs::path png = folder_ / "out" / theme / "apps" / "game.png";
        const assetgen::Image image = assetgen::Image::readPng(png.string());
        ASSERT_TRUE(image.valid()) << png;
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        // Samples both sides of the drawing's edge. At size 32 column 15 is the last opaque one
        // and column 16 the first clear one. Art left at 16x16 would be opaque only up to column
        // 7, and art blurred by scaling would miss the exact alphas.
        EXPECT_EQ(image.pixel(size / 2 - 1, size - 1) >> 24, 0xffu) << edge << ": left half";
        EXPECT_EQ(image.pixel(size / 2, 0) >> 24, 0u) << edge << ": right half";
    }
}

TEST_F(IconRendererTest, RefusesArtThatCannotMakeASharpSquareIcon) {
    struct Case {
        const char* name;
        int width;
        int height;
        int size;
        const char* expected;
    };
    // Each case breaks one rule only. 64 is a multiple of both 32 and 16, so the first fails just
    // for its shape; 64 / 24 is not whole; and 0, which divides evenly by 16, needs a refusal of
    // its own.
    const Case cases[] = {
        {"wide.svg", 32, 16, 64, "must be square, this one is 32x16"},
        {"odd.svg", 24, 24, 64, "size 64 is not a whole multiple of the design size 24"},
        {"zero.svg", 16, 16, 0, "size 0 is not"},
    };
    for (const Case& c : cases) {
        const fs::path svg = writeSvg(c.name, c.width, c.height);
        std::string error;
        EXPECT_FALSE(assetgen::IconRenderer::render(svg, {c.size}, folder_ / "out", error))
            << c.name;
        // The message must name the full path of the art as well as the reason.
        EXPECT_NE(error.find(svg.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(assetgen::IconRenderer::render(folder_ / "missing.svg", {64}, folder_, error));
    EXPECT_NE(error.find("missing.svg"), std::string::npos) << error;
}

} // namespace
