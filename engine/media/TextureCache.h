#pragma once

#include "engine/base/RefPtr.h"
#include "engine/media/ImageDecoder.h"
#include "engine/media/Texture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

// Decoded textures by file, so every sprite of one picture shares one texture. Textures are
// keyed by their resolved full path, so two names for one file give one texture. The cache
// retains what it holds; a texture removed from it lives on while sprites still retain it.
class TextureCache {
  public:
    // The engine runtime's textures.
    static TextureCache& instance();
    TextureCache() = default;

    // Resolves through the file search paths, decodes and caches; null with a log line naming
    // the file when it is missing or not a readable image.
    [[nodiscard]] Texture* addImage(const std::string& fileName);
    // Decodes bytes already in memory (embedded image data) and caches them under `key`;
    // returns the cached texture when the key is already present.
    [[nodiscard]] Texture* addImageData(const std::uint8_t* bytes, std::size_t size,
                                        const std::string& key);
    // Null when not cached (does not load).
    [[nodiscard]] Texture* textureForKey(const std::string& fileNameOrKey) const;
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& fileNameOrKey);
    void removeAll();
    [[nodiscard]] std::size_t size() const { return textures_.size(); }

    // Tests swap in a decoder; null restores the backend's.
    void setDecoder(ImageDecoder* decoder);

  private:
    [[nodiscard]] std::string keyFor(const std::string& fileNameOrKey) const;
    Texture* decodeAndCache(const std::uint8_t* bytes, std::size_t size, const std::string& key,
                            Texture::PixelSource source);
    // Reads and decodes the file again, for a texture whose pixels were released.
    static bool decodeAgain(const std::string& fullPath, DecodedImage& image);
    ImageDecoder& decoder() const;

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    ImageDecoder* decoder_ = nullptr;
};

} // namespace engine
