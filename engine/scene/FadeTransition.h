#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Scene.h"

#include <cstdint>

namespace engine {

// Replaces the running scene through black: the outgoing scene fades to black over the first
// half, the incoming one in from black over the second. Hand it to Director::replaceScene.
//
// While it runs it is the director's running scene; it holds the outgoing and incoming scenes
// and draws them, then the black cover over both. The scenes are not attached as children:
// Node detaches a running child only through its exit callbacks, which the incoming scene
// must not get. The director steps it in the scheduler's part of the frame, so a paused
// director freezes it.
class FadeTransition : public Scene {
  public:
    static FadeTransition* create(float seconds, Scene* incoming);
    bool initWithDuration(float seconds, Scene* incoming);

    [[nodiscard]] float duration() const { return duration_; }
    [[nodiscard]] double elapsed() const { return elapsed_; }
    [[nodiscard]] Scene* incomingScene() const { return incoming_.get(); }
    [[nodiscard]] Scene* outgoingScene() const { return outgoing_.get(); }
    // The black cover over both scenes; its opacity goes 0 → 255 → 0.
    [[nodiscard]] ColorLayer* cover() const { return cover_.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

  private:
    friend class Director;

    // The start: the outgoing scene (may be null) gets its exit-transition-started callback and
    // the incoming one enters.
    void begin(Scene* outgoing);
    // Adds dt; true once the whole duration has passed.
    bool advance(float dt);
    // The end: the incoming scene's enter-transition-finished callback, the outgoing one exits
    // with cleanup; both are let go. Returns the incoming scene (retained by the caller).
    RefPtr<Scene> finish();
    // Stopped half-way (director reset): both scenes exit with cleanup and are let go.
    void abandon();
    void applyProgress();

    RefPtr<Scene> incoming_;
    RefPtr<Scene> outgoing_;
    RefPtr<ColorLayer> cover_;
    float duration_ = 0;
    double elapsed_ = 0;
};

} // namespace engine
