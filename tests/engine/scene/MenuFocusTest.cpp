/*
 * Drives keyboard focus over a scene of three menus and checks where it starts, how it moves, what
 * blocks it and where its ring is drawn. Each query builds a new MenuFocus over the scene, so the
 * focus has to outlive those short-lived objects. Whether the ring is shown is shared by all of
 * them and would leak from one test to the next, so the fixture resets it on both sides. Items log
 * their name when activated.
 */
#include "engine/scene/MenuFocus.h"

#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "tests/engine/scene/SceneFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Log = std::vector<std::string>;
using Move = MenuFocus::Move;

MenuItem* item(Log& log, const std::string& name, Vec2 at, Size size = {60, 30}) {
    // The name is captured by value and the log by reference, so the log must exist for as long as
    // the item can be pressed.
    MenuItem* made = MenuItem::create([&log, name](Ref*) { log.push_back(name); });
    made->setContentSize(size);
    made->setPosition(at);
    return made;
}

// Takes every touch that reaches it, as an overlay or a play surface does.
class SwallowingLayer : public Layer {
  public:
    static SwallowingLayer* create() {
        auto* layer = new SwallowingLayer();
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override { return true; }
};

// A screen of three menus laid out as the title is, over a 320x480 window, each menu at the
// origin so item positions are window positions:
//   top:    one, two, three       (y 440)
//   middle: start, ranking        (y 150)
//   bottom: more                  (y 80)
class MenuFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuFocus::setShown(false);
        View* view = View::create("Game", {640, 960});
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
        scene = Scene::create();
        director().runWithScene(scene);

        start = item(log, "start", {95, 150});
        ranking = item(log, "ranking", {225, 150});
        middle = Menu::create(start, ranking);
        middle->setPosition(0, 0);
        // The orders 7, 8 and 11 set the drawing order of the menus, middle then bottom then top,
        // and so the order in which Tab visits their items. The order of creation here is the
        // same.
        scene->addChild(middle, 7);
        more = item(log, "more", {160, 80}, {100, 30});
        bottom = Menu::create(more);
        bottom->setPosition(0, 0);
        scene->addChild(bottom, 8);
        one = item(log, "one", {30, 440}, {36, 36});
        two = item(log, "two", {76, 440}, {36, 36});
        three = item(log, "three", {122, 440}, {36, 36});
        top = Menu::create(one, two, three);
        top->setPosition(0, 0);
        scene->addChild(top, 11);
    }
    void TearDown() override {
        MenuFocus::setShown(false);
        AutoreleasePool::instance().drain();
    }
    static Director& director() { return Director::instance(); }
    [[nodiscard]] MenuItem* focused() const { return MenuFocus(scene).focused(); }
    bool move(Move way) { return MenuFocus(scene).move(way); }
    void frame() { director().stepFrame(renderer); }
    // The overlay and its one-button menu, in front of everything.
    Menu* addOverlay() {
        overlay = SwallowingLayer::create();
        close = item(log, "close", {160, 240}, {200, 100});
        Menu* menu = Menu::create(close);
        menu->setPosition(0, 0);
        menu->setBackItem(close);
        overlay->addChild(menu, 1);
        // 25 is above the highest menu order of 11, so the overlay gets touches before the menus
        // do.
        scene->addChild(overlay, 25);
        return menu;
    }

    enginetest::RecordingRenderer renderer;
    Log log;
    Scene* scene = nullptr;
    Menu *middle = nullptr, *bottom = nullptr, *top = nullptr;
    MenuItem *start = nullptr, *ranking = nullptr, *more = nullptr;
    MenuItem *one = nullptr, *two = nullptr, *three = nullptr;
    SwallowingLayer* overlay = nullptr;
    MenuItem* close = nullptr;
};

} // namespace

TEST_F(MenuFocusTest, TheFocusStartsOnTheFirstItemInDrawingOrderOrOnTheOneAMenuNames) {
    EXPECT_EQ(focused(), start);
    // Last in drawing order, so it can only come first because the menu names it.
    top->setFirstFocusItem(three);
    EXPECT_EQ(focused(), three);
    // A first focus that cannot take the focus gives way.
    three->setEnabled(false);
    EXPECT_EQ(focused(), start);
}

