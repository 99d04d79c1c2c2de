#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/MenuItem.h"

#include <cstddef>
#include <vector>

namespace engine {

// A menu item that shows one of its sub-items at a time and, when activated, switches to the
// next one (wrapping) before its callback runs. The toggle retains every sub-item; the one
// shown is also its child, centred in it, and gives it its content size.
class ToggleMenuItem : public MenuItem {
  public:
    // Null items are skipped; starts at index 0.
    static ToggleMenuItem* create(Callback callback, const std::vector<MenuItem*>& items);
    virtual bool initWithItems(Callback callback, const std::vector<MenuItem*>& items);

    void addSubItem(MenuItem* item);
    [[nodiscard]] const std::vector<RefPtr<MenuItem>>& subItems() const { return items_; }
    // An index past the end is refused (logged).
    void setSelectedIndex(std::size_t index);
    [[nodiscard]] std::size_t getSelectedIndex() const { return selectedIndex_; }
    // Null without sub-items.
    [[nodiscard]] MenuItem* selectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    // Also enables or disables every sub-item.
    void setEnabled(bool enabled) override;

  private:
    std::vector<RefPtr<MenuItem>> items_;
    std::size_t selectedIndex_ = 0;
    MenuItem* shown_ = nullptr;
};

} // namespace engine
