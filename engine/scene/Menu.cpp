/*
 * Lets one finger at a time press the items held as child nodes, and draws a ring around the
 * focused one. A touch that begins on an item claims the press, moves hand the selection from item
 * to item, and lifting activates the item under the finger, while cancelling only deselects. The
 * tracking flag and the retained selected item carry the press between these callbacks.
 */
#include "engine/scene/Menu.h"

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/MenuFocus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// The focus ring: a light band with dark edges around the button, rounded as the buttons are
// (the art's outline colour and its warm highlight), clear of the button itself.
constexpr Color4B ringEdge{0x1C, 0x18, 0x33, 255};
constexpr Color4B ringLight{0xFF, 0xE0, 0x8A, 255};
constexpr float ringCornerRadius = 6;
constexpr int ringCornerSegments = 6;

// A band around `box` from `inner` to `outer` units outside it, with round corners.
void submitBand(Renderer& renderer, const Rect& box, float inner, float outer, Color4B color) {
    // Capped at half the shorter side so that opposite corner centres never cross: a box 8 units
    // high gets radius 4 instead of 6.
    const float radius = std::min({ringCornerRadius, box.size.width / 2, box.size.height / 2});
    // Corner centres counter-clockwise from the bottom-right, each with the angle its arc
    // starts at.
    const std::array<Vec2, 4> centres = {Vec2{box.maxX() - radius, box.minY() + radius},
                                         Vec2{box.maxX() - radius, box.maxY() - radius},
                                         Vec2{box.minX() + radius, box.maxY() - radius},
                                         Vec2{box.minX() + radius, box.minY() + radius}};
    std::vector<Vec2> innerPath;
    std::vector<Vec2> outerPath;
    for (std::size_t corner = 0; corner < centres.size(); ++corner) {
        // The four arcs start at -90, 0, 90 and 180 degrees, and each advances in 6 steps of 15
        // degrees, giving 7 points per corner and 28 per path.
        const float start = static_cast<float>(corner) * std::numbers::pi_v<float> / 2 -
                            std::numbers::pi_v<float> / 2;
        for (int i = 0; i <= ringCornerSegments; ++i) {
            const float angle =
                start + static_cast<float>(i) * std::numbers::pi_v<float> / 2 / ringCornerSegments;
            const Vec2 way{std::cos(angle), std::sin(angle)};
            const Vec2 c = centres[corner];
            // Both paths use the same centre and angle, so equal indices face each other across
            // the band. One corner's last point and the next one's first share an angle, and the
            // quad between them forms the straight side.
            innerPath.push_back({c.x + way.x * (radius + inner), c.y + way.y * (radius + inner)});
            outerPath.push_back({c.x + way.x * (radius + outer), c.y + way.y * (radius + outer)});
        }
    }
    for (std::size_t i = 0; i < innerPath.size(); ++i) {
        // Wraps around, so point 27 joins point 0 and the ring closes.
        const std::size_t j = (i + 1) % innerPath.size();
        Quad quad;
        const Vec2 points[4] = {innerPath[i], innerPath[j], outerPath[i], outerPath[j]};
        for (int k = 0; k < 4; ++k) {
            quad.corners[k].x = points[k].x;
            quad.corners[k].y = points[k].y;
            quad.corners[k].color = color;
        }
        renderer.submit(nullptr, BlendMode::Alpha, quad);
    }
}

} // namespace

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
            // A null entry fails the cast too, and is skipped with the same warning.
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
    // Set directly because the menu is not running yet; onEnter sees the flag and registers the
    // listener.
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
    // The check matters because the size is unsigned: 0 - 1 would wrap to a huge count of gaps.
    if (!items.empty()) {
        width += padding * static_cast<float>(items.size() - 1);
    }
    // Centres the row on the menu's origin. Widths 40 and 60 with padding 10 total 110, so x
    // starts at -55 and the items go to -35 and 25. This places them evenly if they are anchored
    // at their middle. Hidden items take up room as well.
    float x = -width / 2;
    for (Node* item : items) {
        const float itemWidth = item->getContentSize().width * item->getScaleX();
        item->setPosition(x + itemWidth / 2, 0);
        x += itemWidth + padding;
    }
}

bool Menu::isShownAll() const {
    // A hidden ancestor leaves this node's own flag set, so the whole chain has to be walked.
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

MenuItem* Menu::itemAt(Vec2 worldLocation) const {
    // Children's bounding boxes are in the menu's space, so the point is converted once, up front.
    const Vec2 local = convertToNodeSpace(worldLocation);
    const auto& items = children();
    // Backwards, so that where items overlap the last child wins.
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
    // A second finger is refused while the first is being tracked.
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
    // May become null when the finger slides off. The press goes on, and sliding onto an item
    // selects it again.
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
    // The press state is cleared before activate runs, so an action that leaves the scene finds no
    // press to cancel. The local reference keeps the item alive even if its action removes it from
    // the menu.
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

void Menu::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!MenuFocus::isShown()) {
        return;
    }
    Node* root = this;
    while (root->getParent()) {
        root = root->getParent();
    }
    // The focus is looked up over the whole tree, so each menu checks that the focused item is its
    // own child before drawing.
    const MenuItem* item = MenuFocus(root).focused();
    if (!item || item->getParent() != this) {
        return;
    }
    // Kept inside the window, so a button at its edge (or one as big as it) still shows it.
    constexpr float gap = 2;
    constexpr float width = 4;
    const Size window = Director::instance().windowSize();
    // Taken to world space first, so the ring keeps its thickness when the menu is scaled.
    Rect box = nodeToWorld.apply(item->boundingBox());
    // Leaves 6 units for the ring on each side: in a window 480 wide the box is held between 6 and
    // 474.
    const float minX = std::max(box.minX(), gap + width);
    const float minY = std::max(box.minY(), gap + width);
    const float maxX = std::min(box.maxX(), window.width - gap - width);
    const float maxY = std::min(box.maxY(), window.height - gap - width);
    // Nothing is left of a box that lies wholly outside these limits.
    if (maxX <= minX || maxY <= minY) {
        return;
    }
    box = Rect{minX, minY, maxX - minX, maxY - minY};
    const auto faded = [this](Color4B color) {
        color.a = static_cast<std::uint8_t>(color.a * displayedOpacity() / 255);
        return color;
    };
    submitBand(renderer, box, gap, gap + width, faded(ringEdge));
    // Drawn second, over the dark band. The dark one spans 2 to 6 units outside the box and the
    // light one 3 to 5, which leaves a dark edge 1 unit wide on either side.
    submitBand(renderer, box, gap + 1, gap + width - 1, faded(ringLight));
}

void Menu::onExit() {
    // A press cut short by leaving the scene must not leave its item looking pressed.
    if (tracking_) {
        // Passes null for both arguments, so an override of onTouchCancelled must not rely on
        // them.
        onTouchCancelled(nullptr, nullptr);
    }
    Layer::onExit();
}

} // namespace engine
