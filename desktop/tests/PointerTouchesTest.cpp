/*
 * Turns hand-made SDL mouse and finger events into the game's touches and checks the result of
 * each event, including those that must give none. Small helpers build the events, and each touch
 * is written as a short text so that a whole sequence can be compared as a list. The object under
 * test remembers which button and fingers are down, so the order of events matters and each case
 * gets a new object. No window is opened: its size is passed in with every event.
 */
#include "desktop/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::PointerTouches;
using engine::TouchPhase;

constexpr int windowWidth = 400;
constexpr int windowHeight = 800;

// The event starts zeroed, so only the fields set here carry anything. The default mouse id of 0
// stands for a real mouse; SDL marks the copies it makes from fingers with SDL_TOUCH_MOUSEID
// instead.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// SDL gives finger positions as fractions of the window, not as pixels as for the mouse: an x of
// 0.5 in a window 400 wide is 200.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

std::string describe(const std::optional<PointerTouches::Touch>& touch) {
    if (!touch) {
        return "none";
    }
    // Any phase other than Began and Moved reads as ended.
    const char* phase = touch->phase == TouchPhase::Began   ? "began"
                        : touch->phase == TouchPhase::Moved ? "moved"
                                                            : "ended";
    return std::string(phase) + " " + std::to_string(touch->id) + " at " +
           std::to_string(static_cast<int>(touch->x)) + "," +
           std::to_string(static_cast<int>(touch->y));
}

// Each case feeds its events, in order, to one PointerTouches; a touch (or none) per event.
TEST(PointerTouches, MouseAndFingersBecomeTheGamesTouches) {
    // Ids do not follow SDL's own: fingers 70 and 71 become 1 and 2 in the order they go down. The
    // first lands at 0.5 * 400 = 200 and 0.25 * 800 = 200, and keeps id 1 through its move to its
    // end. Finger 9, lifted and put down again under the same SDL id, goes from 1 to 2, so an
    // ended id is not handed to the next touch. The mouse has 0 to itself, which is why the two
    // can overlap.
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> touches;
    } cases[] = {
        {"a click with a drag is touch 0",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), mouseMotion(15, 25),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 16, 26)},
         {"began 0 at 10,20", "moved 0 at 15,25", "ended 0 at 16,26"}},
        {"moving with no button held touches nothing",
         {mouseMotion(5, 5), mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5)},
         {"none", "none"}},
        {"other buttons touch nothing",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1),
          mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1)},
         {"none", "none"}},
        {"a second press of the held button is not a second touch",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1),
          mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 2),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 3)},
         {"began 0 at 1,1", "none", "ended 0 at 3,3"}},
        {"SDL's mouse copies of a finger are dropped",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID),
          mouseMotion(2, 2, SDL_TOUCH_MOUSEID)},
         {"none", "none"}},
        {"fingers get ids from 1, scaled to the window",
         {finger(SDL_FINGERDOWN, 70, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 71, 0.1f, 0.9f),
          finger(SDL_FINGERMOTION, 70, 0.75f, 0.5f), finger(SDL_FINGERUP, 71, 0.1f, 1.0f),
          finger(SDL_FINGERUP, 70, 1.0f, 0.5f)},
         {"began 1 at 200,200", "began 2 at 40,720", "moved 1 at 300,400", "ended 2 at 40,800",
          "ended 1 at 400,400"}},
        {"a finger that goes down again gets a new id",
         {finger(SDL_FINGERDOWN, 9, 0, 0), finger(SDL_FINGERUP, 9, 0, 0),
          finger(SDL_FINGERDOWN, 9, 0, 0), finger(SDL_FINGERUP, 9, 0, 0)},
         {"began 1 at 0,0", "ended 1 at 0,0", "began 2 at 0,0", "ended 2 at 0,0"}},
        {"a finger never seen going down touches nothing",
         {finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f), finger(SDL_FINGERUP, 5, 0.5f, 0.5f)},
         {"none", "none"}},
        {"the mouse and a finger at once keep their own ids",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 8, 8),
          finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 8, 8),
          finger(SDL_FINGERUP, 3, 0.5f, 0.5f)},
         {"began 0 at 8,8", "began 1 at 200,400", "ended 0 at 8,8", "ended 1 at 200,400"}},
    };
    for (const auto& c : cases) {
        // A fresh object starts its finger ids at 1 again and holds nothing down from the case
        // before.
        PointerTouches pointers;
        std::vector<std::string> touches;
        for (const SDL_Event& event : c.events) {
            // One text is added for each event, even when there is no touch, so a result can be
            // matched to its event by position.
            touches.push_back(describe(pointers.touchOf(event, windowWidth, windowHeight)));
        }
        EXPECT_EQ(touches, c.touches) << c.name;
        // Catches a button or finger that is still remembered after its end, which the list of
        // touches alone would not show. Ignored events must leave nothing down either.
        EXPECT_FALSE(pointers.anyDown()) << c.name << ": every touch has ended";
    }
}

TEST(PointerTouches, AnyDownWhileTheButtonOrAFingerIsDown) {
    // Positions play no part here, so the window is 1 by 1 throughout.
    PointerTouches pointers;
    EXPECT_FALSE(pointers.anyDown());
    (void)pointers.touchOf(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0), 1, 1);
    EXPECT_TRUE(pointers.anyDown()) << "button held";
    (void)pointers.touchOf(finger(SDL_FINGERDOWN, 4, 0, 0), 1, 1);
    (void)pointers.touchOf(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0), 1, 1);
    // The finger went down before the button came up, so at this point the finger alone has to
    // keep the answer true.
    EXPECT_TRUE(pointers.anyDown()) << "finger still down";
    (void)pointers.touchOf(finger(SDL_FINGERUP, 4, 0, 0), 1, 1);
    // False only now that both are up; the same object has gone through the whole overlap and back
    // to idle.
    EXPECT_FALSE(pointers.anyDown());
}

} // namespace
