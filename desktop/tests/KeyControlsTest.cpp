/*
 * Feeds key and gamepad input to the key controls over real scenes and checks both the touches
 * they make and the buttons those touches press. Each touch goes through a callback that records
 * it and queues it in the director, and the next stepped frame hands it to the scene, so a test
 * has to step a frame before it looks at what was pressed. In a scene with a focusable menu the
 * controls move a focus and press the focused button; in the play scene the same controls tap the
 * screen's halves. The director and the focus ring are shared by all tests, so the fixture resets
 * the ring around each one.
 */
#include "desktop/KeyControls.h"

#include "desktop/SdlInput.h"
#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuFocus.h"
#include "engine/scene/MenuItem.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using Control = desktop::KeyControls::Control;

namespace {

struct Sent {
    TouchPhase phase;
    int finger;
    Vec2 at;
    // Lets the tests compare whole lists of touches, so an extra, missing or reordered touch fails
    // as well as a wrong one.
    bool operator==(const Sent&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the same namespace as the type. The phase needs the cast, since a scoped enum has no output of
// its own.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << static_cast<int>(sent.phase) << " finger " << sent.finger << " at " << sent.at.x
               << "," << sent.at.y;
}

class PlaySurface : public Layer {
  public:
    static PlaySurface* create() {
        auto* layer = new PlaySurface();
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    // Claims each touch that reaches the layer, as a play scene would.
    bool onTouchBegan(Touch*, Event*) override { return true; }
};

// Over a 320x480 window: a row of two buttons, "left" at (100, 200) and "right" at
// (220, 200), each 80x40, the right one also the back button; or a play scene with a pause
// button that only the back key reaches, over a surface that takes every other touch.
class KeyControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ring's state is static and outlives a test, so one that showed it would otherwise
        // change how the next one starts.
        engine::MenuFocus::setShown(false);
        View* view = View::create("Game", {640, 960});
        // A width of 640 shown as 320 halves both sides, so the height of 960 becomes 480 and the
        // positions in the tests are design units.
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
    }
    void TearDown() override {
        engine::MenuFocus::setShown(false);
        // Frees the autoreleased objects still waiting in the pool, so they don't pile up from
        // test to test.
        AutoreleasePool::instance().drain();
    }
    static Director& director() { return Director::instance(); }

    MenuItem* button(const std::string& name, Vec2 at) {
        // A button's only effect is to add its name to the list, so the list shows which buttons
        // were pressed and in which order.
        MenuItem* item = MenuItem::create([this, name](Ref*) { pressed.push_back(name); });
        item->setContentSize({80, 40});
        item->setPosition(at);
        return item;
    }
    void showButtons() {
        Scene* scene = Scene::create();
        MenuItem* right = button("right", {220, 200});
        Menu* menu = Menu::create(button("left", {100, 200}), right);
        // With the menu at the origin, an item's position is also its place on the screen, and the
        // touches can be compared with it directly.
        menu->setPosition(0, 0);
        menu->setBackItem(right);
        scene->addChild(menu, 1);
        director().runWithScene(scene);
    }
    void showPlay() {
        Scene* scene = Scene::create();
        scene->addChild(PlaySurface::create(), 1);
        MenuItem* pause = button("pause", {30, 450});
        Menu* menu = Menu::create(pause);
        menu->setPosition(0, 0);
        menu->setBackItem(pause);
        // This keeps the pause button out of the focus. With nothing to focus, the arrows are free
        // to tap the halves and Press has no target.
        menu->setFocusable(false);
        scene->addChild(menu, 2);
        director().runWithScene(scene);
    }
    // A key down and up, with a frame for what each queued.
    void key(Control control) {
        keys.control(control, true);
        // The frame between down and up delivers the start of the touch before its end is queued.
        director().stepFrame(renderer);
        keys.control(control, false);
        director().stepFrame(renderer);
    }
    // A gamepad button down and up as SDL's game controller API reports it.
    void padButton(SDL_GameControllerButton button) {
        SDL_Event event{};
        // The button is set once and stays in the event while the type changes. The state field is
        // 0 both times, so only the type tells a press from a release.
        event.cbutton.button = static_cast<Uint8>(button);
        for (const Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            event.type = type;
            desktop::handleGamepadEvent(event, keys);
            director().stepFrame(renderer);
        }
    }

