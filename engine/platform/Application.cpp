#include "engine/platform/Application.h"

#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

#include <cassert>

namespace engine {

namespace {
Application* current = nullptr;
} // namespace

Application::Application() {
    assert(current == nullptr && "only one Application may exist at a time");
    current = this;
}

Application::~Application() {
    if (current == this) {
        current = nullptr;
    }
}

Application* Application::instance() {
    return current;
}

bool Application::launch() {
    return applicationDidFinishLaunching();
}

void Application::enterBackground() {
    applicationDidEnterBackground();
    // The game writes some settings without a flush; a kill in the background must keep them.
    flushStore("entering the background");
}

void Application::enterForeground() {
    applicationWillEnterForeground();
}

void Application::shutdown() {
    flushStore("exit");
}

void Application::flushStore(const char* when) {
    if (!UserDefault::instance().flush()) {
        LOG_WARN("engine", "Application: settings flush at %s failed", when);
    }
}

} // namespace engine
