#include "engine/scene/MenuFocus.h"

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Menu.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

bool shown = false;

// An arrow looks for items ahead of the focus within a wide cone (at most twice as far across
// as ahead, so a row just below is still "down"), and takes the nearest, an item across the
// way counting twice its distance, so the arrows keep to rows and columns.
constexpr float coneWidth = 2;
constexpr float acrossWeight = 2;
// An item must lie at least this far ahead (design units) to be "that way".
constexpr float minimumAhead = 1;

Vec2 directionOf(MenuFocus::Move move) {
    switch (move) {
    case MenuFocus::Move::Left:
        return {-1, 0};
    case MenuFocus::Move::Right:
        return {1, 0};
    case MenuFocus::Move::Up:
        return {0, 1};
    case MenuFocus::Move::Down:
        return {0, -1};
    default:
        return {};
    }
}

} // namespace

MenuFocus::MenuFocus(Node* root) {
    if (!root || dynamic_cast<FadeTransition*>(root)) {
        return;
    }
    for (const auto& target : Director::instance().eventDispatcher().touchTargets(root)) {
        if (auto* menu = dynamic_cast<Menu*>(target.node)) {
            // A menu takes only the touches on its items; what lies behind it stays reachable.
            if (menu->isEnabled() && menu->isShownAll()) {
                menus_.push_back(menu);
            }
            continue;
        }
        if (target.swallows) {
            break;
        }
    }
    for (auto menu = menus_.rbegin(); menu != menus_.rend(); ++menu) {
        if (!(*menu)->focusable_) {
            continue;
        }
        for (Node* child : (*menu)->children()) {
            auto* item = dynamic_cast<MenuItem*>(child);
            if (item && item->isVisible() && item->isEnabled()) {
                items_.push_back(item);
            }
        }
    }
}

bool MenuFocus::contains(const MenuItem* item) const {
    return item && std::find(items_.begin(), items_.end(), item) != items_.end();
}

MenuItem* MenuFocus::focused() const {
    for (const Menu* menu : menus_) {
        if (contains(menu->focused_.get())) {
            return menu->focused_.get();
        }
    }
    for (const Menu* menu : menus_) {
        if (contains(menu->firstFocus_.get())) {
            return menu->firstFocus_.get();
        }
    }
    return items_.empty() ? nullptr : items_.front();
}

void MenuFocus::focus(MenuItem* item) {
    for (Menu* menu : menus_) {
        menu->focused_.reset();
    }
    if (auto* menu = dynamic_cast<Menu*>(item->getParent())) {
        menu->focused_ = item;
    }
}

bool MenuFocus::move(Move move) {
    MenuItem* current = focused();
    if (!current) {
        return false;
    }
    const auto at = static_cast<std::ptrdiff_t>(std::find(items_.begin(), items_.end(), current) -
                                                items_.begin());
    const auto count = static_cast<std::ptrdiff_t>(items_.size());
    MenuItem* next = nullptr;
    if (move == Move::Next || move == Move::Previous) {
        const std::ptrdiff_t step = move == Move::Next ? 1 : count - 1;
        next = items_[static_cast<std::size_t>((at + step) % count)];
    } else {
        const Vec2 way = directionOf(move);
        const Vec2 from = touchPoint(*current);
        float best = std::numeric_limits<float>::infinity();
        for (MenuItem* item : items_) {
            const Vec2 to = touchPoint(*item);
            const float dx = to.x - from.x;
            const float dy = to.y - from.y;
            const float ahead = dx * way.x + dy * way.y;
            const float across = std::abs(dx * way.y - dy * way.x);
            const float score = ahead + acrossWeight * across;
            // Ties go to the earlier item in Tab order.
            if (item != current && ahead >= minimumAhead && across <= coneWidth * ahead &&
                score < best) {
                best = score;
                next = item;
            }
        }
    }
    if (!next || next == current) {
        // Remember it anyway, so the first focus becomes the held one.
        focus(current);
        return false;
    }
    focus(next);
    return true;
}

MenuItem* MenuFocus::backItem() const {
    for (const Menu* menu : menus_) {
        MenuItem* item = menu->backItem_.get();
        if (item && item->getParent() == menu && item->isVisible() && item->isEnabled()) {
            return item;
        }
    }
    return nullptr;
}

Vec2 MenuFocus::touchPoint(const MenuItem& item) {
    const Rect box = item.boundingBox();
    const Node* parent = item.getParent();
    const Rect world = parent ? parent->nodeToWorldTransform().apply(box) : box;
    return {world.midX(), world.midY()};
}

void MenuFocus::setShown(bool on) {
    shown = on;
}

bool MenuFocus::isShown() {
    return shown;
}

} // namespace engine