    NullRenderer renderer;
    std::vector<Sent> sent;
    std::vector<std::string> pressed;
    // Recording alone would not press anything: the queued copy is what lets a test follow a key
    // all the way to a menu item's callback.
    desktop::KeyControls keys{[this](TouchPhase phase, int finger, Vec2 at) {
        sent.push_back({phase, finger, at});
        director().queueTouch(phase, finger, at);
    }};
};

constexpr int press = desktop::KeyControls::pressFinger;

} // namespace

TEST_F(KeyControlsTest, APressTouchesTheFocusedButtonsCentreForAsLongAsTheKeyIsDown) {
    showButtons();
    keys.control(Control::Press, true);
    director().stepFrame(renderer);
    // No arrow came first, so the press goes to the first button, whose centre is (100, 200).
    ASSERT_EQ(sent, (std::vector<Sent>{{TouchPhase::Began, press, {100, 200}}}));
    EXPECT_TRUE(pressed.empty()) << "a press completes when the key comes up";
    keys.control(Control::Press, false);
    director().stepFrame(renderer);
    EXPECT_EQ(sent.back(), (Sent{TouchPhase::Ended, press, {100, 200}}));
    EXPECT_EQ(pressed, (std::vector<std::string>{"left"}));
    // The press by key has also turned the ring on, which the fixture had hidden.
    EXPECT_TRUE(engine::MenuFocus::isShown());
}

TEST_F(KeyControlsTest, ArrowsAndTabMoveTheFocusAndTouchNothing) {
    showButtons();
    // The steps build on each other, each starting from the focus the last one left. Next goes
    // from right round to left and Previous from left round to right, so both wrap; Up and Down
    // find nothing in a single row and stay on right.
    const struct {
        Control control;
        std::string pressesThen;
    } cases[] = {{Control::Right, "right"}, {Control::Left, "left"},      {Control::Next, "right"},
                 {Control::Next, "left"},   {Control::Previous, "right"}, {Control::Up, "right"},
                 {Control::Down, "right"}};
    for (const auto& step : cases) {
        // The press at the end of the previous step made touches of its own; they must go before
        // this move is checked for making none.
        sent.clear();
        key(step.control);
        EXPECT_TRUE(sent.empty()) << "a move made a touch";
        pressed.clear();
        key(Control::Press);
        EXPECT_EQ(pressed, (std::vector<std::string>{step.pressesThen}));
    }
}

TEST_F(KeyControlsTest, BackTouchesTheBackButtonWhereverTheFocusIs) {
    showButtons();
    // The focus is still on left here, yet the right button is pressed, and under a finger id of
    // its own.
    key(Control::Back);
    EXPECT_EQ(pressed, (std::vector<std::string>{"right"}));
    EXPECT_EQ(sent.front(),
              (Sent{TouchPhase::Began, desktop::KeyControls::backFinger, {220, 200}}));
}

TEST_F(KeyControlsTest, InPlayTheArrowsTapTheHalvesAndBackTakesThePauseButton) {
    showPlay();
    key(Control::Left);
    key(Control::Right);
    key(Control::Press); // nothing to press in play
    // The taps land in the middle of each half: x is 80 and 240, a quarter and three quarters of
    // 320, and y is 240, half of 480. The check comes before Back, which would add touches of its
    // own.
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {TouchPhase::Began, desktop::KeyControls::leftFinger, {80, 240}},
                        {TouchPhase::Ended, desktop::KeyControls::leftFinger, {80, 240}},
                        {TouchPhase::Began, desktop::KeyControls::rightFinger, {240, 240}},
                        {TouchPhase::Ended, desktop::KeyControls::rightFinger, {240, 240}}}));
    key(Control::Back);
    EXPECT_EQ(pressed, (std::vector<std::string>{"pause"}));
}

