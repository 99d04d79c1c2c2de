/*
 * Keeps a small list of renderer records, at most one per owner, matched by the owner's address.
 * Storing again replaces the record in place, and the old one is deleted without a call to its
 * owner.
 */
#include "engine/media/TextureUploads.h"

#include <algorithm>
#include <utility>

namespace engine {

TextureUploads::Upload* TextureUploads::findUpload(const Owner& owner) const {
    for (const Entry& entry : entries_) {
        if (entry.owner == &owner) {
            return entry.upload.get();
        }
    }
    return nullptr;
}

void TextureUploads::storeUpload(Owner& owner, std::unique_ptr<Upload> upload) {
    for (Entry& entry : entries_) {
        if (entry.owner == &owner) {
            entry.upload = std::move(upload);
            return;
        }
    }
    entries_.push_back({&owner, std::move(upload)});
}

void TextureUploads::forget(const Owner& owner) {
    std::erase_if(entries_, [&owner](const Entry& entry) { return entry.owner == &owner; });
}

void TextureUploads::textureDying(const Texture& texture) {
    // Owners may not touch the list from textureDying; it is taken first all the same.
    const std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    for (const Entry& entry : entries) {
        entry.owner->textureDying(texture, *entry.upload);
    }
}

} // namespace engine
