/*
 * Drives menus and their items with simulated touches and checks which calls come out, and in
 * which order. The fixture puts a two-item menu above a layer that claims every touch reaching it.
 * Items, layer and callbacks write into one log, so a single comparison shows both who got a touch
 * and when. Each simulated touch is queued and carried through one frame, which lets a test look
 * at the state between press, move and lift. The later tests work on rows, sprite items and
 * toggles directly and need no touches.
 */
#include "engine/scene/Menu.h"

#include "engine/actions/Scheduler.h"
#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteMenuItem.h"
#include "engine/scene/ToggleMenuItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Logs the menu's calls; sized so hit tests have something to hit.
class LoggingItem : public MenuItem {
  public:
    static LoggingItem* create(Log& log, std::string name, Size size) {
        auto* item = new LoggingItem(log, std::move(name));
        // The item holds this callback itself, so the capture is a raw pointer; a counted one
        // would keep the item alive for ever. A wrong sender shows up as a different log entry.
        item->initWithCallback([&log, item](Ref* sender) {
            log.push_back(item->name_ + (sender == item ? ":callback" : ":callback(wrong sender)"));
        });
        item->setContentSize(size);
        // The reference from new goes to the pool, so past the next drain the item lives only if
        // something else retains it.
        item->autorelease();
        return item;
    }
    void selected() override {
        MenuItem::selected();
        log_.push_back(name_ + ":selected");
    }
    void unselected() override {
        MenuItem::unselected();
        log_.push_back(name_ + ":unselected");
    }
    void activate() override {
        // Logged before the base call, which runs the callback: the order is then activate,
        // callback, and no member is touched after a callback that may have removed the item's
        // menu.
        log_.push_back(name_ + ":activate");
        MenuItem::activate();
    }

  private:
    LoggingItem(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    Log& log_;
    std::string name_;
};

// Claims whatever reaches it, to show what the menu let through.
class CatchAllLayer : public Layer {
  public:
    static CatchAllLayer* create(Log& log) {
        auto* layer = new CatchAllLayer(log);
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override {
        // Only the press is logged, so a tap that falls through leaves exactly one entry.
        log_.push_back("behind:began");
        return true;
    }

  private:
    explicit CatchAllLayer(Log& log) : log_(log) {}
    Log& log_;
};

// A bare node can stand for an image, as the tests need just its size, visibility, opacity and
// colour.
Node* imageOfSize(float width, float height) {
    Node* image = Node::create();
    image->setContentSize({width, height});
    return image;
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        View* view = View::create("Game", {640, 960});
        // FixedWidth scales by 640 / 320 = 2, which leaves 960 / 2 = 480 units of height.
        // Positions and touch points in these tests are in design units.
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
        scene = Scene::create();
        director().runWithScene(scene);
        // Lies below the menu's z of 1, so the menu is offered a touch first and this layer sees
        // just what it declines.
        scene->addChild(CatchAllLayer::create(log), 0);

        // Aligned with padding 10 around (160, 240): a covers x 105..145, b covers 155..215,
        // both y 230..250.
        a = LoggingItem::create(log, "a", {40, 20});
        b = LoggingItem::create(log, "b", {60, 20});
        menu = Menu::create(a, b);
        menu->alignItemsHorizontallyWithPadding(10);
        menu->setPosition(160, 240);
        scene->addChild(menu, 1);
    }
    void TearDown() override { AutoreleasePool::instance().drain(); }
    static Director& director() { return Director::instance(); }
    // Queues one touch event and runs the frame that delivers it, so its effects can be checked as
    // soon as this returns. A different id means a different finger.
    void finger(TouchPhase phase, Vec2 at, int id = 1) {
        director().queueTouch(phase, id, at);
        director().stepFrame(renderer);
    }
    void tap(Vec2 at) {
        finger(TouchPhase::Began, at);
        finger(TouchPhase::Ended, at);
    }

    static constexpr Vec2 onA{120, 240};
    static constexpr Vec2 onB{200, 245};
    // x 150 falls in the gap between a's right edge at 145 and b's left edge at 155.
    static constexpr Vec2 between{150, 240};

    NullRenderer renderer;
    Log log;
    Scene* scene = nullptr;
    Menu* menu = nullptr;
    LoggingItem* a = nullptr;
    LoggingItem* b = nullptr;
};

} // namespace

