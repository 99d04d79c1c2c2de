#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

#include <cstddef>
#include <cstdint>

namespace engine {

struct ActionTargetEntry;
struct UpdateEntry;

// What actions, updates and timers run on: a node, as the scheduler sees it. The scheduler
// retains it while an action runs on it and steps it only while it is running and not paused;
// actions change the properties below. They carry the names the node gives them, so the node's
// own accessors are the implementation (final there, so a call through a node stays direct).
class ActionTarget : public Ref {
  public:
    [[nodiscard]] virtual bool isRunning() const = 0;
    [[nodiscard]] virtual bool isPaused() const = 0;
    // Called once a step while scheduled (Scheduler::scheduleUpdate).
    virtual void update(float dt) = 0;
    [[nodiscard]] bool isUpdateScheduled() const { return updateEntry_ != nullptr; }

    [[nodiscard]] virtual Vec2 getPosition() const = 0;
    virtual void setPosition(Vec2 position) = 0;
    // Degrees, clockwise.
    [[nodiscard]] virtual float getRotation() const = 0;
    virtual void setRotation(float degrees) = 0;
    [[nodiscard]] virtual float getScaleX() const = 0;
    [[nodiscard]] virtual float getScaleY() const = 0;
    virtual void setScale(float scaleX, float scaleY) = 0;
    [[nodiscard]] virtual std::uint8_t getOpacity() const = 0;
    virtual void setOpacity(std::uint8_t opacity) = 0;
    virtual void setVisible(bool visible) = 0;

  protected:
    ActionTarget() = default;

  private:
    friend class ActionManager;
    friend class Scheduler;

    // Bookkeeping owned by the action manager and the scheduler.
    ActionTargetEntry* actionEntry_ = nullptr;
    UpdateEntry* updateEntry_ = nullptr;
    std::size_t timerCount_ = 0;
};

} // namespace engine
