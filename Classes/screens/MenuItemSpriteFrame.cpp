/*
 * Animates a menu button between its resting look and its pressed look. A press saves the current
 * scale and colour, a release moves back to them over 0.1 seconds, and an activation restores them
 * at once before the base class handles it. Press and release share one action tag, so at most one
 * of these animations is meant to run at a time.
 */
#include "Classes/screens/MenuItemSpriteFrame.h"

#include "Classes/Utils/CommonFunction.h"
#include "engine/actions/ScaleTo.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

Sprite* imageFor(const std::string& frameName) {
    return frameName.empty() ? nullptr : CommonFunction::createSprite(frameName);
}

} // namespace

MenuItemSpriteFrame* MenuItemSpriteFrame::create(const std::string& normal,
                                                 const std::string& selected,
                                                 const std::string& disabled) {
    // The empty lambda keeps the callback callable for buttons that do nothing themselves, such as
    // the two faces of a toggle.
    return create(normal, selected, disabled, [](Ref*) {});
}

MenuItemSpriteFrame* MenuItemSpriteFrame::create(const std::string& normal,
                                                 const std::string& selected, Callback callback) {
    return create(normal, selected, std::string(), std::move(callback));
}

MenuItemSpriteFrame* MenuItemSpriteFrame::create(const std::string& normal,
                                                 const std::string& selected,
                                                 const std::string& disabled, Callback callback) {
    // The type is spelled out because the init method belongs to the base class.
    return createAutoreleased<MenuItemSpriteFrame>(&SpriteMenuItem::initWithImages,
                                                   imageFor(normal), imageFor(selected),
                                                   imageFor(disabled), std::move(callback));
}

void MenuItemSpriteFrame::selected() {
    SpriteMenuItem::selected();
    if (!isEnabled()) {
        return;
    }
    if (getActionByTag(kPressActionTag)) {
        // A press during the release animation keeps the values saved at the earlier press.
        stopActionByTag(kPressActionTag);
    } else {
        // Saved at press time, so a scale set after creation counts: a button set to 0.9 returns
        // to 0.9, not 1.
        normalScale = {getScaleX(), getScaleY()};
        normalColor = getColor();
    }
    Action* press = ScaleTo::create(0.1f, normalScale.x * selectedScaleRatio,
                                    normalScale.y * selectedScaleRatio);
    press->setTag(kPressActionTag);
    runAction(press);
    setColor(selectedColor);
}

void MenuItemSpriteFrame::unselected() {
    SpriteMenuItem::unselected();
    if (!isEnabled()) {
        return;
    }
    stopActionByTag(kPressActionTag);
    Action* release = ScaleTo::create(0.1f, normalScale.x, normalScale.y);
    // The shared tag lets a quick second press find this animation and skip saving half-restored
    // values.
    release->setTag(kPressActionTag);
    runAction(release);
    setColor(normalColor);
}

void MenuItemSpriteFrame::activate() {
    if (!isEnabled()) {
        return;
    }
    stopActionByTag(kPressActionTag);
    setScale(normalScale.x, normalScale.y);
    setColor(normalColor);
    SpriteMenuItem::activate();
}
