#pragma once

#include <string>
#include <string_view>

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
};

} // namespace desktop
