/*
 * Taps the buttons of the pause overlay, the help page and a modal layer, and checks what they
 * call, when they close and what they keep from the nodes beneath. A recording delegate notes
 * whether the overlay was still in the scene at each call, which pins the order of telling and
 * closing. The last group tests the sprite button itself: its tint, its scale action and its
 * disabled state. Nodes that are read after they close are retained first and released at the end
 * of the test.
 */
#include "Classes/play/PauseDelegate.h"
#include "Classes/screens/HelpLayer.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "Classes/screens/ModalLayer.h"
#include "Classes/screens/PauseLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace gametest {
namespace {

// Notes each button and whether the overlay was still in the scene when it came.
class RecordingDelegate : public PauseDelegate {
  public:
    void restartTouched() override { record("restart"); }
    void titleTouched() override { record("title"); }
    void moreAppsTouched() override { record("moreApps"); }
    void record(const std::string& what) {
        // A null overlay counts as detached, so the text depends on the overlay's parent at the
        // moment of the call.
        calls.push_back(what + (overlay && overlay->getParent() ? " attached" : " detached"));
    }
    // Not owned. The fixture's retain keeps it valid after the overlay has left the scene.
    Node* overlay = nullptr;
    std::vector<std::string> calls;
};

class PauseLayerTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene = Scene::create();
        // A button behind the overlay.
        behind = MenuItemSpriteFrame::create("main_btn_tanpel.png", "main_btn_tanpel.png",
                                             [this](Ref*) { ++behindPresses; });
        Menu* menu = Menu::create(behind);
        menu->setPosition(window().width / 2, window().height * 0.3f);
        scene->addChild(menu, 1);
        overlay = PauseLayer::create(&delegate, false);
        delegate.overlay = overlay;
        // Closing takes the overlay out of the scene, which may drop the last other reference. The
        // tests still ask for its parent afterwards, so the fixture holds its own until TearDown.
        overlay->retain();
        // Order 303 puts the overlay above the menu at order 1.
        scene->addChild(overlay, 303, 303);
        runScene(scene);
        frames();
    }
    void TearDown() override {
        overlay->release();
        GameFixture::TearDown();
    }
    // Buttons sit two levels down: the overlay holds the menu and the menu holds the item. Both
    // tags must exist, since neither lookup is checked for null, and the cast is unchecked too.
    [[nodiscard]] MenuItem* button(int menuTag, int tag) const {
        return static_cast<MenuItem*>(overlay->getChildByTag(menuTag)->getChildByTag(tag));
    }
    RecordingDelegate delegate;
    Scene* scene = nullptr;
    PauseLayer* overlay = nullptr;
    MenuItem* behind = nullptr;
    int behindPresses = 0;
};

TEST_F(PauseLayerTest, BackToGameTellsTheDelegateThenCloses) {
    Director::instance().pause(); // the overlay's buttons work while the engine is paused
    tapNode(button(PauseLayer::kTagUpperMenu, PauseLayer::kTagBackToGame));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"restart attached"}));
    EXPECT_EQ(overlay->getParent(), nullptr);
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(audio->count("stopEffects"), 1);
}

TEST_F(PauseLayerTest, BackToTitleFiresOnce) {
    Director::instance().pause();
    MenuItem* title = button(PauseLayer::kTagUpperMenu, PauseLayer::kTagBackToTitle);
    title->retain();
    // Measured while the button is still in the scene, because the second tap has to hit the same
    // point after the overlay has closed.
    const Rect box = worldBox(title);
    tap({box.midX(), box.midY()});
    tap({box.midX(), box.midY()});
    EXPECT_FALSE(title->isEnabled());
    // One entry for two taps, made before the overlay was removed.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"title attached"}));
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(hostCount("showInterstitialAdEveryTime"), 1);
    EXPECT_EQ(overlay->getParent(), nullptr);
    title->release();
}

TEST_F(PauseLayerTest, MoreAppsKeepsTheOverlay) {
    tapNode(button(PauseLayer::kTagLowerMenu, PauseLayer::kTagMoreApps));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"moreApps attached"}));
    EXPECT_EQ(overlay->getParent(), scene);
}

TEST_F(PauseLayerTest, NothingBehindReacts) {
    Director::instance().pause();
    tapNode(behind);
    // A tap in the corner, away from the buttons, must be ignored by the overlay as well.
    tap({5, 5});
    EXPECT_EQ(behindPresses, 0);
    EXPECT_TRUE(delegate.calls.empty());
    // Without the overlay the same button works: the test's button is reachable.
    overlay->removeFromParent();
    tapNode(behind);
    EXPECT_EQ(behindPresses, 1);
}

TEST_F(PauseLayerTest, ButtonsWithoutADelegateStillClose) {
    // A second overlay, placed above the fixture's own at 303, so the tap has to be taken by this
    // one.
    PauseLayer* lone = PauseLayer::create(nullptr, false);
    scene->addChild(lone, 400, 400);
    frames();
    tapNode(
        lone->getChildByTag(PauseLayer::kTagUpperMenu)->getChildByTag(PauseLayer::kTagBackToGame));
    EXPECT_EQ(scene->getChildByTag(400), nullptr);
    // The fixture's overlay lies beneath with a delegate set, so an empty list shows that the tap
    // did not reach it.
    EXPECT_TRUE(delegate.calls.empty());
}

