#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}

namespace desktop {

// Finds a node below root by a tap-node path: segments separated by '/', each a child tag (the
// first child in drawing order with that tag) or #K (the K-th child in drawing order from 0).
class NodePath {
  public:
    // Null when there is no such node; error then says which segment failed.
    [[nodiscard]] static engine::Node* resolve(engine::Node& root, std::string_view path,
                                               std::string& error);
    // The children as scripts and dumps see them, in drawing order. A fade holds the outgoing
    // and the incoming scene itself, so those two are its children here.
    [[nodiscard]] static std::vector<engine::Node*> childrenOf(const engine::Node& node);
};

} // namespace desktop
