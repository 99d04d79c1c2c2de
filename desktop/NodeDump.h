#pragma once

#include <string>

namespace engine {
class Node;
}

namespace desktop {

// The QA dump of a node tree: one JSON object per node, children in drawing order, numbers
// written as the trace writes them.
class NodeDump {
  public:
    // The tree under root (normally the running scene), without a trailing newline.
    [[nodiscard]] static std::string toJson(const engine::Node& root);
    // Writes toJson plus a newline; logs the path and the reason on failure.
    [[nodiscard]] static bool writeFile(const engine::Node& root, const std::string& path);
};

} // namespace desktop
