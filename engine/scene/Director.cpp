/*
 * Runs the game frame by frame and decides which scene is shown. A scene asked for while another
 * runs only waits in pending_; stepFrame puts it in place at two fixed points, and a fade takes
 * the running place itself until it is over. Touches and keys are queued under their own lock and
 * handed out early in the next frame. Scenes, hooks and the stats overlay are used without a lock,
 * so they belong to the engine thread, while a second lock covers the view for other threads that
 * ask for the window size.
 */
#include "engine/scene/Director.h"

#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/base/ContentScale.h"
#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/StatsOverlay.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

namespace engine {

namespace {

// Names that tell a trace reader nothing about the game. A new engine node class belongs here too,
// with the array size raised, or sceneTraceName would report it as if it were a game's class.
constexpr std::array<std::string_view, 12> engineNodeClasses = {
    "Node",           "Scene",          "Layer", "ColorLayer", "Sprite",         "Label",
    "ParticleSystem", "FadeTransition", "Menu",  "MenuItem",   "SpriteMenuItem", "ToggleMenuItem"};

bool isEngineNodeClass(std::string_view name) {
    return std::find(engineNodeClasses.begin(), engineNodeClasses.end(), name) !=
           engineNodeClasses.end();
}

// The director other threads may ask for its window: set and cleared under the lock they
// read under, so none reads a director, or a view, that the engine thread is ending.
std::mutex shownMutex;
const Director* shownDirector = nullptr;

} // namespace

Director& Director::instance() {
    return Current<Director>::get("Director");
}

// A fresh director's frames count from 0, in the trace too.
Director::Director() {
    Trace::setFrame(0);
    registerSource(this);
    std::lock_guard lock(shownMutex);
    // Directors nest like a stack: if B is made while A is shown, B remembers A and its destructor
    // shows A again. They must therefore be destroyed in the reverse order of their making.
    previouslyShown_ = shownDirector;
    shownDirector = this;
}

Director::~Director() {
    {
        // A director made inside another's run hands the window back to it.
        std::lock_guard lock(shownMutex);
        shownDirector = previouslyShown_;
    }
    end();
    registerSource(nullptr);
}

void Director::setView(View* view) {
    RefPtr<View> previous;
    std::lock_guard lock(shownMutex);
    // The old view is released once the lock is let go, after no reader can hold it.
    previous = std::move(view_);
    view_ = view;
}

// The lock is held for the whole call into the view, so the view cannot be replaced meanwhile. A
// view's windowSize must not call back into this function or setView, since the mutex is not
// recursive. Without a director or a view the size is a default Size.
Size Director::windowSizeFromAnyThread() {
    std::lock_guard lock(shownMutex);
    return shownDirector ? shownDirector->windowSize() : Size{};
}

Size Director::windowSize() const {
    return view_ ? view_->windowSize() : Size{};
}

void Director::setContentScaleFactor(float factor) {
    ::engine::setContentScaleFactor(factor);
}

float Director::contentScaleFactor() const {
    return ::engine::contentScaleFactor();
}

void Director::setAnimationInterval(double seconds) {
    if (seconds <= 0) {
        LOG_WARN("engine", "Director: refused animation interval %g", seconds);
        return;
    }
    animationInterval_ = seconds;
}

std::string Director::sceneTraceName(const Node* scene) {
    if (!scene) {
        return {};
    }
    std::string name = scene->className();
    // A bare Scene is often just a wrapper, so its only child names it: a Scene holding one
    // GameLayer is traced as "GameLayer", but one holding a ColorLayer, or two children, stays
    // "Scene".
    if (name == "Scene" && scene->childrenCount() == 1) {
        std::string childName = scene->children().front()->className();
        if (!isEngineNodeClass(childName)) {
            return childName;
        }
    }
    return name;
}

FadeTransition* Director::runningTransition() const {
    return dynamic_cast<FadeTransition*>(running_.get());
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        LOG_ERROR("engine", "Director: runWithScene without a scene");
        return;
    }
    // Only the very first scene starts at once; with one running or waiting, the request takes the
    // deferred path of replaceScene.
    if (running_ || pending_) {
        LOG_WARN("engine", "Director: runWithScene with a scene running; replacing it");
        replaceScene(scene);
        return;
    }
    makeRunning(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        LOG_ERROR("engine", "Director: replaceScene without a scene");
        return;
    }
    auto* transition = dynamic_cast<FadeTransition*>(scene);
    // For a fade, the checks and the trace look at the scene it leads to, not at the fade itself.
    const Scene* shown = transition ? transition->incomingScene() : scene;
    if (shown == running_.get()) {
        LOG_ERROR("engine", "Director: replaceScene with the running scene %s",
                  sceneTraceName(shown).c_str());
        return;
    }
    Trace::replace(sceneTraceName(shown), transition ? transition->duration() : 0.0f);
    if (pending_) {
        LOG_WARN("engine", "Director: %s replaces %s before it was shown",
                 sceneTraceName(shown).c_str(), sceneTraceName(pending_.get()).c_str());
    }
    // Nothing is entered or exited yet, so the caller, often a callback of the running scene, can
    // finish first. Of several requests before the next switch, the last one wins.
    pending_ = scene;
}

