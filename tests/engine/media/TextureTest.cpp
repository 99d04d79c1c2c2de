/*
 * Tests a texture on its own, without the cache: first how released pixels come back through a
 * source callback, then how uploads are kept per owner. The source cases run from a table, and
 * each callback counts its calls so the test can tell when it was asked. The upload test counts
 * deleted records and told owners across the texture's life, which fixes both who is told and that
 * this happens before the records go.
 */
#include "engine/media/Texture.h"

#include "MediaFixtures.h"
#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using engine::DecodedImage;
using engine::Texture;
using engine::TextureUploads;
using media_fixtures::LogCapture;

namespace {

// Eight bytes are two RGBA texels, which fit 2x1 and 1x2 alike. The wrong-size case therefore
// differs in its dimensions only, not in its byte count.
const std::vector<std::uint8_t> twoByOne = {1, 2, 3, 4, 5, 6, 7, 8};

// How a picture comes back after its pixels were released.
enum class Comeback { None, Same, Fails, OtherSize };

// The callbacks hold calls by reference, so the counter has to outlive any texture that is given
// one. None yields an empty source, which a texture treats as having no way back.
Texture::PixelSource sourceFor(Comeback comeback, int& calls) {
    switch (comeback) {
    case Comeback::None:
        return {};
    case Comeback::Same:
        return [&calls](DecodedImage& image) {
            ++calls;
            image = {2, 1, twoByOne};
            return true;
        };
    case Comeback::Fails:
        return [&calls](DecodedImage&) {
            ++calls;
            return false;
        };
    case Comeback::OtherSize:
        return [&calls](DecodedImage& image) {
            ++calls;
            image = {1, 2, twoByOne};
            return true;
        };
    }
    // Reached only by a value outside the enumerators, and it keeps a return on every path.
    return {};
}

TEST(TextureTest, ReleasedPixelsComeBackFromTheSourceOrNotAtAll) {
    const struct Case {
        const char* name;
        Comeback comeback;
        // The expected result of releasePixels(); its opposite is the expected residency
        // afterwards.
        bool released;
        std::vector<std::uint8_t> pixelsAfter;
        const char* logged; // null: nothing logged
    } cases[] = {
        {"no source keeps its pixels", Comeback::None, false, twoByOne, nullptr},
        {"decoded again", Comeback::Same, true, twoByOne, nullptr},
        {"source fails", Comeback::Fails, true, {}, "cannot be read again"},
        {"source gives another size", Comeback::OtherSize, true, {}, "read again as 1x2"},
    };
    for (const Case& c : cases) {
        int calls = 0;
        engine::RefPtr<Texture> texture(
            new Texture("hero.png", 2, 1, twoByOne, sourceFor(c.comeback, calls)));
        // Gives up the reference that came with new, leaving the RefPtr as the only owner.
        texture->release();
        EXPECT_EQ(texture->releasePixels(), c.released) << c.name;
        EXPECT_EQ(texture->pixelsResident(), !c.released) << c.name;
        EXPECT_EQ(calls, 0) << c.name << ": releasing reads nothing";
        LogCapture log;
        EXPECT_EQ(texture->pixels(), c.pixelsAfter) << c.name;
        // The second read matters most after a failure: it must be empty again without asking the
        // source or logging once more. For the failing source, calls goes from 0 to 1 on the first
        // read and stays there.
        EXPECT_EQ(texture->pixels(), c.pixelsAfter) << c.name << ", read twice";
        EXPECT_EQ(calls, c.released ? 1 : 0) << c.name << ": the source is asked once at most";
        if (c.logged) {
            EXPECT_TRUE(log.hasLineWith({"hero.png", c.logged})) << c.name << ":\n" << log.all();
            EXPECT_EQ(log.lines().size(), 1u) << c.name << ": one error, not one per reader";
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.name << ":\n" << log.all();
        }
        // The size stays 2x1 even when the source answered with 1x2, so a rejected picture leaves
        // no trace in the metrics.
        EXPECT_EQ(texture->pixelWidth(), 2) << c.name;
        EXPECT_EQ(texture->pixelHeight(), 1) << c.name;
    }
}

// Counts the records that are deleted and the owners that are told.
struct Counts {
    int recordsDeleted = 0;
    int told = 0;
};

// Reports its own deletion, and carries an id so that a replaced record can be told from its
// successor.
struct Record final : TextureUploads::Upload {
    explicit Record(Counts& counts, int id) : counts(counts), id(id) {}
    ~Record() override { ++counts.recordsDeleted; }
    Counts& counts;
    int id;
};

class Owner final : public TextureUploads::Owner {
  public:
    explicit Owner(Counts& counts) : counts_(counts) {}
    // The cast holds because this test stores nothing but Record objects. The zero check covers
    // both owners told at the end: had the first record been deleted before the second owner was
    // told, the count would already be 1.
    void textureDying(const Texture& texture, TextureUploads::Upload& upload) override {
        ++counts_.told;
        lastTold = texture.name() + "#" + std::to_string(static_cast<Record&>(upload).id);
        // The record is still alive while its owner frees what it holds.
        EXPECT_EQ(counts_.recordsDeleted, 0);
    }
    std::string lastTold;

  private:
    Counts& counts_;
};

TEST(TextureTest, EachOwnerKeepsItsOwnUploadUntilTheTextureOrTheOwnerLetsGo) {
    // The counters and owners are declared outside the block so that they outlive the texture,
    // which calls the owners as it dies.
    Counts counts;
    Owner window(counts);
    Owner capture(counts);
    Owner forgetful(counts);
    {
        engine::RefPtr<Texture> texture(new Texture("sheet.png", 2, 1, twoByOne));
        texture->release();
        TextureUploads& uploads = texture->uploads();
        EXPECT_EQ(uploads.find<Record>(window), nullptr);
        uploads.store(window, std::make_unique<Record>(counts, 1));
        uploads.store(capture, std::make_unique<Record>(counts, 2));
        uploads.store(forgetful, std::make_unique<Record>(counts, 3));
        // Storing again replaces the owner's record and deletes the old one.
        uploads.store(window, std::make_unique<Record>(counts, 4));
        EXPECT_EQ(counts.recordsDeleted, 1);
        // Set back to zero because textureDying() expects that no record has been deleted when it
        // is called.
        counts.recordsDeleted = 0;
        ASSERT_NE(uploads.find<Record>(window), nullptr);
        EXPECT_EQ(uploads.find<Record>(window)->id, 4);
        EXPECT_EQ(uploads.find<Record>(capture)->id, 2);

        uploads.forget(forgetful);
        EXPECT_EQ(uploads.find<Record>(forgetful), nullptr);
        EXPECT_EQ(counts.recordsDeleted, 1) << "a forgotten record is deleted at once";
        EXPECT_EQ(counts.told, 0) << "an owner that lets go is not told";
        counts.recordsDeleted = 0;
    }
    // Window and capture are told, forgetful is not. The replaced record 1 is not reported either,
    // as window's last message carries id 4.
    EXPECT_EQ(counts.told, 2) << "the two owners still holding uploads";
    EXPECT_EQ(counts.recordsDeleted, 2);
    EXPECT_EQ(window.lastTold, "sheet.png#4");
    EXPECT_EQ(capture.lastTold, "sheet.png#2");
    EXPECT_EQ(forgetful.lastTold, "");
}

} // namespace