TEST_F(MenuTest, AnItemIsSelectedWhileTheFingerIsOverItAndActivatedWhenItLiftsThere) {
    finger(TouchPhase::Began, onA);
    EXPECT_TRUE(a->isSelected());
    finger(TouchPhase::Moved, between);
    EXPECT_FALSE(a->isSelected());
    finger(TouchPhase::Moved, onA);
    finger(TouchPhase::Ended, onA);
    // The lift releases the item before activating it, so a callback already finds it unselected.
    EXPECT_EQ(log, (Log{"a:selected", "a:unselected", "a:selected", "a:unselected", "a:activate",
                        "a:callback"}));
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTest, ThePressGoesWithTheFingerAndALiftOffEveryItemActivatesNothing) {
    finger(TouchPhase::Began, onA);
    // One move event releases a and then presses b; the activation later goes to the item under
    // the lift, not to the one pressed first.
    finger(TouchPhase::Moved, onB);
    finger(TouchPhase::Ended, onB);
    EXPECT_EQ(log, (Log{"a:selected", "a:unselected", "b:selected", "b:unselected", "b:activate",
                        "b:callback"}));

    log.clear();
    finger(TouchPhase::Began, onB);
    finger(TouchPhase::Ended, between); // lifted off without a move in between
    // The lift's own position counts: b was still pressed, but x 150 is over no item, so b is
    // released without being activated.
    EXPECT_EQ(log, (Log{"b:selected", "b:unselected"}));
}

TEST_F(MenuTest, AMenuDisabledWhileTheFingerIsDownActivatesNothing) {
    finger(TouchPhase::Began, onA);
    menu->setEnabled(false); // say the game ended under the finger
    finger(TouchPhase::Ended, onA);
    // The press is still taken back, or a would stay selected after the finger has gone.
    EXPECT_EQ(log, (Log{"a:selected", "a:unselected"}));
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTest, OnlyAnEnabledVisibleItemOfAnEnabledMenuIsClaimed) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Log expected;
    };
    const Case cases[] = {
        {"enabled", [] {}, {"a:selected", "a:unselected", "a:activate", "a:callback"}},
        {"menu disabled", [this] { menu->setEnabled(false); }, {"behind:began"}},
        {"menu hidden", [this] { menu->setVisible(false); }, {"behind:began"}},
        {"item disabled", [this] { a->setEnabled(false); }, {"behind:began"}},
        {"item hidden", [this] { a->setVisible(false); }, {"behind:began"}},
    };
    for (const Case& c : cases) {
        // The cases share one menu, so every switch is turned on again before the case turns its
        // own off.
        menu->setEnabled(true);
        menu->setVisible(true);
        a->setEnabled(true);
        a->setVisible(true);
        c.setUp();
        log.clear();
        tap(onA);
        EXPECT_EQ(log, c.expected) << c.what;
    }
    // A touch beside the items is not the menu's either.
    log.clear();
    tap({10, 10});
    EXPECT_EQ(log, (Log{"behind:began"}));
}

TEST_F(MenuTest, OneTouchAtATimeAndTheCallbackMayDisableItsItem) {
    finger(TouchPhase::Began, onA, 1);
    // The menu follows finger 1 and declines finger 2, which reaches the layer although it is over
    // b. Finger 2's lift must not release a either.
    finger(TouchPhase::Began, onB, 2); // a second finger while the first presses
    finger(TouchPhase::Ended, onB, 2);
    finger(TouchPhase::Ended, onA, 1);
    EXPECT_EQ(log, (Log{"a:selected", "behind:began", "a:unselected", "a:activate", "a:callback"}));

    log.clear();
    // Replaces the callback given in create(), so "disabling" stands where the callback entry
    // would be.
    a->setCallback([this](Ref* sender) {
        log.push_back("disabling");
        static_cast<MenuItem*>(sender)->setEnabled(false);
    });
    tap(onA);
    tap(onA);
    EXPECT_EQ(log, (Log{"a:selected", "a:unselected", "a:activate", "disabling", "behind:began"}));
}

TEST_F(MenuTest, ACallbackMayRemoveTheWholeMenu) {
    a->setCallback([this](Ref*) {
        log.push_back("removing");
        // Runs inside a's activate(), during the handling of the lift, so menu and item must last
        // until those calls have returned.
        menu->removeFromParent();
    });
    tap(onA);
    EXPECT_EQ(log, (Log{"a:selected", "a:unselected", "a:activate", "removing"}));
    log.clear();
    tap(onA);
    EXPECT_EQ(log, (Log{"behind:began"}));
}

TEST_F(MenuTest, HorizontalAlignmentCentresTheScaledRowOnTheOrigin) {
    struct Item {
        float width;
        float scale;
    };
    struct Case {
        std::vector<Item> items;
        float padding;
        std::vector<float> expectedX;
    };
    // A row is as wide as its scaled items plus one padding per gap, and each x is an item's
    // centre. Second case: 40 * 0.5 = 20 and 30 * 2 = 60 make 80, so the row starts at -40 and the
    // centres are -40 + 10 = -30 and -20 + 30 = 10.
    const Case cases[] = {
        {{{40, 1}, {60, 1}}, 10, {-35, 25}},
        {{{40, 0.5f}, {30, 2}}, 0, {-30, 10}},
        {{{10, 1}, {10, 1}, {10, 1}}, 5, {-15, 0, 15}},
        {{{50, 1}}, 20, {0}},
    };
    for (const Case& c : cases) {
        std::vector<MenuItem*> items;
        for (const Item& shape : c.items) {
            MenuItem* item = MenuItem::create();
            item->setContentSize({shape.width, 10});
            item->setScale(shape.scale);
            // Starts off the row on both axes, to show that alignment overwrites x and y even
            // where the result is 0.
            item->setPosition(3, 99);
            items.push_back(item);
        }
        Menu* row = Menu::createWithItems(items);
        row->alignItemsHorizontallyWithPadding(c.padding);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->getPosition(), Vec2(c.expectedX[i], 0))
                << "item " << i << " of " << items.size() << ": expected x " << c.expectedX[i]
                << ", got " << items[i]->getPositionX() << ", y " << items[i]->getPositionY();
        }
    }
}