// By value: the old scene's exit callbacks may let go of what the caller held.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Director::makeRunning(RefPtr<Scene> scene) {
    // The old scene leaves completely before the new one enters, but this reference keeps it until
    // the function returns.
    RefPtr<Scene> old = std::move(running_);
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    dispatcher_.forgetTouches();
    running_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    Trace::scene(sceneTraceName(scene.get()));
}

// stepFrame calls this twice: before the update, and after the queued functions, so that a scene
// requested during the update is already drawn in the same frame.
void Director::applyPendingScene() {
    // A fade in progress keeps a later request waiting until it is over.
    if (!pending_ || runningTransition()) {
        return;
    }
    RefPtr<Scene> next = std::move(pending_);
    if (auto* transition = dynamic_cast<FadeTransition*>(next.get())) {
        dispatcher_.forgetTouches();
        // The fade's child now keeps the old scene.
        transition->begin(running_.get());
        running_ = next;
        return;
    }
    makeRunning(next);
}

void Director::stepTransition() {
    FadeTransition* transition = runningTransition();
    // advance returns true once the fade is over; until then the fade stays the running scene.
    if (!transition || !transition->advance(frameStep)) {
        return;
    }
    // Overwriting running_ below could otherwise destroy the fade while its own result is being
    // put in place.
    RefPtr<Scene> keepTransition = running_;
    RefPtr<Scene> next = transition->finish();
    dispatcher_.forgetTouches();
    running_ = next;
    Trace::scene(sceneTraceName(next.get()));
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 location) {
    std::lock_guard lock(inputMutex_);
    input_.push_back({false, phase, id, location, KeyCode::Unknown, false});
}

void Director::queueKey(KeyCode key, bool pressed) {
    std::lock_guard lock(inputMutex_);
    // The touch fields are only fillers; the leading true makes dispatchQueuedInput read the key
    // fields instead.
    input_.push_back({true, TouchPhase::Began, 0, {}, key, pressed});
}

void Director::dispatchQueuedInput() {
    std::vector<QueuedInput> batch;
    {
        std::lock_guard lock(inputMutex_);
        // Swapping frees the lock before any handler runs. Input queued by a handler or another
        // thread meanwhile waits for the next frame.
        batch.swap(input_);
    }
    for (const QueuedInput& input : batch) {
        // Nothing to touch, or a fade in progress: the input is dropped.
        if (!running_ || runningTransition()) {
            dispatcher_.forgetTouches();
            continue;
        }
        if (input.isKey) {
            dispatcher_.dispatchKey(input.key, input.pressed);
        } else {
            dispatcher_.dispatchTouch(running_.get(), input.phase, input.id, input.location);
        }
    }
}

