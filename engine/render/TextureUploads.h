#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Texture;

// What renderers made from one texture (an SDL texture, a GL name), kept in the texture's
// backend slot so several renderers can mirror the same texture at once (a window and an
// offscreen capture target). Each entry dies with whichever goes first: the texture (every
// owner is told through textureDying) or its owner (forget).
class TextureUploads {
  public:
    class Owner {
      public:
        // The texture is being destroyed: free the upload and stop naming the texture.
        virtual void textureDying(const Texture& texture, void* upload) = 0;

      protected:
        ~Owner() = default;
    };

    // The owner's upload of the texture, or null.
    [[nodiscard]] static void* find(const Texture& texture, const Owner& owner);
    // Records the owner's upload (the owner keeps freeing it).
    static void store(const Texture& texture, Owner& owner, void* upload);
    // Drops the owner's entry without telling it; the slot is freed once no entry is left.
    static void forget(const Texture& texture, const Owner& owner);

  private:
    struct Entry {
        Owner* owner;
        void* upload;
    };
    static constexpr std::uint32_t magicValue = 0x55504c44; // marks our own slot content

    static TextureUploads* of(const Texture& texture);
    static void release(void* slot);

    std::uint32_t magic_ = magicValue;
    const Texture* texture_ = nullptr;
    std::vector<Entry> entries_;
};

} // namespace engine
