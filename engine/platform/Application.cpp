/*
 * Connects platform events to the game's callbacks and to the settings store. A failed flush is
 * logged and otherwise ignored, so it holds up neither backgrounding nor exit.
 */
#include "engine/platform/Application.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace engine {

Application::Application() {
    if (Current<Application>::install(this) != nullptr) {
        failTwoAtOnce("Application");
    }
}

Application::~Application() {
    Current<Application>::restore(this, nullptr, "Application");
}

Application* Application::instance() {
    return Current<Application>::find();
}

bool Application::launch() {
    return applicationDidFinishLaunching();
}

void Application::enterBackground() {
    // The game's callback comes before the flush so that settings it writes here are saved too.
    applicationDidEnterBackground();
    // The game writes some settings without a flush; a kill in the background must keep them.
    flushStore("entering the background");
}

void Application::enterForeground() {
    applicationWillEnterForeground();
}

void Application::shutdown() {
    // No game callback runs here; only the store is flushed.
    flushStore("exit");
}

void Application::flushStore(const char* when) {
    if (!UserDefault::instance().flush()) {
        LOG_WARN("engine", "Application: settings flush at %s failed", when);
    }
}

} // namespace engine
