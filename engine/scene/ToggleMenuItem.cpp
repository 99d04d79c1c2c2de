/*
 * Selection is kept in two places: an index into the retained list and a bare pointer to the child
 * on display. Both change in setSelectedIndex, which adding, activating and direct selection go
 * through. Being selected or unselected is passed on to the current sub-item alone, while the
 * enabled state goes to the whole list.
 */
#include "engine/scene/ToggleMenuItem.h"

#include "engine/base/Log.h"

namespace engine {

ToggleMenuItem* ToggleMenuItem::create(Callback callback, const std::vector<MenuItem*>& items) {
    auto* toggle = new ToggleMenuItem();
    if (!toggle->initWithItems(std::move(callback), items)) {
        delete toggle;
        return nullptr;
    }
    toggle->autorelease();
    return toggle;
}

bool ToggleMenuItem::initWithItems(Callback callback, const std::vector<MenuItem*>& items) {
    if (!MenuItem::initWithCallback(std::move(callback))) {
        return false;
    }
    for (MenuItem* item : items) {
        if (item) {
            addSubItem(item);
        }
    }
    return true;
}

void ToggleMenuItem::addSubItem(MenuItem* item) {
    if (!item) {
        return;
    }
    // Stored before the selection is made, since setSelectedIndex refuses an index that is not yet
    // in the list.
    items_.emplace_back(item);
    if (!shown_) {
        setSelectedIndex(selectedIndex_ < items_.size() ? selectedIndex_ : 0);
    }
}

MenuItem* ToggleMenuItem::selectedItem() const {
    return selectedIndex_ < items_.size() ? items_[selectedIndex_].get() : nullptr;
}

void ToggleMenuItem::setSelectedIndex(std::size_t index) {
    if (index >= items_.size()) {
        LOG_WARN("engine", "ToggleMenuItem: index %zu out of %zu sub-items", index, items_.size());
        return;
    }
    MenuItem* next = items_[index].get();
    selectedIndex_ = index;
    // One item may be listed twice; the index then moves on while the child stays where it is.
    if (next == shown_) {
        return;
    }
    // Without cleanup: the sub-item keeps its actions for when it is shown again.
    if (shown_) {
        removeChild(shown_, false);
    }
    shown_ = next;
    const Size size = next->getContentSize();
    setContentSize(size);
    next->setPosition(size.width / 2, size.height / 2);
    addChild(next);
}

void ToggleMenuItem::activate() {
    // The empty check keeps the modulo below from dividing by zero. With three sub-items, index 2
    // goes to (2 + 1) % 3 = 0.
    if (isEnabled() && !items_.empty()) {
        setSelectedIndex((selectedIndex_ + 1) % items_.size());
    }
    MenuItem::activate();
}

void ToggleMenuItem::selected() {
    MenuItem::selected();
    if (MenuItem* item = selectedItem()) {
        item->selected();
    }
}

void ToggleMenuItem::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = selectedItem()) {
        item->unselected();
    }
}

void ToggleMenuItem::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    for (const RefPtr<MenuItem>& item : items_) {
        item->setEnabled(enabled);
    }
}

} // namespace engine
