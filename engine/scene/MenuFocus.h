#pragma once

#include "engine/math/Vec2.h"

#include <vector>

namespace engine {

class Menu;
class MenuItem;
class Node;

// Keyboard and gamepad focus over the buttons a finger could reach now: the enabled, shown
// menus of a scene that lie in front of its front-most layer that swallows touches (an overlay,
// or the surface a game is played on), and of those the enabled, visible items. A press is
// meant to be a touch on the focused item's centre, so it does exactly what a finger does
// there (selected, unselected, activated) and records and replays like one.
//
// A view of the tree as it stands when made: make one for each key, drop it before the tree
// changes. Which item holds the focus is kept by the menus themselves, so a screen that
// comes back from under an overlay still has the focus where it left it.
class MenuFocus {
  public:
    enum class Move { Left, Right, Up, Down, Next, Previous };

    // Nothing is focusable while the root is a fade: touches are not dispatched during one.
    explicit MenuFocus(Node* root);

    [[nodiscard]] bool hasItems() const { return !items_.empty(); }
    // The item a menu holds the focus on, else the first focus of the front-most menu that
    // names one, else the first item in Tab order; null when nothing is focusable.
    [[nodiscard]] MenuItem* focused() const;
    // Arrows go to the nearest item that way (none: the focus stays); Tab and Shift+Tab go
    // round all items in drawing order. True when the focus moved.
    bool move(Move move);
    // The back item of the front-most menu that has one still enabled and visible; it need
    // not be focusable.
    [[nodiscard]] MenuItem* backItem() const;

    // The centre of the item's box in window design units: where a press touches it.
    [[nodiscard]] static Vec2 touchPoint(const MenuItem& item);

    // Shown: the focused item wears a ring. The desktop shows it once a key is used and hides
    // it when a pointer goes down, so touch play (and every headless run) never draws it.
    static void setShown(bool shown);
    [[nodiscard]] static bool isShown();

  private:
    [[nodiscard]] bool contains(const MenuItem* item) const;
    void focus(MenuItem* item);

    // Front-most first.
    std::vector<Menu*> menus_;
    // Focusable items in Tab order: menus back to front, each menu's items in drawing order.
    std::vector<MenuItem*> items_;
};

} // namespace engine
