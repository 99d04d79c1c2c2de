#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

#include <vector>

namespace engine {

class Array;

// Holds menu items and turns touches into presses. Positioned by its lower-left corner with
// the window's size as content size; its items are placed around its origin.
//
// It claims (and swallows) a touch that begins on an enabled, visible item, one touch at a
// time; the item is selected while the finger is over it and unselected when it leaves; when
// the touch ends on an item, that item is unselected and then activated. A disabled menu, or
// one that is hidden, claims nothing. Menus cascade opacity and colour to their items.
class Menu : public Layer {
  public:
    static Menu* create();
    template <class... Items> static Menu* create(Items*... items) {
        return createWithItems({static_cast<MenuItem*>(items)...});
    }
    // Null items are skipped.
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    // Entries that are not menu items are skipped (logged).
    static Menu* createWithArray(const Array* items);
    virtual bool initWithItems(const std::vector<MenuItem*>& items);

    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    // The item under the finger of the touch being tracked, or null.
    [[nodiscard]] MenuItem* selectedItem() const { return selectedItem_.get(); }

    // Side by side by their scaled widths with `padding` between, the row centred on the
    // menu's origin, every item at y = 0.
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    // Keys (see MenuFocus): the item the focus starts on when this menu's screen comes up (by
    // default the first focusable item), the item the back key presses on it, and whether the
    // arrows and Tab may land on its items at all (off for a button only the back key takes).
    void setFirstFocusItem(MenuItem* item) { firstFocus_ = item; }
    void setBackItem(MenuItem* item) { backItem_ = item; }
    void setFocusable(bool focusable) { focusable_ = focusable; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onExit() override;
    // The focus ring, when the focus is shown and one of this menu's items holds it.
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

  private:
    friend class MenuFocus;

    // The front-most enabled, visible item whose box (in menu space) holds the point.
    [[nodiscard]] MenuItem* itemAt(Vec2 worldLocation) const;
    [[nodiscard]] bool isShownAll() const;

    RefPtr<MenuItem> selectedItem_;
    // Each only counts while the item is still a child of this menu.
    RefPtr<MenuItem> firstFocus_;
    RefPtr<MenuItem> backItem_;
    RefPtr<MenuItem> focused_;
    bool focusable_ = true;
    bool tracking_ = false;
    bool enabled_ = true;
};

} // namespace engine
