#include "engine/scene/StatsOverlay.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace engine {
namespace {

TEST(StatsOverlayTest, CountsShowAtOnceAndTheRateEveryHalfSecond) {
    // The text only is checked here; a missing font leaves the label blank but usable.
    RefPtr<StatsOverlay> overlay(StatsOverlay::create(testing::testFontPath()));
    ASSERT_NE(overlay, nullptr);
    struct Case {
        float seconds;
        std::size_t draws;
        std::size_t nodes;
        const char* expected;
    };
    const Case cases[] = {
        // The first frame: counts at once, no rate yet.
        {0.0f, 3, 40, "FPS --\nDraws 3\nNodes 40"},
        // Within the half second the text holds still.
        {0.125f, 5, 41, "FPS --\nDraws 3\nNodes 40"},
        {0.125f, 5, 41, "FPS --\nDraws 3\nNodes 40"},
        {0.125f, 5, 41, "FPS --\nDraws 3\nNodes 40"},
        // Five frames over 0.5 s: 10 a second, with this frame's counts.
        {0.125f, 7, 42, "FPS 10.0\nDraws 7\nNodes 42"},
        {0.25f, 8, 43, "FPS 10.0\nDraws 7\nNodes 42"},
        // A slow frame ends the next half second: 2 frames over 0.75 s.
        {0.5f, 9, 44, "FPS 2.7\nDraws 9\nNodes 44"},
    };
    int frame = 0;
    for (const Case& c : cases) {
        ++frame;
        overlay->frameDrawn(c.seconds, RenderStats{c.draws, c.draws * 4}, c.nodes);
        EXPECT_EQ(overlay->text(), c.expected) << "after frame " << frame;
    }
    AutoreleasePool::instance().drain();
}

} // namespace
} // namespace engine
