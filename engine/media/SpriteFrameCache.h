#pragma once

#include "engine/base/RefPtr.h"
#include "engine/media/SpriteFrame.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

class PropertyList;

// Sprite frames by name, loaded from sprite-sheet property lists (formats 2 and 3). The cache
// retains its frames; a sprite showing a frame retains it too, so removing an atlas does not
// pull frames out from under sprites that still show them.
class SpriteFrameCache {
  public:
    // The engine runtime's frames.
    static SpriteFrameCache& instance();
    SpriteFrameCache() = default;

    // Loads every frame of an atlas. The texture is looked for next to the plist, then through
    // the search paths. A plist already loaded is a no-op (true). False with a log line naming
    // the file when the file is missing or malformed or its texture cannot be loaded; a single
    // bad frame (no rect, malformed "{..}", outside the texture) is skipped with a log line
    // naming the file and the frame, and the rest load.
    [[nodiscard]] bool addSpriteFramesWithFile(const std::string& plist);
    // The same from bytes already read, with the texture given (fuzzing, tests); `plistName`
    // names the atlas for removal and logs.
    [[nodiscard]] bool addSpriteFramesWithData(const char* bytes, std::size_t size,
                                               const std::string& plistName, Texture* texture);
    // Removes the frames that atlas added; it can be added again afterwards.
    void removeSpriteFramesFromFile(const std::string& plist);
    [[nodiscard]] bool isAtlasLoaded(const std::string& plist) const;

    // Null for an unknown name, logged once per name so per-frame lookups do not flood.
    [[nodiscard]] SpriteFrame* frame(const std::string& name);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    void removeAll();
    [[nodiscard]] std::size_t frameCount() const { return frames_.size(); }

  private:
    bool addFrames(const PropertyList& root, const std::string& plistName, Texture* texture);
    [[nodiscard]] std::string loadedAtlasList() const;

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    // Per atlas, in load order: the frames it added (kept to tell them from frames that
    // replaced them under the same name later).
    std::vector<std::pair<std::string, std::vector<RefPtr<SpriteFrame>>>> atlases_;
    std::unordered_set<std::string> reportedUnknown_;
};

} // namespace engine
