#include "engine/render/TextureUploads.h"

#include "engine/media/Texture.h"

#include <algorithm>
#include <cassert>

namespace engine {

TextureUploads* TextureUploads::of(const Texture& texture) {
    auto* uploads = static_cast<TextureUploads*>(texture.backendHandle());
    assert((!uploads || uploads->magic_ == magicValue) &&
           "texture backend slot holds data that is not a TextureUploads");
    return uploads;
}

void TextureUploads::release(void* slot) {
    auto* uploads = static_cast<TextureUploads*>(slot);
    // Owners may not touch the slot from textureDying; the list is taken first all the same.
    const std::vector<Entry> entries = std::move(uploads->entries_);
    for (const Entry& entry : entries) {
        entry.owner->textureDying(*uploads->texture_, entry.upload);
    }
    delete uploads;
}

void* TextureUploads::find(const Texture& texture, const Owner& owner) {
    const TextureUploads* uploads = of(texture);
    if (!uploads) {
        return nullptr;
    }
    for (const Entry& entry : uploads->entries_) {
        if (entry.owner == &owner) {
            return entry.upload;
        }
    }
    return nullptr;
}

void TextureUploads::store(const Texture& texture, Owner& owner, void* upload) {
    TextureUploads* uploads = of(texture);
    if (!uploads) {
        uploads = new TextureUploads;
        uploads->texture_ = &texture;
        // The slot is backend bookkeeping; the texture's pixels stay untouched.
        const_cast<Texture&>(texture).setBackendHandle(uploads, &TextureUploads::release);
    }
    for (Entry& entry : uploads->entries_) {
        if (entry.owner == &owner) {
            entry.upload = upload;
            return;
        }
    }
    uploads->entries_.push_back({&owner, upload});
}

void TextureUploads::forget(const Texture& texture, const Owner& owner) {
    TextureUploads* uploads = of(texture);
    if (!uploads) {
        return;
    }
    std::erase_if(uploads->entries_,
                  [&owner](const Entry& entry) { return entry.owner == &owner; });
    if (uploads->entries_.empty()) {
        // Nobody else uses the slot: free it now rather than when the texture dies.
        const_cast<Texture&>(texture).setBackendHandle(nullptr, nullptr);
    }
}

} // namespace engine
