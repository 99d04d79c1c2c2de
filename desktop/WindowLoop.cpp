/*
 * Runs the game in a window, either as real time passes or one frame per call for a script. Both
 * ways first drain the SDL queue, then step the director, drawing through the window's renderer or
 * the null one, and present the window. Window events raise quit_, refresh the layout or pass
 * background and foreground to route_, while the player's input goes to input_ only when no script
 * drives.
 */
#include "desktop/WindowLoop.h"

#include "desktop/QuitRequest.h"
#include "desktop/StepClock.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"

#include <SDL.h>

namespace desktop {

WindowLoop::WindowLoop(Setup setup)
    : setup_(std::move(setup)), window_(setup_.deviceWidth, setup_.deviceHeight),
      captures_(setup_.dataDir) {
    route_.setApplication(setup_.application);
}

bool WindowLoop::open() {
    if (!window_.open(setup_.zoom)) {
        return false;
    }
    // Captures in a window do not hold the frame loop up; their answer comes when written.
    engine::ScreenCapture::instance().setWaitForEncoder(false);
    return true;
}

void WindowLoop::step(bool toWindow) {
    // Once per step, not per shown frame: a batch of three steps runs it three times.
    runBeforeStep();
    engine::Director& director = engine::Director::instance();
    // A step that is not shown is drawn without pixels, unless a capture waits: then it is
    // drawn where the capture can read it, shown or not.
    engine::Renderer* frame = window_.frame();
    const bool draws = frame && (toWindow || engine::ScreenCapture::instance().hasPendingRequest());
    // The director draws the statistics overlay itself when they show.
    director.stepFrame(draws ? *frame : nullRenderer_);
}

bool WindowLoop::stepFrame() {
    if (!pumpEvents(true)) {
        return false;
    }
    if (!engine::Director::instance().isAnimating()) {
        // While the director is not animating nothing is stepped or shown, but the script's frame
        // still counts as a success.
        return true;
    }
    step(true);
    window_.present();
    // A quit asked for during the step ends the run here, not at the next pump.
    return !quit_;
}

void WindowLoop::runInteractive() {
    engine::Director& director = engine::Director::instance();
    StepClock clock;
    while (pumpEvents(false)) {
        const double elapsed = clock.lap();
        if (!director.isAnimating()) {
            clock.forget();
            // The null pointer leaves the event queued for pumpEvents. The timeout brings the loop
            // round to check QuitRequest even when no event comes.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        const int steps = clock.stepsFor(elapsed);
        if (steps == 0) {
            // Less than a step's time has built up, so sleep briefly rather than spin.
            SDL_Delay(1);
            continue;
        }
        showFrame(steps);
    }
}

void WindowLoop::showFrame(int steps) {
    for (int i = 0; i < steps; ++i) {
        // With steps = 3, i = 0 and 1 are not for the window and i = 2 is.
        step(i == steps - 1);
    }
    window_.present();
}

bool WindowLoop::pumpEvents(bool scripted) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event, scripted);
    }
    return !quit_ && !QuitRequest::requested();
}

void WindowLoop::handleEvent(const SDL_Event& event, bool scripted) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window_.updateLayout();
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!scripted) {
                route_.enterBackground();
            }
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!scripted) {
                route_.enterForeground();
            }
            return;
        default:
            return;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // These two keys are tested before the scripted check, so they work under a script too.
        // Repeats skip this block and are dropped below, so holding F11 toggles once.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (event.key.keysym.sym == SDLK_F11) {
                window_.toggleFullscreen();
                return;
            }
            if (event.key.keysym.sym == SDLK_F12) {
                captures_.screenshot();
                return;
            }
        }
        if (scripted || event.key.repeat) {
            return;
        }
        input_.handle(event);
        return;
    default:
        break;
    }
    // The script owns the player's input.
    if (!scripted) {
        input_.handle(event);
    }
}

bool WindowLoop::capture(const std::string& fullPath) {
    return WindowCaptures::capture(window_.frame(), fullPath);
}

} // namespace desktop
