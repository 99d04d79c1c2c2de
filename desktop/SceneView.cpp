/*
 * Copies part of the scene graph into plain NodeView values, which stay readable after the nodes
 * change. A capture starts at a given node or at one found by path, and recurses through the
 * children to a limited depth.
 */
#include "desktop/SceneView.h"

#include "desktop/NodePath.h"
#include "engine/base/ClassName.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <typeindex>
#include <unordered_map>

namespace desktop {

// The pointer leads into children, so it lasts only as long as this view and that vector stay
// unchanged.
const NodeView* NodeView::child(int childTag) const {
    for (const NodeView& view : children) {
        if (view.tag == childTag) {
            return &view;
        }
    }
    return nullptr;
}

const std::string& SceneView::classOf(const engine::Node& node) {
    // Main thread only, like the scene graph it reads.
    static std::unordered_map<std::type_index, std::string> names;
    // typeid on a reference gives the node's dynamic type, so a Sprite is cached as a Sprite and
    // not as a Node.
    const std::type_index type(typeid(node));
    auto found = names.find(type);
    if (found == names.end()) {
        found = names.emplace(type, engine::className(typeid(node))).first;
    }
    // References to the map's values survive later insertions, so callers may keep this one.
    return found->second;
}

NodeView SceneView::capture(const engine::Node& node, int depth) {
    NodeView view;
    view.className = classOf(node);
    view.tag = node.getTag();
    // The same boxes the dump writes.
    view.box = node.boundingBox();
    const engine::Node* parent = node.getParent();
    // The box is already in the parent's space, so the parent's transform is applied, not the
    // node's own. A node without a parent has no further space to convert to.
    view.world = parent ? parent->nodeToWorldTransform().apply(view.box) : view.box;
    view.visible = node.isVisible();
    view.opacity = node.getOpacity();
    if (const auto* sprite = dynamic_cast<const engine::Sprite*>(&node)) {
        view.frame = sprite->displayedFrameName();
    }
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        view.text = label->getString();
    }
    if (const auto* menu = dynamic_cast<const engine::Menu*>(&node)) {
        view.enabled = menu->isEnabled();
    }
    if (const auto* item = dynamic_cast<const engine::MenuItem*>(&node)) {
        view.enabled = item->isEnabled();
    }
    if (depth > 0) {
        for (const engine::Node* child : NodePath::childrenOf(node)) {
            view.children.push_back(capture(*child, depth - 1));
        }
    }
    return view;
}

std::optional<NodeView> SceneView::captureAt(engine::Node& root, std::string_view path, int depth) {
    std::string ignored;
    const engine::Node* node = NodePath::resolve(root, path, ignored);
    if (!node) {
        return std::nullopt;
    }
    return capture(*node, depth);
}

} // namespace desktop
