#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/KeyCode.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"
#include "engine/platform/View.h"
#include "engine/render/AfterDraw.h"
#include "engine/scene/Scene.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class FadeTransition;
class Renderer;
class StatsOverlay;

// Runs the frame loop: owns the running scene, the view, the event dispatcher and the input
// queue. Everything here is for the engine thread, except queueTouch/queueKey which the
// desktop and the runner call from the same thread between frames.
//
// One frame (stepFrame), with a fixed step of 1/60 s:
//   1. queued input is dispatched (dropped while a fade runs);
//   2. unless paused: the scheduler steps (actions, updates, timers), then a running fade;
//   3. functions posted to the MainThreadQueue run, paused or not;
//   4. the running scene is drawn, then the post-draw hooks run;
//   5. the autorelease pool drains.
// Scene changes asked for during a frame happen at its next safe point: after the input of
// step 1, or before the drawing of step 4.
class Director final : public AfterDraw {
  public:
    static constexpr float frameStep = 1.0f / 60.0f;

    // The engine runtime's director.
    static Director& instance();
    Director();
    // Ends the scenes still running, while the services they use still exist.
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // The director retains its view.
    void setView(View* view);
    [[nodiscard]] View* view() const { return view_.get(); }
    [[nodiscard]] bool hasView() const { return view_ != nullptr; }

    // The first scene becomes the running one at once. The director retains the running scene.
    void runWithScene(Scene* scene);
    // A plain scene replaces the running one at the next safe point; a FadeTransition
    // (FadeTransition::create(seconds, next)) fades over to its scene.
    void replaceScene(Scene* scene);
    // The fade itself while one runs.
    [[nodiscard]] Scene* runningScene() const { return running_.get(); }

    // Paused: actions, updates, timers and fades stand still; input, queued functions and
    // drawing go on.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    [[nodiscard]] bool isPaused() const { return paused_; }
    // Stopped: stepFrame does nothing at all.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    [[nodiscard]] bool isAnimating() const { return animating_; }

    // Design units; zero without a view.
    [[nodiscard]] Size windowSize() const;
    // For any thread, the host's too: the newest director's window size at the moment of the
    // call, zero when there is none (before start-up, after exit). Never reads a director or a
    // view that the engine thread is ending.
    [[nodiscard]] static Size windowSizeFromAnyThread();
    [[nodiscard]] Rect visibleRect() const { return {Vec2{}, windowSize()}; }
    [[nodiscard]] Vec2 visibleOrigin() const { return {}; }
    [[nodiscard]] Size visibleSize() const { return windowSize(); }

    void setContentScaleFactor(float factor);
    [[nodiscard]] float contentScaleFactor() const;
    void setAnimationInterval(double seconds);
    [[nodiscard]] double animationInterval() const { return animationInterval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    // The --stats option: when forced, statistics show whatever the game asks.
    void setForceDisplayStats(bool forced) { forceDisplayStats_ = forced; }
    [[nodiscard]] bool isDisplayStats() const { return forceDisplayStats_ || displayStats_; }

    [[nodiscard]] EventDispatcher& eventDispatcher() { return dispatcher_; }
    // Dispatched in step 1 of the next stepped frame, in queueing order.
    void queueTouch(TouchPhase phase, int id, Vec2 location);
    void queueKey(KeyCode key, bool pressed);

    using PostDrawHook = std::function<void(Renderer&)>;
    // Runs after every drawing until removed; returns its id.
    int addPostDrawHook(PostDrawHook hook);
    void removePostDrawHook(int id);
    // Runs once, after the next drawing (screen captures read the frame here).
    void runAfterNextDraw(PostDrawHook hook) override;

    void stepFrame(Renderer& renderer);
    // While statistics show, draws them over a frame begun on renderer and not yet ended.
    // stepFrame does it itself; captures that draw the scene on their own call it too.
    void drawStats(Renderer& renderer);
    [[nodiscard]] std::uint64_t frameCount() const { return frames_; }

    // The name a scene goes by in the trace: its class name, or for a plain engine Scene
    // holding exactly one game node, that node's class name.
    [[nodiscard]] static std::string sceneTraceName(const Node* scene);

    // Exits and releases the running and pending scenes. Called at exit, so that scenes die
    // while the caches and the audio their destructors use still exist.
    void end();

    // Exits and drops the running and pending scenes, the input, the hooks, the listeners
    // and the queued functions; back to a fresh, unpaused, animating director with no view.
    void resetForTests();

  private:
    struct QueuedInput {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        Vec2 location;
        KeyCode key = KeyCode::Unknown;
        bool pressed = false;
    };

    void dispatchQueuedInput();
    void releaseScenes();
    void applyPendingScene();
    void makeRunning(RefPtr<Scene> scene);
    void stepTransition();
    void draw(Renderer& renderer);
    // Feeds the overlay one drawn frame, making it on first use.
    void updateStats(const Renderer& renderer);
    void releaseStats();
    [[nodiscard]] FadeTransition* runningTransition() const;

    RefPtr<View> view_;
    // The director whose window other threads saw before this one was made.
    const Director* previouslyShown_ = nullptr;
    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
    EventDispatcher dispatcher_;

    std::mutex inputMutex_;
    std::vector<QueuedInput> input_;

    std::vector<std::pair<int, PostDrawHook>> hooks_;
    std::vector<PostDrawHook> onceHooks_;
    int nextHookId_ = 1;

    std::uint64_t frames_ = 0;
    double animationInterval_ = 1.0 / 60.0;
    bool paused_ = false;
    bool animating_ = true;
    bool displayStats_ = false;
    bool forceDisplayStats_ = false;

    // Made on the first frame drawn with statistics on; the director retains it. It belongs
    // to no scene, so traces, dumps and touches never see it.
    StatsOverlay* stats_ = nullptr;
    std::chrono::steady_clock::time_point lastStatsFrame_;
};

} // namespace engine