TEST_F(MenuFocusTest, ArrowsGoToTheNearestItemThatWayAndStopAtTheEdge) {
    struct Step {
        Move way;
        MenuItem** expected;
        bool moves;
    };
    // From start: along the row, down a row, back up (a tie between start and ranking goes to
    // the earlier), up to the icon nearest above, along the icons, and off every edge; Left
    // from start does not wander up to the icons far across.
    const std::vector<Step> steps = {
        {Move::Left, &start, false}, {Move::Right, &ranking, true}, {Move::Right, &ranking, false},
        {Move::Down, &more, true},   {Move::Down, &more, false},    {Move::Up, &start, true},
        {Move::Up, &two, true},      {Move::Up, &two, false},       {Move::Left, &one, true},
        {Move::Right, &two, true},   {Move::Right, &three, true},   {Move::Down, &start, true},
    };
    // Each step starts where the one before left the focus. Up from more at x 160, start at 95 and
    // ranking at 225 are both 65 away, which is the tie. Up from start, two is 19 to the side,
    // three 27 and one 65, so two wins.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(move(steps[i].way), steps[i].moves) << "step " << i;
        EXPECT_EQ(focused(), *steps[i].expected) << "step " << i;
    }
}

TEST_F(MenuFocusTest, TabGoesRoundEveryItemInDrawingOrderAndShiftTabBack) {
    // Entry 0 is where the focus begins, so the loop checks from 1 on. The second start at the end
    // is the wrap from three back to the first item.
    const std::vector<MenuItem*> order = {start, ranking, more, one, two, three, start};
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_TRUE(move(Move::Next));
        EXPECT_EQ(focused(), order[i]) << "tab " << i;
    }
    EXPECT_TRUE(move(Move::Previous));
    EXPECT_EQ(focused(), three);
}

TEST_F(MenuFocusTest, DisabledHiddenAndUnfocusableItemsAndMenusAreSkipped) {
    ranking->setEnabled(false);
    two->setVisible(false);
    bottom->setEnabled(false);
    EXPECT_TRUE(move(Move::Next));
    EXPECT_EQ(focused(), one) << "ranking disabled, the bottom menu disabled";
    EXPECT_TRUE(move(Move::Next));
    EXPECT_EQ(focused(), three) << "two hidden";
    // The focus was on three, so hiding its menu sends it back to the first item that can still
    // take it.
    top->setVisible(false);
    EXPECT_EQ(focused(), start) << "the held focus went with its hidden menu";
    // This takes away the last candidates: the top menu is hidden and the bottom one disabled by
    // now.
    middle->setFocusable(false);
    EXPECT_FALSE(MenuFocus(scene).hasItems());
    EXPECT_EQ(focused(), nullptr);
    EXPECT_FALSE(move(Move::Next));
}

TEST_F(MenuFocusTest, AnOverlayTakesTheFocusAndTheBackKeyAndGivesBothBackWhenItGoes) {
    // Moves off the default item, so that getting ranking back at the end proves the focus was
    // kept and not started afresh.
    move(Move::Next); // ranking
    EXPECT_EQ(MenuFocus(scene).backItem(), nullptr) << "no menu names a back item yet";
    addOverlay();
    EXPECT_EQ(focused(), close);
    EXPECT_EQ(MenuFocus(scene).backItem(), close);
    EXPECT_FALSE(move(Move::Next)) << "the screen's items lie behind the overlay";
    EXPECT_EQ(focused(), close);

    // The overlay stays in place and goes on swallowing touches, so its only button being disabled
    // leaves neither a focus nor a back item.
    close->setEnabled(false); // closing
    EXPECT_EQ(MenuFocus(scene).backItem(), nullptr);
    EXPECT_EQ(focused(), nullptr) << "nothing behind a swallowing layer is reachable";
    overlay->removeFromParent();
    EXPECT_EQ(focused(), ranking) << "the screen keeps the focus it had";
}

