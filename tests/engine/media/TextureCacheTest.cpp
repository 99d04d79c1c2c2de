/*
 * Loads PNG files from a temporary folder that serves as the resource root and checks what the
 * cache gives back: pixel bytes, pointer identity, logged errors and the number of entries. The
 * tests share the one cache instance, so the fixture empties it when each test ends. Without that,
 * the size checks would count textures left by an earlier test. The later tests also follow a
 * texture after it leaves the cache and after its pixels are released.
 */
#include "engine/media/TextureCache.h"

#include "MediaFixtures.h"

#include <gtest/gtest.h>

using engine::Texture;
using engine::TextureCache;
using namespace media_fixtures;

namespace {

class TextureCacheTest : public ::testing::Test {
  protected:
    TextureCacheTest() : root_(folder_.path()) {
        folder_.write("quarters.png", encodePng(8, 6, quarterPixels(8, 6)));
        // The PNG signature is followed by plain text, so a look at the first bytes alone would
        // accept the file. The failure has to come from decoding what follows.
        folder_.write("damaged.png", std::string("\x89PNG\r\n\x1a\nthis is not a png"));
    }
    // A destructor body runs before the members go, so the cache is emptied while the folder and
    // the resource root still exist.
    ~TextureCacheTest() override { TextureCache::instance().removeAll(); }

    // RGBA of the texel at (x, y), y counted from the top row.
    static std::vector<int> texel(const Texture& texture, int x, int y) {
        // Four bytes per texel, row after row. In an 8 wide texture, (7, 5) is texel 5 * 8 + 7 =
        // 47 and starts at byte 188.
        const auto* p =
            texture.pixels().data() + static_cast<std::ptrdiff_t>(y * texture.pixelWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Must stay declared before root_, which is built from this folder's path.
    TempFolder folder_;
    ResourceRootScope root_;
};

} // namespace

TEST_F(TextureCacheTest, DecodesPixelsTopRowFirstAndSharesOneTexturePerFile) {
    Texture* texture = TextureCache::instance().addImage("quarters.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelWidth(), 8);
    EXPECT_EQ(texture->pixelHeight(), 6);
    // An assertion rather than an expectation, because texel() reads without a bounds check.
    ASSERT_EQ(texture->pixels().size(), 8u * 6u * 4u);
    EXPECT_EQ(texel(*texture, 0, 0), (std::vector<int>{255, 0, 0, 255})) << "top-left";
    EXPECT_EQ(texel(*texture, 7, 0), (std::vector<int>{0, 255, 0, 255})) << "top-right";
    EXPECT_EQ(texel(*texture, 0, 5), (std::vector<int>{0, 0, 255, 255})) << "bottom-left";
    EXPECT_EQ(texel(*texture, 7, 5), (std::vector<int>{255, 255, 255, 255})) << "bottom-right";

    EXPECT_EQ(TextureCache::instance().addImage("quarters.png"), texture);
    EXPECT_EQ(TextureCache::instance().addImage(folder_.path() + "/quarters.png"), texture)
        << "the full path names the same file";
    EXPECT_EQ(TextureCache::instance().textureForKey("quarters.png"), texture);
    // One entry after three loads: the relative name and the full path did not become separate
    // keys.
    EXPECT_EQ(TextureCache::instance().size(), 1u);
}

TEST_F(TextureCacheTest, MissingAndDamagedFilesGiveNullAndNameTheFile) {
    for (const char* name : {"absent.png", "damaged.png"}) {
        // A new capture for each name, so a line logged for the first file cannot satisfy the
        // check for the second.
        LogCapture log;
        EXPECT_EQ(TextureCache::instance().addImage(name), nullptr) << name;
        EXPECT_TRUE(log.hasLineWith({name})) << "expected a line naming " << name << ", got:\n"
                                             << log.all();
        EXPECT_EQ(TextureCache::instance().textureForKey(name), nullptr) << name;
    }
    EXPECT_EQ(TextureCache::instance().size(), 0u);
}

TEST_F(TextureCacheTest, RemovalDropsTheCacheReferenceOnly) {
    TextureCache& cache = TextureCache::instance();
    Texture* first = cache.addImage("quarters.png");
    ASSERT_NE(first, nullptr);
    // Takes a reference beside the cache's own. The count of 1 read after the removal is therefore
    // this holder's.
    engine::RefPtr<Texture> heldBySprite(first);

    cache.removeTextureForKey("quarters.png");
    EXPECT_EQ(cache.textureForKey("quarters.png"), nullptr);
    EXPECT_EQ(heldBySprite->referenceCount(), 1) << "the holder keeps it alive";
    EXPECT_EQ(heldBySprite->pixelWidth(), 8);

    // The first texture is still held here, so the new one cannot be allocated at its address and
    // comparing the pointers is meaningful.
    Texture* second = cache.addImage("quarters.png");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "a removed file is decoded again";
    cache.removeTexture(second);
    EXPECT_EQ(cache.size(), 0u);

    ASSERT_NE(cache.addImage("quarters.png"), nullptr);
    cache.removeAll();
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(TextureCacheTest, ImageDataInMemoryIsCachedUnderItsKey) {
    // Width and height differ, so a decoder that swapped them would give a height of 2 and fail.
    const std::vector<std::uint8_t> png = encodePng(2, 3, quarterPixels(2, 3));
    Texture* texture = TextureCache::instance().addImageData(png.data(), png.size(), "embedded#1");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelHeight(), 3);
    EXPECT_EQ(TextureCache::instance().textureForKey("embedded#1"), texture);
    const std::uint8_t junk[] = {1, 2, 3};
    LogCapture log;
    EXPECT_EQ(TextureCache::instance().addImageData(junk, sizeof junk, "junk#1"), nullptr);
    EXPECT_TRUE(log.hasLineWith({"junk#1"})) << log.all();
}

TEST_F(TextureCacheTest, FileTexturesAreDecodedAgainAfterReleaseAndDataTexturesKeepTheirPixels) {
    Texture* texture = TextureCache::instance().addImage("quarters.png");
    ASSERT_NE(texture, nullptr);
    // A copy, so the comparison after the release does not depend on the texture's own buffer.
    const std::vector<std::uint8_t> decoded = texture->pixels();
    ASSERT_TRUE(texture->releasePixels()) << "a file can be read again";
    EXPECT_FALSE(texture->pixelsResident());
    EXPECT_EQ(texture->pixels(), decoded) << "decoded again from the file";
    EXPECT_TRUE(texture->pixelsResident());

    // Once the file is gone, a later reader gets no pixels and an error naming the file.
    ASSERT_TRUE(texture->releasePixels());
    // Deleted only after the pixels were released. With them still resident, the next read would
    // have no need of the file.
    std::filesystem::remove(folder_.path() + "/quarters.png");
    {
        LogCapture log;
        EXPECT_TRUE(texture->pixels().empty());
        EXPECT_TRUE(log.hasLineWith({"quarters.png"})) << log.all();
    }

    const std::vector<std::uint8_t> png = encodePng(2, 3, quarterPixels(2, 3));
    Texture* embedded = TextureCache::instance().addImageData(png.data(), png.size(), "embedded#2");
    ASSERT_NE(embedded, nullptr);
    EXPECT_FALSE(embedded->releasePixels()) << "bytes in memory are not kept to decode again";
    // The refused release must also leave the pixels in place, since nothing could bring them
    // back.
    EXPECT_EQ(embedded->pixels(), quarterPixels(2, 3));
}
