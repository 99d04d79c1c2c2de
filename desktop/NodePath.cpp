/*
 * Walks from a root node down a parsed path, one child per segment, for scripts that address nodes
 * by tag or index. resolve() takes its children from childrenOf(), the list the dump also uses, so
 * an index read from a dump fits a path. It stops at the first segment without a match and reports
 * the part already walked.
 */
#include "desktop/NodePath.h"

#include "desktop/Script.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Node.h"

#include <vector>

namespace desktop {

namespace {

// Says how far the path got and what the last node holds, so a wrong path is easy to correct.
std::string noChildError(std::string_view path, const std::string& walked, const engine::Node& node,
                         std::size_t childCount, const std::string& name) {
    // For path '3/#9' where node 3 has 4 children, the text names '3', its class, the 4 children
    // and the missing #9.
    return "no node at '" + std::string(path) +
           "': " + (walked.empty() ? std::string("the running scene") : "'" + walked + "'") + " (" +
           node.className() + ", " + std::to_string(childCount) + " children) has no child " + name;
}

} // namespace

std::vector<engine::Node*> NodePath::childrenOf(const engine::Node& node) {
    if (const auto* fade = dynamic_cast<const engine::FadeTransition*>(&node)) {
        std::vector<engine::Node*> scenes;
        for (engine::Node* scene : {static_cast<engine::Node*>(fade->outgoingScene()),
                                    static_cast<engine::Node*>(fade->incomingScene())}) {
            // A missing scene is left out, so with no outgoing scene the incoming one becomes #0.
            if (scene) {
                scenes.push_back(scene);
            }
        }
        return scenes;
    }
    return node.children();
}

engine::Node* NodePath::resolve(engine::Node& root, std::string_view path, std::string& error) {
    std::vector<Script::PathSegment> segments;
    if (!Script::parsePath(path, segments)) {
        error = "'" + std::string(path) + "' is not a node path";
        return nullptr;
    }
    engine::Node* node = &root;
    std::string walked;
    for (const Script::PathSegment& segment : segments) {
        const std::vector<engine::Node*> children = childrenOf(*node);
        engine::Node* next = nullptr;
        if (segment.byIndex) {
            // The cast turns a negative value into a huge one, which fails the bounds test as
            // well.
            if (static_cast<std::size_t>(segment.value) < children.size()) {
                next = children[static_cast<std::size_t>(segment.value)];
            }
        } else {
            for (engine::Node* child : children) {
                // Siblings may share a tag; the later ones can be reached only by index.
                if (child->getTag() == segment.value) {
                    next = child;
                    break;
                }
            }
        }
        const std::string name =
            segment.byIndex ? "#" + std::to_string(segment.value) : std::to_string(segment.value);
        if (!next) {
            error = noChildError(path, walked, *node, children.size(), name);
            return nullptr;
        }
        // Extended only after a match, so an error names the last node found and not the failing
        // segment.
        walked += (walked.empty() ? "" : "/") + name;
        node = next;
    }
    return node;
}

} // namespace desktop