TEST_F(MenuFocusTest, ABackItemNeedNotBeFocusable) {
    bottom->setFocusable(false);
    bottom->setBackItem(more);
    EXPECT_EQ(MenuFocus(scene).backItem(), more);
    // Five items remain focusable, so six moves go all the way round and would meet this one if it
    // were still included.
    for (int i = 0; i < 6; ++i) {
        move(Move::Next);
        EXPECT_NE(focused(), more);
    }
    bottom->setEnabled(false);
    EXPECT_EQ(MenuFocus(scene).backItem(), nullptr) << "a disabled menu takes no touch";
}

TEST_F(MenuFocusTest, ATouchOnTheFocusedItemsPointPressesItAsAFingerWould) {
    move(Move::Down); // more
    const Vec2 at = MenuFocus::touchPoint(*focused());
    EXPECT_EQ(at, (Vec2{160, 80}));
    // Began and Ended go in separate frames so the pressed state can be seen in between. The
    // item's callback runs once for the whole press.
    director().queueTouch(TouchPhase::Began, 1, at);
    frame();
    EXPECT_TRUE(more->isSelected());
    director().queueTouch(TouchPhase::Ended, 1, at);
    frame();
    EXPECT_FALSE(more->isSelected());
    EXPECT_EQ(log, (Log{"more"}));
}

TEST_F(MenuFocusTest, NothingIsFocusableDuringAFade) {
    Scene* next = Scene::create();
    director().replaceScene(FadeTransition::create(1.0f, next));
    frame();
    ASSERT_NE(dynamic_cast<FadeTransition*>(director().runningScene()), nullptr);
    // Asks about the fade, which is the running scene now, and not about the fixture's scene. The
    // next scene is empty, so any item found would be one of the old scene's.
    EXPECT_FALSE(MenuFocus(director().runningScene()).hasItems());
}

TEST_F(MenuFocusTest, TheRingIsDrawnOnlyWhenShownAndOnlyAroundTheReachableFocus) {
    // Draws one frame and keeps the quads without a texture. The menu items add none of those, as
    // the empty result before the ring is shown confirms.
    const auto ringQuads = [this] {
        frame();
        std::vector<Quad> ring;
        for (const auto& submitted : renderer.quads) {
            if (!submitted.texture) {
                ring.push_back(submitted.quad);
            }
        }
        return ring;
    };
    EXPECT_TRUE(ringQuads().empty()) << "no ring before a key is used";
    MenuFocus::setShown(true);
    move(Move::Right); // ranking: x 195..255, y 135..165
    const std::vector<Quad> ring = ringQuads();
    ASSERT_FALSE(ring.empty());
    for (const Quad& quad : ring) {
        for (const Vertex& corner : quad.corners) {
            // Allows 7 units outside the item's edges, as in 195 - 7 = 188 and 255 + 7 = 262. The
            // second test rules out anything more than half a unit inside, so the ring must frame
            // the item without covering it.
            const bool nearRanking =
                corner.x > 188 && corner.x < 262 && corner.y > 128 && corner.y < 172;
            const bool onRanking =
                corner.x > 195.5f && corner.x < 254.5f && corner.y > 135.5f && corner.y < 164.5f;
            EXPECT_TRUE(nearRanking && !onRanking) << corner.x << "," << corner.y;
        }
    }
    addOverlay();
    const std::vector<Quad> overlayRing = ringQuads();
    ASSERT_FALSE(overlayRing.empty()) << "the overlay's button wears the ring";
    for (const Quad& quad : overlayRing) {
        // The overlay's button spans y 190 to 290, so its ring stays above 180, while a ring left
        // around ranking would lie below 172 and fail.
        EXPECT_GT(quad.corners[0].y, 180) << "no ring is left on the screen behind";
    }
    MenuFocus::setShown(false);
    EXPECT_TRUE(ringQuads().empty());
}
