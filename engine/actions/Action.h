#pragma once

#include "engine/base/Ref.h"

namespace engine {

class ActionTarget;

// Something that changes a node over time. Run it with Node::runAction; the action manager
// retains both the action and its target while it runs. An action object runs on one target at
// a time. Each step adds dt to the elapsed time and applies the fraction elapsed / duration;
// the action is done in the step where elapsed reaches its duration, allowing for rounding.
class Action : public Ref {
  public:
    // Slack in the comparison of elapsed time with a duration: float sums of 1/60 s steps must
    // land on the step that should end the action (0.016666668 s after one 1/60 s step).
    static constexpr float timeTolerance = 1e-4f;

    [[nodiscard]] float duration() const { return duration_; }
    [[nodiscard]] float elapsed() const { return elapsed_; }
    [[nodiscard]] int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] ActionTarget* target() const { return target_; }
    // Between start and stop.
    [[nodiscard]] bool isRunning() const { return running_; }

    // Starts over on `target`, capturing what the action changes from (current opacity,
    // scale, angle). Overrides call the base first.
    virtual void start(ActionTarget* target);
    // Ends it where it stands. Overrides call the base.
    virtual void stop();
    // Advances by dt and applies the new fraction.
    virtual void step(float dt);
    [[nodiscard]] virtual bool isDone() const;
    // Applies the state at `fraction` (0..1) of the duration. Composite actions call this on
    // their children instead of step.
    virtual void apply(float fraction) = 0;

  protected:
    explicit Action(float duration);

  private:
    ActionTarget* target_ = nullptr;
    float duration_;
    float elapsed_ = 0;
    int tag_ = -1;
    bool running_ = false;
};

} // namespace engine
