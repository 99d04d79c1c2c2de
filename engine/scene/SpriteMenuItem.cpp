/*
 * Keeps up to three image nodes as children and makes at most one of the states' images visible.
 * Every setter and state change ends by choosing the visible image again, so visibility follows
 * the item's state. The base class holds the enabled and selected flags.
 */
#include "engine/scene/SpriteMenuItem.h"

namespace engine {

SpriteMenuItem* SpriteMenuItem::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       Callback callback) {
    auto* item = new SpriteMenuItem();
    if (!item->initWithImages(normalImage, selectedImage, disabledImage, std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

SpriteMenuItem* SpriteMenuItem::create(Node* normalImage, Node* selectedImage, Callback callback) {
    return create(normalImage, selectedImage, nullptr, std::move(callback));
}

bool SpriteMenuItem::initWithImages(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                    Callback callback) {
    // The base is set up first because the image setters below already read its enabled and
    // selected state.
    if (!MenuItem::initWithCallback(std::move(callback))) {
        return false;
    }
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    return true;
}

// Takes the slot by reference so one routine serves all three members. Setting the image already
// held returns early, which avoids removing it with cleanup and adding it again.
void SpriteMenuItem::replaceImage(Node*& slot, Node* image) {
    if (slot == image) {
        return;
    }
    if (slot) {
        removeChild(slot, true);
    }
    slot = image;
    if (image) {
        image->setAnchorPoint({0, 0});
        image->setPosition(0, 0);
        addChild(image);
    }
}

void SpriteMenuItem::setNormalImage(Node* image) {
    replaceImage(normalImage_, image);
    // Without a normal image the item's size becomes zero, even if other images are set.
    setContentSize(image ? image->getContentSize() : Size{});
    showImageForState();
}

void SpriteMenuItem::setSelectedImage(Node* image) {
    replaceImage(selectedImage_, image);
    showImageForState();
}

void SpriteMenuItem::setDisabledImage(Node* image) {
    replaceImage(disabledImage_, image);
    showImageForState();
}

void SpriteMenuItem::selected() {
    // The base call must come first, as it changes the flag that the choice of image reads.
    MenuItem::selected();
    showImageForState();
}

void SpriteMenuItem::unselected() {
    MenuItem::unselected();
    showImageForState();
}

void SpriteMenuItem::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showImageForState();
}

void SpriteMenuItem::showImageForState() {
    Node* shown = normalImage_;
    // Disabled wins over selected: a disabled item without a disabled image shows the normal one,
    // even while selected.
    if (!isEnabled()) {
        if (disabledImage_) {
            shown = disabledImage_;
        }
    } else if (isSelected() && selectedImage_) {
        shown = selectedImage_;
    }
    for (Node* image : {normalImage_, selectedImage_, disabledImage_}) {
        if (image) {
            image->setVisible(image == shown);
        }
    }
}

} // namespace engine