TEST_F(KeyControlsTest, ATapThatWentDownInPlayComesUpAfterTheSceneChanged) {
    showPlay();
    keys.control(Control::Left, true);
    director().stepFrame(renderer);
    Scene* buttons = Scene::create();
    Menu* menu = Menu::create(button("only", {160, 200}));
    menu->setPosition(0, 0);
    buttons->addChild(menu);
    director().replaceScene(buttons);
    // This frame lets the new scene take over while the key is still held.
    director().stepFrame(renderer);
    keys.control(Control::Left, false);
    // In the new scene Left would move the focus, but this release belongs to a touch that began
    // in play. It must end that touch, with the same finger and place, or the finger would stay
    // down for good.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back(), (Sent{TouchPhase::Ended, desktop::KeyControls::leftFinger, {80, 240}}));
}

TEST_F(KeyControlsTest, APointerHidesTheRingUntilTheNextKey) {
    showButtons();
    key(Control::Right);
    EXPECT_TRUE(engine::MenuFocus::isShown());
    // Called on the class, not on the fixture's object, because the ring it hides is shared.
    desktop::KeyControls::pointerDown();
    EXPECT_FALSE(engine::MenuFocus::isShown());
}

TEST_F(KeyControlsTest, GamepadButtonsFocusPressAndGoBackAsTheKeysDo) {
    showButtons();
    // The focus carries over between cases: the second leaves it on right, so the third has to
    // move it back to left. The list of presses is cleared for each case, and the last one must
    // leave it empty.
    const struct {
        std::vector<SDL_GameControllerButton> buttons;
        std::vector<std::string> pressed;
    } cases[] = {
        {{SDL_CONTROLLER_BUTTON_A}, {"left"}},
        {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A}, {"right"}},
        {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_A}, {"left"}},
        {{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_A}, {"right"}},
        {{SDL_CONTROLLER_BUTTON_B}, {"right"}},
        // Buttons the game gives no meaning touch nothing.
        {{SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_START}, {}},
    };
    for (const auto& step : cases) {
        pressed.clear();
        for (const SDL_GameControllerButton button : step.buttons) {
            padButton(button);
        }
        EXPECT_EQ(pressed, step.pressed) << "after " << step.buttons.size() << " buttons";
    }
}

TEST_F(KeyControlsTest, InPlayTheGamepadsShouldersAndDpadTapTheHalves) {
    showPlay();
    // One shoulder and one d-pad button are enough to show that both kinds, which move the focus
    // in a menu, become taps in play.
    padButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {TouchPhase::Began, desktop::KeyControls::leftFinger, {80, 240}},
                        {TouchPhase::Ended, desktop::KeyControls::leftFinger, {80, 240}},
                        {TouchPhase::Began, desktop::KeyControls::rightFinger, {240, 240}},
                        {TouchPhase::Ended, desktop::KeyControls::rightFinger, {240, 240}}}));
}

// Through SDL itself: a pad plugged in is opened when SDL says so, and its buttons then come
// as game controller events that press the game's buttons.
TEST_F(KeyControlsTest, APluggedInPadIsOpenedAndItsButtonsPress) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The attach call returns a device index, which can shift as pads come and go. The instance id
    // stays with this pad, so it is used to look the pad up before and after its removal.
    const SDL_JoystickID pad = SDL_JoystickGetDeviceInstanceID(index);
    showButtons();
    // Empties SDL's queue into the handler before the frame, so touches made by those events are
    // delivered in the same round.
    auto pump = [this] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            desktop::handleGamepadEvent(event, keys);
        }
        director().stepFrame(renderer);
    };
    pump();
    // SDL finds a joystick by instance id only while it is open, so a result here proves that the
    // handler opened the pad on the added event.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad);
    ASSERT_NE(joystick, nullptr) << "the added pad was not opened";
    for (const SDL_GameControllerButton button :
         {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A}) {
        for (const Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
            SDL_JoystickSetVirtualButton(joystick, button, state);
            // Pumping after each state lets SDL notice the press before the release overwrites it;
            // set back to back, the two could pass as no change.
            pump();
        }
    }
    EXPECT_EQ(pressed, (std::vector<std::string>{"right"}));
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(SDL_JoystickFromInstanceID(pad), nullptr) << "the removed pad was left open";
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
