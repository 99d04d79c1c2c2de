/*
 * Holds an item's callback with its selected and enabled flags, and runs the callback when the
 * item is activated while enabled.
 */
#include "engine/scene/MenuItem.h"

#include "engine/base/RefPtr.h"

namespace engine {

MenuItem* MenuItem::create() {
    return create(Callback{});
}

MenuItem* MenuItem::create(Callback callback) {
    auto* item = new MenuItem();
    if (!item->initWithCallback(std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItem::init() {
    return initWithCallback({});
}

// Both create() overloads and init() end here, so the cascade flags are set whichever way an item
// is made.
bool MenuItem::initWithCallback(Callback callback) {
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) {
        return;
    }
    // The callback may remove this item or replace its own callback.
    RefPtr<MenuItem> keep(this);
    // Run from a copy: assigning callback_ during the call would otherwise destroy the function
    // object still executing.
    const Callback callback = callback_;
    callback(this);
}

void MenuItem::selected() {
    selected_ = true;
}

void MenuItem::unselected() {
    selected_ = false;
}

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
}

} // namespace engine
