/*
 * Turns sprite-sheet property lists into named frames and tracks which atlas supplied each loaded
 * frame. Both loading entry points parse the bytes and end in addFrames, which reads each entry
 * with readFrame, skips bad ones and records the atlas. A name map answers lookups, while a
 * per-atlas list remembers the frames added, so removal can spare a name that a later frame has
 * taken over. A set of names already reported keeps repeated failed lookups quiet until that name
 * is added again.
 */
#include "engine/media/SpriteFrameCache.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/media/PropertyList.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine {

namespace {

// The first of the given keys that the dictionary has: formats 2 and 3 spell the same
// field differently.
const PropertyList* findEither(const PropertyList& dictionary, const char* key,
                               const char* alternative) {
    // The first key wins when both exist, even if its value turns out malformed; the alternative
    // is tried only when the first is absent.
    const PropertyList* value = dictionary.find(key);
    return value != nullptr ? value : dictionary.find(alternative);
}

// Keeps the trailing slash so a file name can be appended directly: "ui/hero.plist" gives "ui/",
// and a bare "hero.plist" gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string replaceExtension(const std::string& name, const char* extension) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "ui.v2/hero" becomes "ui.v2/hero.png"
    // rather than "ui.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return name + extension;
    }
    return name.substr(0, dot) + extension;
}

// Reads one frame's geometry; nullopt with `problem` set when something is missing or wrong.
struct FrameGeometry {
    Rect region;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

std::optional<FrameGeometry> readFrame(const PropertyList& entry, const Texture& texture,
                                       std::string& problem) {
    if (!entry.isDictionary()) {
        problem = "is not a dictionary";
        return std::nullopt;
    }
    // An absent field succeeds and leaves `out` empty, so the caller decides whether it was
    // required. Only a value that is present but malformed returns false, with `problem` set.
    auto rectField = [&](const char* key, const char* alternative,
                         std::optional<Rect>& out) -> bool {
        const PropertyList* value = findEither(entry, key, alternative);
        if (value == nullptr) {
            return true;
        }
        const std::string* text = value->asString();
        out = text != nullptr ? PropertyList::parseRect(*text) : std::nullopt;
        if (!out) {
            problem = std::string(key) + " is not a \"{{x,y},{w,h}}\" rectangle";
            if (text != nullptr) {
                problem += ": \"" + *text + "\"";
            }
            return false;
        }
        return true;
    };
    // Sizes and points share the "{a,b}" form, so both go through parsePoint; isSize changes only
    // the wording of the message.
    auto pairField = [&](const char* key, const char* alternative, bool isSize,
                         std::optional<Vec2>& out) -> bool {
        const PropertyList* value = findEither(entry, key, alternative);
        if (value == nullptr) {
            return true;
        }
        const std::string* text = value->asString();
        out = text != nullptr ? PropertyList::parsePoint(*text) : std::nullopt;
        if (!out) {
            problem = std::string(key) +
                      (isSize ? " is not a \"{w,h}\" size" : " is not a \"{x,y}\" point");
            if (text != nullptr) {
                problem += ": \"" + *text + "\"";
            }
            return false;
        }
        return true;
    };

    std::optional<Rect> rect;
    std::optional<Rect> sourceColorRect;
    std::optional<Vec2> offset;
    std::optional<Vec2> sourceSize;
    // Evaluation stops at the first malformed field, so `problem` describes that one.
    // sourceColorRect has no second spelling here, hence the repeated key.
    if (!rectField("frame", "textureRect", rect) ||
        !rectField("sourceColorRect", "sourceColorRect", sourceColorRect) ||
        !pairField("offset", "spriteOffset", false, offset) ||
        !pairField("sourceSize", "spriteSourceSize", true, sourceSize)) {
        return std::nullopt;
    }
    // The rectangle is the only required field; the others have fallbacks below.
    if (!rect) {
        problem = "has no frame (or textureRect)";
        return std::nullopt;
    }
    FrameGeometry geometry;
    if (const PropertyList* rotated = findEither(entry, "rotated", "textureRotated")) {
        const std::optional<bool> flag = rotated->asBool();
        if (!flag) {
            problem = "rotated is not a boolean";
            return std::nullopt;
        }
        geometry.rotated = *flag;
    }
    // The rect names the picture's own width and height; a rotated picture lies turned in the
    // texture, so the pixels it covers there are height x width.
    const Size trimmed = rect->size;
    // For a rotated "{{10,20},{30,50}}" the region starts at 10,20 and is 50 wide and 30 high. The
    // bounds check must use this swapped region, while size comparisons use the unrotated
    // `trimmed`.
    geometry.region =
        geometry.rotated ? Rect{rect->origin, Size{trimmed.height, trimmed.width}} : *rect;
    const Rect& region = geometry.region;
    if (trimmed.width <= 0 || trimmed.height <= 0) {
        problem = "has an empty frame";
        return std::nullopt;
    }
    // Touching the far edge is allowed: a region ending at x = 64 fits a texture 64 pixels wide.
    if (region.minX() < 0 || region.minY() < 0 ||
        region.maxX() > static_cast<float>(texture.pixelWidth()) ||
        region.maxY() > static_cast<float>(texture.pixelHeight())) {
        problem = "lies outside its " + std::to_string(texture.pixelWidth()) + "x" +
                  std::to_string(texture.pixelHeight()) + " texture";
        return std::nullopt;
    }
    // Without a sourceSize, the far corner of sourceColorRect is the smallest picture that
    // contains it: "{{4,6},{20,10}}" gives 24x16. With neither field, the picture counts as
    // untrimmed.
    geometry.originalSize = sourceSize ? Size{sourceSize->x, sourceSize->y}
                            : sourceColorRect
                                ? Size{sourceColorRect->maxX(), sourceColorRect->maxY()}
                                : trimmed;
    // Both sides are unrotated sizes. Equality passes, since a picture with nothing trimmed has
    // the same size as its frame.
    if (geometry.originalSize.width < trimmed.width ||
        geometry.originalSize.height < trimmed.height) {
        problem = "has a sourceSize smaller than its frame";
        return std::nullopt;
    }
    // An explicit offset takes precedence over one derived from sourceColorRect. For a 40x30
    // picture with "{{4,6},{20,10}}", the rectangle's centre is 14,11, so the offset is 14 - 20 =
    // -6 and 15 - 11 = 4. SpriteFrame::trimmedRectInOriginal then puts the left edge back at 4.
    if (offset) {
        geometry.offset = *offset;
    } else if (sourceColorRect) {
        // sourceColorRect is measured from the top-left; the offset is y-up from the centre.
        geometry.offset = {sourceColorRect->midX() - geometry.originalSize.width / 2,
                           geometry.originalSize.height / 2 - sourceColorRect->midY()};
    }
    return geometry;
}

// Checked before the texture is loaded, so a broken plist says what is wrong with it.
bool hasAtlasShape(const PropertyList& root, const std::string& plistName) {
    // Returning true guarantees that "frames" exists and is a dictionary, which addFrames relies
    // on when it dereferences the lookup. An empty dictionary passes.
    const PropertyList* frames = root.find("frames");
    if (frames == nullptr || !frames->isDictionary()) {
        LOG_WARN("engine", "atlas \"%s\": no \"frames\" dictionary", plistName.c_str());
        return false;
    }
    if (const PropertyList* metadata = root.find("metadata")) {
        const PropertyList* format = metadata->find("format");
        const std::optional<double> number = format ? format->asNumber() : std::nullopt;
        // A missing format is accepted, and asNumber lets a numeric string such as "2" pass as
        // well. A fractional value such as 2.5 is rejected.
        if (format != nullptr && (!number || (*number != 1 && *number != 2 && *number != 3))) {
            if (number) {
                LOG_WARN("engine", "atlas \"%s\": metadata format %g is not 1, 2 or 3",
                         plistName.c_str(), *number);
            } else {
                LOG_WARN("engine", "atlas \"%s\": metadata format is not a number",
                         plistName.c_str());
            }
            return false;
        }
    }
    return true;
}

} // namespace