int Director::addPostDrawHook(PostDrawHook hook) {
    // Ids only count up, even through resetForTests, so a stale id cannot remove somebody else's
    // hook.
    const int id = nextHookId_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void Director::removePostDrawHook(int id) {
    std::erase_if(hooks_, [id](const auto& entry) { return entry.first == id; });
}

void Director::runAfterNextDraw(PostDrawHook hook) {
    onceHooks_.push_back(std::move(hook));
}

void Director::draw(Renderer& renderer) {
    const Size window = windowSize();
    renderer.beginFrame(window.width, window.height, Color4B{0, 0, 0, 255});
    if (running_) {
        // Held through the visit, in case drawing code makes the director let go of the scene.
        RefPtr<Scene> scene = running_;
        scene->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
    }
    if (isDisplayStats()) {
        updateStats(renderer);
        drawStats(renderer);
    }
    renderer.endFrame();
    // Snapshots: a hook may add or remove hooks.
    const auto hooks = hooks_;
    // A hook removed by an earlier one still runs in this frame, and one added here first runs in
    // the next.
    for (const auto& [id, hook] : hooks) {
        if (hook) {
            hook(renderer);
        }
    }
    std::vector<PostDrawHook> once;
    // The list is emptied before the hooks run, so a hook may ask again from inside: ScreenCapture
    // does so when the renderer keeps no pixels, and is called after the following draw.
    once.swap(onceHooks_);
    for (const auto& hook : once) {
        if (hook) {
            hook(renderer);
        }
    }
}

void Director::updateStats(const Renderer& renderer) {
    const auto now = std::chrono::steady_clock::now();
    if (!stats_) {
        stats_ = StatsOverlay::create(StatsOverlay::defaultFontName);
        if (!stats_) {
            return;
        }
        // Keeps the overlay beyond the pool's drain at the end of the frame; releaseStats gives
        // this reference back.
        stats_->retain();
        // Makes the first measured interval 0 seconds rather than the time since an unrelated
        // moment.
        lastStatsFrame_ = now;
    }
    // Real time, not the fixed step: the figure says how fast frames really come.
    const std::chrono::duration<float> seconds = now - lastStatsFrame_;
    lastStatsFrame_ = now;
    stats_->frameDrawn(seconds.count(), renderer.lastFrameStats(), Node::liveNodeCount());
}

void Director::drawStats(Renderer& renderer) {
    if (!isDisplayStats()) {
        return;
    }
    if (!stats_) {
        updateStats(renderer);
    }
    if (stats_) {
        stats_->drawOverlay(renderer);
    }
}

void Director::releaseStats() {
    if (stats_) {
        stats_->release();
        stats_ = nullptr;
    }
}

void Director::stepFrame(Renderer& renderer) {
    // While not animating, nothing moves at all: the frame is not counted, and input and queued
    // functions keep waiting.
    if (!animating_) {
        return;
    }
    MainThreadQueue::instance().claimEngineThreadIfNone();
    ++frames_;
    Trace::setFrame(frames_);
    // Game time follows frames, not the wall clock: 60 calls add one second however long they
    // took, and a paused frame counts as well.
    advanceGameTime(1.0 / 60.0);

    dispatchQueuedInput();
    applyPendingScene();
    // A pause stops the scheduler and any fade, while input, queued functions, scene changes and
    // drawing go on. A fade paused halfway therefore keeps dropping input and holding back the
    // pending scene.
    if (!paused_) {
        Scheduler::instance().step(frameStep);
        stepTransition();
    }
    MainThreadQueue::instance().runPending();
    applyPendingScene();
    draw(renderer);
    // Drained after drawing, so objects autoreleased during this frame stay usable until its end.
    AutoreleasePool::instance().drain();
    dispatcher_.purgeOrphanedListeners();
}

void Director::releaseScenes() {
    if (FadeTransition* transition = runningTransition()) {
        // The fade holds the scenes it runs between, so it is told to give up instead of getting
        // the plain exit calls.
        transition->abandon();
    } else if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
    }
    running_.reset();
    // A waiting scene was never entered, so it gets no exit calls. Clearing it last also drops a
    // request made by the exit callbacks above.
    pending_.reset();
}

void Director::end() {
    releaseScenes();
    // The overlay's label holds a texture: it goes while the caches still exist.
    releaseStats();
    dispatcher_.removeAllEventListeners();
    // Drained last, to free what the scenes and listeners autoreleased on their way out; the pool
    // must outlive the director for this.
    AutoreleasePool::instance().drain();
}

void Director::resetForTests() {
    releaseScenes();
    releaseStats();
    {
        std::lock_guard lock(inputMutex_);
        input_.clear();
    }
    hooks_.clear();
    onceHooks_.clear();
    dispatcher_.removeAllEventListeners();
    // Functions still queued are dropped without running, after the scenes they might have acted
    // on are gone.
    MainThreadQueue::instance().clear();
    setView(nullptr);
    frames_ = 0;
    Trace::setFrame(0);
    animationInterval_ = 1.0 / 60.0;
    paused_ = false;
    animating_ = true;
    displayStats_ = false;
    forceDisplayStats_ = false;
}

} // namespace engine
