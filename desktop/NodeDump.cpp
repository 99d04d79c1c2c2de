/*
 * Serializes a node tree as JSON by walking it depth first and appending to one shared string.
 * appendNode() writes the common keys in a fixed order, lets appendKindFields() add those of
 * special node types, and then recurses into the children. No step inserts commas afterwards, so
 * each helper relies on being called at the right place. writeFile() builds the whole text before
 * it opens the file.
 */
#include "desktop/NodeDump.h"

#include "desktop/NodePath.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace desktop {

namespace {

namespace json = engine::json;

// Writes the leading comma itself, so it cannot start an object. The name is not escaped and must
// be plain text, like the literals passed here.
void key(std::string& out, const char* name) {
    out += ",\"";
    out += name;
    out += "\":";
}

void appendPair(std::string& out, float x, float y) {
    out += '[';
    json::appendFloat(out, x);
    out += ',';
    json::appendFloat(out, y);
    out += ']';
}

// Four numbers in the order x, y, width, height.
void appendRect(std::string& out, const engine::Rect& rect) {
    out += '[';
    json::appendFloat(out, rect.origin.x);
    out += ',';
    json::appendFloat(out, rect.origin.y);
    out += ',';
    json::appendFloat(out, rect.size.width);
    out += ',';
    json::appendFloat(out, rect.size.height);
    out += ']';
}

// The extra keys of the node kinds that have them, in the dump's key order.
void appendKindFields(std::string& out, const engine::Node& node) {
    // The tests are independent, not an else chain, so a node whose type derives from several of
    // these kinds gets the keys of each.
    if (const auto* sprite = dynamic_cast<const engine::Sprite*>(&node)) {
        key(out, "flip");
        out += '[';
        json::appendBool(out, sprite->isFlippedX());
        out += ',';
        json::appendBool(out, sprite->isFlippedY());
        out += ']';
        key(out, "frame");
        json::appendString(out, sprite->displayedFrameName());
    }
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        key(out, "text");
        json::appendString(out, label->getString());
    }
    if (const auto* menu = dynamic_cast<const engine::Menu*>(&node)) {
        key(out, "enabled");
        json::appendBool(out, menu->isEnabled());
    }
    if (const auto* item = dynamic_cast<const engine::MenuItem*>(&node)) {
        key(out, "enabled");
        json::appendBool(out, item->isEnabled());
        key(out, "selected");
        json::appendBool(out, item->isSelected());
    }
}

// Appends one complete object and recurses once per tree level. The caller puts the commas between
// siblings.
void appendNode(std::string& out, const engine::Node& node) {
    // Written by hand because the first key takes no comma, which key() would add.
    out += "{\"class\":";
    json::appendString(out, node.className());
    key(out, "tag");
    json::appendInteger(out, node.getTag());
    key(out, "z");
    json::appendInteger(out, node.getLocalZOrder());
    key(out, "position");
    appendPair(out, node.getPositionX(), node.getPositionY());
    key(out, "anchor");
    appendPair(out, node.getAnchorPoint().x, node.getAnchorPoint().y);
    key(out, "size");
    appendPair(out, node.getContentSize().width, node.getContentSize().height);
    key(out, "scale");
    appendPair(out, node.getScaleX(), node.getScaleY());
    key(out, "rotation");
    json::appendFloat(out, node.getRotation());
    key(out, "visible");
    json::appendBool(out, node.isVisible());
    key(out, "opacity");
    json::appendInteger(out, node.getOpacity());
    key(out, "color");
    const engine::Color3B color = node.getColor();
    out += '[';
    json::appendInteger(out, color.r);
    out += ',';
    json::appendInteger(out, color.g);
    out += ',';
    json::appendInteger(out, color.b);
    out += ']';
    // The box as the game's code sees it (its own boundingBox override included), then the
    // same box carried into window units by the parent's transform.
    const engine::Rect box = node.boundingBox();
    key(out, "box");
    appendRect(out, box);
    key(out, "world");
    const engine::Node* parent = node.getParent();
    // boundingBox() is in the parent's coordinates, hence the parent's transform and not the
    // node's own. A root without a parent has nothing to apply, so its box is repeated unchanged.
    appendRect(out, parent ? parent->nodeToWorldTransform().apply(box) : box);
    appendKindFields(out, node);
    key(out, "running");
    out += '[';
    bool first = true;
    for (const int tag : node.runningActionTags()) {
        if (!first) {
            out += ',';
        }
        first = false;
        json::appendInteger(out, tag);
    }
    out += ']';
    key(out, "children");
    out += '[';
    // The flag served the tags above; without the reset the children array would start with a
    // comma.
    first = true;
    // Goes through NodePath, not node.children(), so a fade shows its two scenes and a child's
    // position in the dump is the K that a #K path segment takes.
    for (const engine::Node* child : NodePath::childrenOf(node)) {
        if (!first) {
            out += ',';
        }
        first = false;
        appendNode(out, *child);
    }
    out += "]}";
}

} // namespace

std::string NodeDump::toJson(const engine::Node& root) {
    std::string out;
    appendNode(out, root);
    return out;
}

bool NodeDump::writeFile(const engine::Node& root, const std::string& path) {
    const std::string text = toJson(root) + "\n";
    // Replaces an existing file; binary mode keeps the newline as one byte on every platform.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        LOG_ERROR("main", "dump: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // With an element size of 1 the result is a byte count, so a short write shows up as a
    // mismatch.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closed before either result is tested, so a failed write does not leak the handle. Buffered
    // bytes may reach the disk only here, so a full disk can first show as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        LOG_ERROR("main", "dump: cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace desktop
