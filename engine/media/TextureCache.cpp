/*
 * Turns file names or in-memory image bytes into shared textures held in one map. Both ways of
 * adding look for an existing entry first, then meet in decodeAndCache, which decodes, checks the
 * size and stores the result. Textures from files also get a source that reads the file again,
 * while those from memory get none and so keep their pixels. Returned pointers carry no reference
 * of their own, so a caller that outlasts the cache entry must retain the texture.
 */
#include "engine/media/TextureCache.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/media/ImageDecoder.h"
#include "engine/platform/FileUtils.h"

#include <utility>

namespace engine {

TextureCache& TextureCache::instance() {
    return Current<TextureCache>::get("TextureCache");
}

void TextureCache::setDecoder(ImageDecoder* decoder) {
    decoder_ = decoder;
}

ImageDecoder& TextureCache::decoder() const {
    return decoder_ != nullptr ? *decoder_ : defaultImageDecoder();
}

// An exact key wins, which is how names given to addImageData are found without touching the file
// search. Otherwise the name is resolved to its full path, the key addImage uses; an unresolved
// name comes back as it is and simply misses.
std::string TextureCache::keyFor(const std::string& fileNameOrKey) const {
    if (textures_.count(fileNameOrKey) != 0) {
        return fileNameOrKey;
    }
    std::string fullPath = FileUtils::instance().fullPathForFilename(fileNameOrKey);
    return fullPath.empty() ? fileNameOrKey : fullPath;
}

Texture* TextureCache::addImage(const std::string& fileName) {
    const std::string fullPath = FileUtils::instance().fullPathForFilename(fileName);
    if (fullPath.empty()) {
        LOG_WARN("engine", "texture \"%s\": no such file in the search paths", fileName.c_str());
        return nullptr;
    }
    if (auto found = textures_.find(fullPath); found != textures_.end()) {
        return found->second.get();
    }
    const std::optional<std::vector<std::uint8_t>> bytes = FileUtils::instance().readFile(fullPath);
    if (!bytes) {
        LOG_WARN("engine", "texture \"%s\": cannot read %s", fileName.c_str(), fullPath.c_str());
        return nullptr;
    }
    // A file can be decoded again, so a backend with its own copy may free the pixels.
    Texture* texture =
        decodeAndCache(bytes->data(), bytes->size(), fullPath,
                       [fullPath](DecodedImage& image) { return decodeAgain(fullPath, image); });
    if (texture == nullptr) {
        LOG_WARN("engine", "texture \"%s\": %s is not a readable image", fileName.c_str(),
                 fullPath.c_str());
    }
    return texture;
}

Texture* TextureCache::addImageData(const std::uint8_t* bytes, std::size_t size,
                                    const std::string& key) {
    if (auto found = textures_.find(key); found != textures_.end()) {
        return found->second.get();
    }
    return decodeAndCache(bytes, size, key, {});
}

bool TextureCache::decodeAgain(const std::string& fullPath, DecodedImage& image) {
    const std::optional<std::vector<std::uint8_t>> bytes = FileUtils::instance().readFile(fullPath);
    if (!bytes) {
        LOG_ERROR("engine", "texture \"%s\": cannot read it again", fullPath.c_str());
        return false;
    }
    // Uses the decoder set at the time of the reload, which may differ from the first one;
    // Texture::pixels checks that the size still matches.
    return instance().decoder().decode(bytes->data(), bytes->size(), fullPath, image);
}

Texture* TextureCache::decodeAndCache(const std::uint8_t* bytes, std::size_t size,
                                      const std::string& key, Texture::PixelSource source) {
    DecodedImage image;
    if (!decoder().decode(bytes, size, key, image)) {
        return nullptr;
    }
    // Signs are tested first because a negative size cast to size_t becomes huge. A 2x3 picture
    // must come with exactly 2 * 3 * 4 = 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        LOG_WARN("engine", "texture \"%s\": decoder returned %dx%d with %zu bytes", key.c_str(),
                 image.width, image.height, image.rgba.size());
        return nullptr;
    }
    auto* texture =
        new Texture(key, image.width, image.height, std::move(image.rgba), std::move(source));
    // The map must take its reference before release() below, or the count would reach zero and
    // delete the texture.
    textures_[key] = texture; // the cache's reference
    texture->release();       // drop the one from new
    return texture;
}

Texture* TextureCache::textureForKey(const std::string& fileNameOrKey) const {
    const auto found = textures_.find(keyFor(fileNameOrKey));
    return found == textures_.end() ? nullptr : found->second.get();
}

void TextureCache::removeTexture(Texture* texture) {
    for (auto entry = textures_.begin(); entry != textures_.end(); ++entry) {
        if (entry->second.get() == texture) {
            // Erasing invalidates the iterator, so the loop ends here; decodeAndCache files a new
            // texture under one key.
            textures_.erase(entry);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& fileNameOrKey) {
    textures_.erase(keyFor(fileNameOrKey));
}

void TextureCache::removeAll() {
    textures_.clear();
}

} // namespace engine
