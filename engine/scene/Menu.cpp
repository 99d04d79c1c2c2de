#include "engine/scene/Menu.h"

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"

namespace engine {

Menu* Menu::create() {
    return createWithItems({});
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->initWithItems(items)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

Menu* Menu::createWithArray(const Array* items) {
    std::vector<MenuItem*> list;
    if (items) {
        for (Ref* object : *items) {
            if (auto* item = dynamic_cast<MenuItem*>(object)) {
                list.push_back(item);
            } else {
                LOG_WARN("engine", "Menu: skipped an array entry that is not a menu item");
            }
        }
    }
    return createWithItems(list);
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) {
        return false;
    }
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    touchEnabled_ = true;
    for (MenuItem* item : items) {
        if (item) {
            addChild(item);
        }
    }
    return true;
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    const auto& items = children();
    float width = 0;
    for (const Node* item : items) {
        width += item->getContentSize().width * item->getScaleX();
    }
    if (!items.empty()) {
        width += padding * static_cast<float>(items.size() - 1);
    }
    float x = -width / 2;
    for (Node* item : items) {
        const float itemWidth = item->getContentSize().width * item->getScaleX();
        item->setPosition(x + itemWidth / 2, 0);
        x += itemWidth + padding;
    }
}

bool Menu::isShownAll() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

MenuItem* Menu::itemAt(Vec2 worldLocation) const {
    const Vec2 local = convertToNodeSpace(worldLocation);
    const auto& items = children();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() &&
            item->boundingBox().containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (tracking_ || !enabled_ || !isShownAll()) {
        return false;
    }
    MenuItem* item = itemAt(touch->getLocation());
    if (!item) {
        return false;
    }
    tracking_ = true;
    selectedItem_ = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_) {
        return;
    }
    MenuItem* current = itemAt(touch->getLocation());
    if (current == selectedItem_.get()) {
        return;
    }
    if (selectedItem_) {
        selectedItem_->unselected();
    }
    selectedItem_ = current;
    if (current) {
        current->selected();
    }
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    if (!tracking_) {
        return;
    }
    // The finger may lift somewhere it never moved to: only the item under it counts.
    onTouchMoved(touch, event);
    tracking_ = false;
    RefPtr<MenuItem> item = std::move(selectedItem_);
    selectedItem_.reset();
    if (item) {
        item->unselected();
        // A menu disabled while the finger was down (the game ended under it) fires nothing.
        if (enabled_) {
            item->activate();
        }
    }
}

void Menu::onTouchCancelled(Touch*, Event*) {
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    RefPtr<MenuItem> item = std::move(selectedItem_);
    selectedItem_.reset();
    if (item) {
        item->unselected();
    }
}

void Menu::onExit() {
    // A press cut short by leaving the scene must not leave its item looking pressed.
    if (tracking_) {
        onTouchCancelled(nullptr, nullptr);
    }
    Layer::onExit();
}

} // namespace engine
