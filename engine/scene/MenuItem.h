#pragma once

#include "engine/scene/Node.h"

#include <functional>

namespace engine {

// A pressable element of a Menu. The menu calls selected() when a finger comes over it,
// unselected() when the finger leaves or lifts, and activate() when the press completes on it.
// Items cascade their opacity and colour to what they show.
class MenuItem : public Node {
  public:
    // Receives the item (the sender).
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create();
    static MenuItem* create(Callback callback);
    bool init() override;
    virtual bool initWithCallback(Callback callback);

    // Calls the callback when enabled; the callback may disable or remove the item.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    [[nodiscard]] bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

  private:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

} // namespace engine