class HelpLayerTest : public GameFixture {};

TEST_F(HelpLayerTest, OneTapClosesOnceAfterTheFade) {
    Scene* scene = Scene::create();
    int closed = 0;
    HelpLayer* help = HelpLayer::create([&closed] { ++closed; });
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->children().size(), 2u);
    EXPECT_NE(dynamic_cast<Menu*>(help->getChildByTag(HelpLayer::kTagCloseMenu)), nullptr);
    EXPECT_NE(help->getChildByTag(HelpLayer::kTagHelpPage), nullptr);
    help->retain();
    scene->addChild(help, 25, 25);
    runScene(scene);
    // Checked before any frame has run: the host is told as soon as the scene enters.
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"3"}));
    frames();
    tap({160, 300}); // on the page: it takes no touches, the backdrop beneath does
    // The page is already closing after the first tap; this one must not start a second close.
    tap({100, 100});
    // Ten frames are about 0.17 s, still inside the fade. The 0.3 s below then carry it past the
    // end.
    frames(10);
    EXPECT_EQ(closed, 0) << "the callback waits for the 0.3 s fade";
    seconds(0.3f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(help->getParent(), nullptr);
    // Leaves time for a second callback, had the second tap queued one.
    seconds(0.5f);
    EXPECT_EQ(closed, 1);
    help->release();
}

class WidgetTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene = Scene::create();
        button = MenuItemSpriteFrame::create("title_btn_start.png", "title_btn_start.png",
                                             [this](Ref*) { ++presses; });
        button->setSelectedColor(Color3B::gray());
        // A scale other than 1 shows whether the button returns to its own scale or just to 1.
        button->setScale(0.9f);
        Menu* menu = Menu::create(button);
        menu->setPosition(160, 200);
        scene->addChild(menu, 1);
        runScene(scene);
        frames();
        // Worked out once the scene is running, so the menu's position and the button's scale are
        // both in the box.
        centre = {worldBox(button).midX(), worldBox(button).midY()};
    }
    Scene* scene = nullptr;
    MenuItemSpriteFrame* button = nullptr;
    Vec2 centre;
    int presses = 0;
};

TEST_F(WidgetTest, PressTintsAndSlidingOffRestores) {
    touch(TouchPhase::Began, 1, centre);
    frames();
    EXPECT_EQ(button->getColor(), Color3B::gray());
    EXPECT_NE(button->getActionByTag(MenuItemSpriteFrame::kPressActionTag), nullptr);
    // The point (5, 5) is well off the button, whose menu stands at (160, 200).
    touch(TouchPhase::Moved, 1, {5, 5});
    frames();
    EXPECT_EQ(button->getColor(), Color3B::white()) << "at once";
    // Pressed again while the 0.1 s release still runs, then released on the button.
    touch(TouchPhase::Ended, 1, {5, 5});
    touch(TouchPhase::Began, 2, centre);
    frames();
    EXPECT_EQ(button->getColor(), Color3B::gray());
    touch(TouchPhase::Ended, 2, centre);
    frames();
    // Only the second touch ended on the button; the first one ended outside and must not count.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->getColor(), Color3B::white());
    // The second press began while the scale was still returning. A button that took that passing
    // value as its normal scale would end up away from 0.9.
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.9f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.9f);
    EXPECT_EQ(button->getActionByTag(MenuItemSpriteFrame::kPressActionTag), nullptr);
    // Outlasts the 0.1 s release, so a leftover action would have changed the scale by now.
    seconds(0.2f);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.9f);
}

TEST_F(WidgetTest, DisabledButtonNeitherTintsNorScales) {
    button->setEnabled(false);
    tap(centre);
    button->selected(); // even when asked directly
    EXPECT_EQ(button->getColor(), Color3B::white());
    EXPECT_EQ(button->getActionByTag(MenuItemSpriteFrame::kPressActionTag), nullptr);
    // Calling activate() directly skips the touch handling, so the button itself has to refuse.
    button->activate();
    EXPECT_EQ(presses, 0);
}

TEST_F(WidgetTest, ModalLayerTakesWhatItsOwnButtonsDoNot) {
    auto* modal = new ModalLayer();
    ASSERT_TRUE(modal->init());
    // Hands the reference from new to the pool. The scene has to take the layer through addChild
    // before the pool is drained.
    modal->autorelease();
    int overlayPresses = 0;
    MenuItemSpriteFrame* own =
        MenuItemSpriteFrame::create("main_frame_pause.png", "main_frame_pause.png",
                                    [&overlayPresses](Ref*) { ++overlayPresses; });
    Menu* menu = Menu::create(own);
    // Away from the first button's centre, so the tap there can only meet the layer itself.
    menu->setPosition(40, 500);
    modal->addChild(menu);
    scene->addChild(modal, 10);
    frames();
    tap(centre);
    EXPECT_EQ(presses, 0) << "the button beneath is covered";
    tapNode(own);
    EXPECT_EQ(overlayPresses, 1);
    // Closing has to remove the layer's listener; one left behind would go on taking touches meant
    // for the button beneath.
    modal->menuCloseCallBack(nullptr);
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCountForTarget(modal), 0u);
    tap(centre);
    EXPECT_EQ(presses, 1);
}

} // namespace
} // namespace gametest
