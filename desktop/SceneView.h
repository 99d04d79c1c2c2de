#pragma once

#include "engine/math/Rect.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}

namespace desktop {

// A node as the QA dump shows it (the fields a player could tell from the screen), kept in
// memory: the autopilot reads the game through this and nothing else.
struct NodeView {
    std::string className;
    int tag = -1;
    // In the parent's space, as the game's code sees it; world: the same box in window units.
    engine::Rect box;
    engine::Rect world;
    bool visible = true;
    int opacity = 255;
    // Sprites only.
    std::string frame;
    // Labels only.
    std::string text;
    // Menus and menu items only.
    std::optional<bool> enabled;
    std::vector<NodeView> children;

    // The first child with this tag, or null.
    [[nodiscard]] const NodeView* child(int childTag) const;
};

class SceneView {
  public:
    // The node and `depth` levels of its children (0: the node alone).
    [[nodiscard]] static NodeView capture(const engine::Node& node, int depth);
    // The node at a tap-node path below root, captured to depth; nullopt when there is none.
    [[nodiscard]] static std::optional<NodeView> captureAt(engine::Node& root,
                                                           std::string_view path, int depth);
    // The class name as the dump writes it (cached per type: demangling is slow).
    [[nodiscard]] static const std::string& classOf(const engine::Node& node);
};

} // namespace desktop
