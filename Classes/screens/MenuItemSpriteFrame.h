#pragma once

#include "engine/scene/SpriteMenuItem.h"

#include <functional>
#include <string>

// The button of every screen: a sprite menu item made from frame names that is tinted while
// pressed and restores its scale and colour when the press ends.
class MenuItemSpriteFrame : public engine::SpriteMenuItem {
  public:
    using Callback = std::function<void(engine::Ref*)>;
    // The scale-to that animates a press (0xC0C05002 as a signed 32-bit tag).
    static constexpr int kPressActionTag = static_cast<int>(0xC0C05002u);

    // An empty name gives no image of that kind.
    static MenuItemSpriteFrame* create(const std::string& normal, const std::string& selected,
                                       const std::string& disabled);
    static MenuItemSpriteFrame* create(const std::string& normal, const std::string& selected,
                                       Callback callback);
    static MenuItemSpriteFrame* create(const std::string& normal, const std::string& selected,
                                       const std::string& disabled, Callback callback);

    void activate() override;
    void selected() override;
    void unselected() override;

    void setSelectedColor(engine::Color3B color) { selectedColor = color; }
    [[nodiscard]] engine::Color3B getSelectedColor() const { return selectedColor; }

  private:
    float selectedScaleRatio = 1.0f;
    engine::Vec2 normalScale{1, 1};
    engine::Color3B normalColor = engine::Color3B::white();
    engine::Color3B selectedColor = engine::Color3B::white();
};
