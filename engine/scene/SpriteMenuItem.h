#pragma once

#include "engine/scene/MenuItem.h"

namespace engine {

// A menu item that shows one of three image nodes (usually sprites): the selected image while
// pressed, the disabled image while disabled, else the normal image (which also stands in for
// a missing one). The images are its children, placed at its lower-left corner; its content
// size is the normal image's.
class SpriteMenuItem : public MenuItem {
  public:
    static SpriteMenuItem* create(Node* normalImage, Node* selectedImage,
                                  Node* disabledImage = nullptr, Callback callback = {});
    static SpriteMenuItem* create(Node* normalImage, Node* selectedImage, Callback callback);
    virtual bool initWithImages(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                Callback callback);

    // Null removes that image.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    [[nodiscard]] Node* normalImage() const { return normalImage_; }
    [[nodiscard]] Node* selectedImage() const { return selectedImage_; }
    [[nodiscard]] Node* disabledImage() const { return disabledImage_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  private:
    void replaceImage(Node*& slot, Node* image);
    void showImageForState();

    // Children of this item; the scene graph owns them.
    Node* normalImage_ = nullptr;
    Node* selectedImage_ = nullptr;
    Node* disabledImage_ = nullptr;
};

} // namespace engine