SpriteFrameCache& SpriteFrameCache::instance() {
    return Current<SpriteFrameCache>::get("SpriteFrameCache");
}

// Names are compared as exact text, so the same file requested through two different paths counts
// as two atlases.
bool SpriteFrameCache::isAtlasLoaded(const std::string& plist) const {
    return std::any_of(atlases_.begin(), atlases_.end(),
                       [&plist](const auto& atlas) { return atlas.first == plist; });
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // This guard keeps each name unique in atlases_, so removal needs to find only one entry.
    if (isAtlasLoaded(plist)) {
        return true;
    }
    FileUtils& files = FileUtils::instance();
    const std::string fullPath = files.fullPathForFilename(plist);
    if (fullPath.empty()) {
        LOG_WARN("engine", "atlas \"%s\": no such file in the search paths", plist.c_str());
        return false;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = files.readFile(fullPath);
    if (!bytes) {
        LOG_WARN("engine", "atlas \"%s\": cannot read %s", plist.c_str(), fullPath.c_str());
        return false;
    }
    std::string error;
    const std::optional<PropertyList> root =
        PropertyList::parse(reinterpret_cast<const char*>(bytes->data()), bytes->size(), error);
    if (!root) {
        LOG_WARN("engine", "atlas \"%s\": %s", plist.c_str(), error.c_str());
        return false;
    }
    if (!hasAtlasShape(*root, plist)) {
        return false;
    }
    // The default keeps the plist's own folder: "ui/hero.plist" gives "ui/hero.png". Metadata
    // overrides it only with a non-empty string.
    std::string textureName = replaceExtension(plist, ".png");
    if (const PropertyList* metadata = root->find("metadata")) {
        const PropertyList* name = findEither(*metadata, "textureFileName", "realTextureFileName");
        if (name != nullptr && name->asString() != nullptr && !name->asString()->empty()) {
            textureName = *name->asString();
        }
    }
    // Next to the plist first, so an atlas and its picture travel together.
    const std::string besidePlist = folderOf(fullPath) + textureName;
    const std::string textureFile = files.isFileExist(besidePlist) ? besidePlist : textureName;
    Texture* texture = TextureCache::instance().addImage(textureFile);
    if (texture == nullptr) {
        LOG_WARN("engine", "atlas \"%s\": its texture \"%s\" cannot be loaded", plist.c_str(),
                 textureName.c_str());
        return false;
    }
    return addFrames(*root, plist, texture);
}

bool SpriteFrameCache::addSpriteFramesWithData(const char* bytes, std::size_t size,
                                               const std::string& plistName, Texture* texture) {
    // The loaded check comes first, so repeating a known name succeeds even with a null texture.
    if (isAtlasLoaded(plistName)) {
        return true;
    }
    if (texture == nullptr) {
        LOG_WARN("engine", "atlas \"%s\": no texture", plistName.c_str());
        return false;
    }
    std::string error;
    const std::optional<PropertyList> root = PropertyList::parse(bytes, size, error);
    if (!root) {
        LOG_WARN("engine", "atlas \"%s\": %s", plistName.c_str(), error.c_str());
        return false;
    }
    return addFrames(*root, plistName, texture);
}

// Succeeds even if every frame was skipped: the atlas is still recorded, and loading it again does
// nothing until it is removed.
bool SpriteFrameCache::addFrames(const PropertyList& root, const std::string& plistName,
                                 Texture* texture) {
    if (!hasAtlasShape(root, plistName)) {
        return false;
    }
    const PropertyList& frames = *root.find("frames");
    std::vector<RefPtr<SpriteFrame>> added;
    added.reserve(frames.entries().size());
    for (const auto& [name, entry] : frames.entries()) {
        std::string problem;
        const std::optional<FrameGeometry> geometry = readFrame(entry, *texture, problem);
        if (!geometry) {
            LOG_WARN("engine", "atlas \"%s\": frame \"%s\" %s; skipped", plistName.c_str(),
                     name.c_str(), problem.c_str());
            continue;
        }
        auto* frame = new SpriteFrame(name, texture, geometry->region, geometry->rotated,
                                      geometry->offset, geometry->originalSize);
        // The map and `added` must both take their references before the release below, or the new
        // frame would be destroyed while still in use. A frame already under this name is replaced
        // in the map, but the atlas that added it still holds it in its own list.
        frames_[name] = frame;
        added.emplace_back(frame);
        frame->release(); // the cache's references are the only ones
        // Forgetting the earlier report lets a lookup log again if this frame is later removed.
        reportedUnknown_.erase(name);
    }
    atlases_.emplace_back(plistName, std::move(added));
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto atlas = std::find_if(atlases_.begin(), atlases_.end(),
                              [&plist](const auto& entry) { return entry.first == plist; });
    if (atlas == atlases_.end()) {
        return;
    }
    for (const RefPtr<SpriteFrame>& added : atlas->second) {
        const auto current = frames_.find(added->name());
        // If atlases A and B both define "hero" and B loaded last, removing A leaves B's frame in
        // place. Removing B instead drops the name, and A's frame does not return.
        if (current != frames_.end() && current->second == added) {
            frames_.erase(current);
        }
    }
    // Erased last because the loop above reads this entry's list; this drops the atlas's own
    // references.
    atlases_.erase(atlas);
}

// The returned pointer is borrowed, so a caller that keeps it beyond a removal must retain the
// frame.
SpriteFrame* SpriteFrameCache::frame(const std::string& name) {
    if (auto found = frames_.find(name); found != frames_.end()) {
        return found->second.get();
    }
    // insert reports true only the first time a name enters the set, which limits the log to one
    // line.
    if (reportedUnknown_.insert(name).second) {
        LOG_WARN("engine", "unknown sprite frame \"%s\" (loaded atlases: %s)", name.c_str(),
                 loadedAtlasList().c_str());
    }
    return nullptr;
}

// The frame is filed under the given name, which may differ from frame->name(). It joins no atlas
// list, so removing an atlas by file does not look for such an alias.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame == nullptr) {
        return;
    }
    frames_[name] = frame;
    reportedUnknown_.erase(name);
}

// The atlas still counts as loaded and keeps its reference, so adding the plist again will not
// restore this name until the atlas is removed.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

// Clearing the reported names too means unknown lookups are logged afresh afterwards.
void SpriteFrameCache::removeAll() {
    frames_.clear();
    atlases_.clear();
    reportedUnknown_.clear();
}

std::string SpriteFrameCache::loadedAtlasList() const {
    if (atlases_.empty()) {
        return "none";
    }
    std::string list;
    // Names appear in load order, with a separator before each one after the first: "a.plist,
    // b.plist".
    for (const auto& atlas : atlases_) {
        list += (list.empty() ? "" : ", ") + atlas.first;
    }
    return list;
}

} // namespace engine
