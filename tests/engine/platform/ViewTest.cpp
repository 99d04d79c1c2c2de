/*
 * Checks how a view turns a device frame and a design resolution into a window size, a scale and a
 * visible rectangle, and which sizes it refuses. Views come from a factory and are held by RefPtr;
 * each test drains the autorelease pool at its end.
 */
#include "engine/platform/View.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(ViewTest, FixedWidthWindowFollowsTheDeviceAspect) {
    struct Case {
        Size frame;
        Size design;
        Size window;
    };
    // The width stays at the design's and the height follows the frame, rounded up: 1440 / 320
    // gives a scale of 4.5, and 3120 / 4.5 = 693.3 becomes 694.
    const Case cases[] = {
        {{1080, 1920}, {320, 480}, {320, 569}}, {{768, 1024}, {320, 480}, {320, 427}},
        {{640, 960}, {320, 480}, {320, 480}},   {{1440, 3120}, {320, 480}, {320, 694}},
        {{1080, 2400}, {320, 480}, {320, 712}}, {{1080, 2520}, {320, 480}, {320, 747}},
        {{1000, 1000}, {480, 320}, {480, 480}},
    };
    for (const Case& c : cases) {
        RefPtr<View> view = View::create("Game", c.frame);
        view->setDesignResolutionSize(c.design.width, c.design.height,
                                      ResolutionPolicy::FixedWidth);
        const Size got = view->windowSize();
        EXPECT_EQ(got, c.window) << "frame " << c.frame.width << "x" << c.frame.height
                                 << ": expected " << c.window.width << "x" << c.window.height
                                 << ", got " << got.width << "x" << got.height;
        EXPECT_FLOAT_EQ(view->scale(), c.frame.width / c.design.width);
        EXPECT_EQ(view->visibleRect(), Rect(0, 0, c.window.width, c.window.height));
    }
    AutoreleasePool::instance().drain();
}

TEST(ViewTest, RefusesEmptySizesAndKeepsTheLastGoodOnes) {
    RefPtr<View> view = View::create("Game", {640, 960});
    view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
    // Both calls have a zero side and must change nothing, neither the frame nor the window worked
    // out before.
    view->setDesignResolutionSize(0, 480, ResolutionPolicy::FixedWidth);
    view->setFrameSize({0, 0});
    EXPECT_EQ(view->frameSize(), Size(640, 960));
    EXPECT_EQ(view->windowSize(), Size(320, 480));
    // A new frame recomputes the window with the design resolution already set.
    view->setFrameSize({1080, 1920});
    EXPECT_EQ(view->windowSize(), Size(320, 569));
    AutoreleasePool::instance().drain();
}

TEST(ViewTest, CreatedViewsUseTheDefaultFrame) {
    // The default frame is shared by later views, so it is put back before the test ends.
    const Size saved = View::defaultFrameSize();
    View::setDefaultFrameSize({768, 1024});
    RefPtr<View> view = View::create("Game");
    EXPECT_EQ(view->name(), "Game");
    EXPECT_EQ(view->frameSize(), Size(768, 1024));
    View::setDefaultFrameSize(saved);
    AutoreleasePool::instance().drain();
}
