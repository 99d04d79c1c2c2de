/*
 * Steps the director against an offscreen renderer and counts yellow pixels to tell whether the
 * statistics overlay was drawn, and where. The fixture installs a test font under the name the
 * overlay asks for, then gives the director a small view. Each case starts from a reset director,
 * sets its scene and switches, steps a few frames and reads the last one back. The trace is
 * compared too, since showing statistics must not alter it.
 */
#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ContentScale.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/StatsOverlay.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// The director's statistics overlay, drawn into the offscreen renderer's pixels.
namespace engine {
namespace {

namespace fs = std::filesystem;

// Text pixels: the overlay's yellow, blended over black.
bool isOverlayPixel(Color4B c) {
    // A pure blue scene pixel (0, 0, 255) fails all three limits, and faint glyph edges drop out
    // as well.
    return c.r > 96 && c.g > 96 && c.b < 64;
}

struct OverlayPixels {
    int lowerLeft = 0;
    int elsewhere = 0;
};

class DirectorStatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string font = testing::testFontPath();
        if (font.empty()) {
            GTEST_SKIP() << "no TrueType font to draw the statistics with";
        }
        // The overlay looks its font up by name, as the game's labels do.
        fontRoot = fs::temp_directory_path() / ("cloudstepper-stats-" + std::to_string(::getpid()));
        // The font name may include folders, so its parent path is created under the temporary
        // root first.
        fs::create_directories(fontRoot / fs::path(StatsOverlay::defaultFontName).parent_path());
        fs::copy_file(font, fontRoot / StatsOverlay::defaultFontName,
                      fs::copy_options::overwrite_existing);
        FileUtils& files = FileUtils::instance();
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        files.setResourceRoot(fontRoot.string());
        // With no search paths left, the lookup depends on the temporary root and not on paths set
        // earlier.
        files.setSearchPaths({});

        setContentScaleFactor(2);
        renderer = OffscreenRenderer::create(testing::targetSide, testing::targetSide);
        ASSERT_NE(renderer, nullptr);
        freshDirector();
    }
    void TearDown() override {
        Trace::close();
        AutoreleasePool::instance().drain();
        setContentScaleFactor(1);
        // TearDown also runs after a skipped SetUp. The root is then still empty and nothing was
        // saved, so there is nothing to restore.
        if (!fontRoot.empty()) {
            FileUtils::instance().setResourceRoot(savedRoot);
            FileUtils::instance().setSearchPaths(savedPaths);
            std::error_code ignored;
            // The error_code overload keeps a failed removal from throwing out of the teardown.
            fs::remove_all(fontRoot, ignored);
        }
    }
    static Director& director() { return Director::instance(); }
    // A 100 x 100 design-unit window over the 200 x 200 pixel target, nothing running.
    static void freshDirector() {
        // The reset comes before the new view, so no scene or statistics setting carries over from
        // an earlier case.
        director().resetForTests();
        View* view = View::create("Stats", {testing::targetSide, testing::targetSide});
        view->setDesignResolutionSize(testing::windowSide, testing::windowSide,
                                      ResolutionPolicy::FixedWidth);
        director().setView(view);
    }

    // Steps frames and counts overlay pixels in the last one: the lower-left quarter against
    // the rest of the window.
    OverlayPixels stepAndCount(int frames) {
        for (int i = 0; i < frames; ++i) {
            director().stepFrame(*renderer);
        }
        testing::Frame frame;
        EXPECT_TRUE(renderer->readPixels(frame.rgba, frame.width, frame.height));
        OverlayPixels counted;
        // Samples sit at pixel centres: with two pixels per design unit a pixel is 0.5 units wide,
        // so 0.25, 0.75 and so on visit each pixel once.
        for (float y = 0.25f; y < testing::windowSide; y += 0.5f) {
            for (float x = 0.25f; x < testing::windowSide; x += 0.5f) {
                if (isOverlayPixel(frame.at(x, y))) {
                    (x < 50 && y < 50 ? counted.lowerLeft : counted.elsewhere) += 1;
                }
            }
        }
        return counted;
    }

    fs::path fontRoot;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    std::unique_ptr<OffscreenRenderer> renderer;
};

TEST_F(DirectorStatsTest, OverlayShowsInTheLowerLeftOnlyWhileStatisticsAreOn) {
    struct Case {
        const char* name;
        bool gameSetting;
        bool forced;
        bool shown;
    };
    // Either switch alone is enough to show the overlay; the game's off does not override the
    // forced on.
    const Case cases[] = {
        {"off", false, false, false},
        {"asked by the game", true, false, true},
        {"forced over the game's off", false, true, true},
    };
    for (const Case& c : cases) {
        freshDirector();
        director().runWithScene(Scene::create());
        director().setForceDisplayStats(c.forced);
        director().setDisplayStats(c.gameSetting);
        const OverlayPixels pixels = stepAndCount(3);
        if (c.shown) {
            // A low bound, so the check does not hang on the exact glyph shapes of whichever font
            // was found.
            EXPECT_GT(pixels.lowerLeft, 20) << c.name << ": expected the overlay's text";
        } else {
            EXPECT_EQ(pixels.lowerLeft, 0) << c.name << ": expected nothing drawn";
        }
        EXPECT_EQ(pixels.elsewhere, 0) << c.name << ": expected no text outside the corner";
    }
}

TEST_F(DirectorStatsTest, OverlayGoesOverTheSceneAndStaysOutOfItsTreeAndTrace) {
    // A blue scene covering the window: the text must be drawn after it, not under it.
    auto run = [this](bool stats, std::vector<std::string>& trace) {
        freshDirector();
        // Opened after the reset, so both runs record from the same starting point and their
        // traces can be compared line by line.
        Trace::openSink([&trace](std::string_view line) { trace.emplace_back(line); });
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create({0, 0, 255, 255}));
        director().runWithScene(scene);
        director().setDisplayStats(stats);
        const OverlayPixels pixels = stepAndCount(2);
        // Counted while the overlay is switched on: the colour layer must remain the scene's
        // single child.
        const std::size_t children = director().runningScene()->childrenCount();
        Trace::close();
        EXPECT_EQ(children, 1u) << "stats " << stats << ": the overlay joined the scene";
        return pixels;
    };
    std::vector<std::string> withStats;
    std::vector<std::string> without;
    EXPECT_GT(run(true, withStats).lowerLeft, 20);
    EXPECT_EQ(run(false, without).lowerLeft, 0);
    EXPECT_EQ(withStats, without);
    // Two empty traces would also be equal, so this makes the comparison above mean something.
    EXPECT_FALSE(withStats.empty());
}

} // namespace
} // namespace engine
