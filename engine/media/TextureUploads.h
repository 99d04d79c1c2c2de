#pragma once

#include <cassert>
#include <memory>
#include <vector>

namespace engine {

class Texture;

// What renderers made from one texture (an SDL texture, a GL name), held by the texture so
// several renderers can mirror it at once (a window and an offscreen capture target). Each
// upload dies with whichever goes first: the texture (every owner is told through
// textureDying) or its owner (forget).
class TextureUploads {
  public:
    // One renderer's record of what it made; each renderer derives its own.
    class Upload {
      public:
        Upload() = default;
        Upload(const Upload&) = delete;
        Upload& operator=(const Upload&) = delete;
        virtual ~Upload() = default;
    };

    class Owner {
      public:
        // The texture is being destroyed: free what the upload holds and stop naming the
        // texture. The record itself is deleted right after.
        virtual void textureDying(const Texture& texture, Upload& upload) = 0;

      protected:
        ~Owner() = default;
    };

    TextureUploads() = default;
    TextureUploads(const TextureUploads&) = delete;
    TextureUploads& operator=(const TextureUploads&) = delete;
    ~TextureUploads() = default;

    // The owner's upload, or null. Each owner stores records of one type of its own.
    template <class Record> [[nodiscard]] Record* find(const Owner& owner) const {
        Upload* upload = findUpload(owner);
        assert((!upload || dynamic_cast<Record*>(upload)) && "an owner stores one record type");
        return static_cast<Record*>(upload);
    }
    // Keeps the owner's upload, in place of one it had; the owner keeps freeing what it holds.
    template <class Record> Record& store(Owner& owner, std::unique_ptr<Record> upload) {
        Record& kept = *upload;
        storeUpload(owner, std::move(upload));
        return kept;
    }
    // Deletes the owner's record without telling it.
    void forget(const Owner& owner);

  private:
    friend class Texture;

    struct Entry {
        Owner* owner;
        std::unique_ptr<Upload> upload;
    };

    [[nodiscard]] Upload* findUpload(const Owner& owner) const;
    void storeUpload(Owner& owner, std::unique_ptr<Upload> upload);
    // From the texture's destructor: every owner frees its upload.
    void textureDying(const Texture& texture);

    std::vector<Entry> entries_;
};

} // namespace engine