TEST_F(MenuTest, MenusAreFullWindowAndBuildFromArrays) {
    Array* list = Array::create();
    list->add(MenuItem::create());
    list->add(Node::create()); // not an item: skipped
    list->add(MenuItem::create());
    Menu* fromArray = Menu::createWithArray(list);
    EXPECT_EQ(fromArray->childrenCount(), 2u);
    EXPECT_EQ(fromArray->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(fromArray->getContentSize(), Size(320, 480));
}

TEST_F(MenuTest, SpriteItemsShowTheImageOfTheirState) {
    Node* normal = imageOfSize(30, 20);
    Node* pressed = imageOfSize(30, 20);
    Node* disabled = imageOfSize(30, 20);
    SpriteMenuItem* item = SpriteMenuItem::create(normal, pressed, disabled);
    EXPECT_EQ(item->getContentSize(), Size(30, 20));
    auto shown = [&] {
        return std::vector<bool>{normal->isVisible(), pressed->isVisible(), disabled->isVisible()};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false})) << "normal";
    item->selected();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false})) << "pressed";
    // Released first, so the disabled image is checked from the normal state and not from a press.
    item->unselected();
    item->setEnabled(false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true})) << "disabled";

    // Without a selected or disabled image the normal one stands in.
    Node* only = imageOfSize(10, 10);
    SpriteMenuItem* plain = SpriteMenuItem::create(only, nullptr, [](Ref*) {});
    plain->selected();
    EXPECT_TRUE(only->isVisible());
    plain->setEnabled(false);
    EXPECT_TRUE(only->isVisible());
}

TEST_F(MenuTest, FadingOrTintingAMenuReachesWhatItsItemsShow) {
    Node* image = imageOfSize(30, 20);
    SpriteMenuItem* item = SpriteMenuItem::create(image, nullptr);
    Menu* tinted = Menu::create(item);
    scene->addChild(tinted, 2);
    tinted->setOpacity(128);
    tinted->setColor({100, 200, 50});
    item->setColor({255, 128, 255});
    director().stepFrame(renderer);
    // The image keeps its own defaults, so it shows the product of menu and item: red 100 * 255 /
    // 255 = 100, green 200 * 128 / 255 = 100.39. Green alone is not whole, hence its margin of 1.
    EXPECT_EQ(image->displayedOpacity(), 128);
    const Color3B color = image->displayedColor();
    EXPECT_EQ(color.r, 100);
    const int halfOf200 = 200 * 128 / 255;
    EXPECT_NEAR(color.g, halfOf200, 1);
    EXPECT_EQ(color.b, 50);
}

TEST_F(MenuTest, AToggleSwitchesBeforeItsCallbackAndStartsWhereItIsTold) {
    std::vector<std::size_t> indexSeen;
    ToggleMenuItem* toggle = nullptr;
    MenuItem* on = MenuItem::create();
    on->setContentSize({20, 20});
    MenuItem* off = MenuItem::create();
    off->setContentSize({30, 40});
    // The callback records the index it finds when called. From index 1, two activations must give
    // 0 and then 1; calling back before the switch would give 1 and then 0.
    toggle = ToggleMenuItem::create(
        [&](Ref* sender) {
            indexSeen.push_back(static_cast<ToggleMenuItem*>(sender)->getSelectedIndex());
        },
        {on, off});
    toggle->setSelectedIndex(1);
    EXPECT_EQ(toggle->selectedItem(), off);
    EXPECT_EQ(toggle->getContentSize(), Size(30, 40));
    // The sub-item shown is the toggle's one child, and the toggle takes its size.
    EXPECT_EQ(toggle->children(), (std::vector<Node*>{off}));

    toggle->activate();
    toggle->activate();
    EXPECT_EQ(indexSeen, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(toggle->children(), (std::vector<Node*>{off}));

    // Pressing the toggle presses the sub-item shown.
    toggle->selected();
    EXPECT_TRUE(off->isSelected());
    toggle->unselected();
    EXPECT_FALSE(off->isSelected());

    toggle->setEnabled(false);
    toggle->activate();
    EXPECT_EQ(indexSeen.size(), 2u) << "a disabled toggle neither switches nor calls back";
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    // The sub-item on is not shown at this point, so disabling the toggle reaches the hidden one
    // as well.
    EXPECT_FALSE(on->isEnabled());
}
