#include "Classes/platform/HostCalls.h"

#include "engine/actions/CallFunction.h"
#include "engine/actions/Delay.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/base/Value.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <array>
#include <functional>
#include <string>
#include <utility>

using engine::Director;

namespace hostcalls {

namespace {

constexpr const char* logTag = "NativeInterface";
// One frame: the listeners see the result after the frame that received it.
constexpr float permissionDelay = 0.016666668f;
constexpr float tweetRewardDelay = 0.1f;

// The host calls in on its own threads; the scene graph and the dispatcher are the engine
// thread's alone, so anything touching them waits for the next frame's queued functions (of
// the game that starts next, when the host calls before it has).
void onEngineThread(std::function<void()> work) {
    engine::MainThreadQueue::runOrPost(std::move(work));
}

// Before start-up and after exit there is no director, and so no window.
engine::Size windowSize() {
    return Director::windowSizeFromAnyThread();
}

// Carries the delayed answers. It belongs to no scene, so neither a fade (which runs no actions
// of its own) nor a scene change can drop them; it runs from its first use to the process's end,
// and its actions stand still while the director is paused, as a scene's would.
engine::Node& answerCarrier() {
    static engine::Node* carrier = [] {
        engine::Node* node = engine::Node::create();
        node->retain();
        node->onEnter();
        return node;
    }();
    return *carrier;
}

// Runs `then` after `delay` seconds; nothing when no scene runs.
void afterDelay(float delay, std::function<void()> then) {
    onEngineThread([delay, then = std::move(then)] {
        if (Director::instance().runningScene() == nullptr) {
            return;
        }
        answerCarrier().runAction(engine::Sequence::create(
            {engine::Delay::create(delay), engine::CallFunction::create(then)}));
    });
}

void dispatchWithoutData(const std::string& eventName) {
    Director::instance().eventDispatcher().dispatchCustomEvent(eventName);
}

} // namespace

// The window size is fixed at start-up, so it is read directly on whatever thread asks.
float windowSizeX() {
    LOG_DEBUG(logTag, "windowSizeX");
    const float width = windowSize().width;
    LOG_DEBUG(logTag, "windowSizeX %f", width);
    engine::Trace::hostCall("windowSizeX", {}, width);
    return width;
}

float windowSizeY() {
    LOG_DEBUG(logTag, "windowSizeY");
    const float height = windowSize().height;
    LOG_DEBUG(logTag, "windowSizeY %f", height);
    engine::Trace::hostCall("windowSizeY", {}, height);
    return height;
}

void requestPermissionsResultExternalStorage(bool granted) {
    engine::Trace::hostCall("requestPermissionsResultExternalStorage", {granted});
    afterDelay(permissionDelay, [granted] {
        // Listeners read the value during the dispatch only; our reference ends with it.
        engine::Value* result = engine::Value::create(granted);
        result->retain();
        Director::instance().eventDispatcher().dispatchCustomEvent(
            "PermissionsResultExternalStorage", result);
        result->release();
    });
}

void hintNormCompleted(bool achieved) {
    engine::Trace::hostCall("hintNormCompleted", {achieved});
    if (!achieved) {
        LOG_DEBUG(logTag, "ヒントを得るためのノルマをこなしていない");
        return;
    }
    LOG_DEBUG(logTag, "ヒントを得るためのノルマ達成");
    onEngineThread([] { dispatchWithoutData("ShareDeHint"); });
}

void tweetCompleted(bool completed) {
    engine::Trace::hostCall("tweetCompleted", {completed});
    if (!completed) {
        LOG_DEBUG(logTag, "ツイートのノルマをこなしていない");
        return;
    }
    LOG_DEBUG(logTag, "ツイート完了");
    afterDelay(tweetRewardDelay, [] { dispatchWithoutData("XXXXX"); });
}

namespace {

// In the order of Entry.
constexpr std::array<EntryPoint, 5> table = {{
    {"windowSizeX", Argument::None, [](bool) { return windowSizeX(); }},
    {"windowSizeY", Argument::None, [](bool) { return windowSizeY(); }},
    {"requestPermissionsResultExternalStorage", Argument::Boolean,
     [](bool granted) {
         requestPermissionsResultExternalStorage(granted);
         return 0.0f;
     }},
    {"hintNormCompleted", Argument::Boolean,
     [](bool achieved) {
         hintNormCompleted(achieved);
         return 0.0f;
     }},
    {"tweetCompleted", Argument::Boolean,
     [](bool completed) {
         tweetCompleted(completed);
         return 0.0f;
     }},
}};

} // namespace

std::span<const EntryPoint> entryPoints() {
    return table;
}

const EntryPoint& entryPoint(Entry entry) {
    return table[static_cast<std::size_t>(entry)];
}

const EntryPoint* findEntryPoint(std::string_view name) {
    for (const EntryPoint& point : table) {
        if (point.name == name) {
            return &point;
        }
    }
    return nullptr;
}

} // namespace hostcalls
