// Checks the generated resource folder against assets/manifest.txt: every frame the game names
// is in its atlas at its design size x 2, inside its texture, and no two frames overlap.
#include "tools/assetgen/Image.h"
#include "tools/assetgen/Manifest.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>

namespace assetgen {
namespace {

namespace fs = std::filesystem;

const fs::path resources = ASSETGEN_RESOURCES;

// An ASSERT cannot be used in a function that returns a value, so a failed load is recorded with
// EXPECT and an empty manifest is returned. Callers then loop over nothing, but the test is
// already marked as failed.
Manifest loadManifest() {
    std::string error;
    auto manifest = Manifest::load(std::string(ASSETGEN_ASSETS) + "/manifest.txt", error);
    EXPECT_TRUE(manifest.has_value()) << error;
    return manifest.value_or(Manifest{});
}

// The value node that follows <key>name</key> in a plist <dict>.
pugi::xml_node dictValue(pugi::xml_node dict, const char* name) {
    // A plist dict is a flat run of alternating keys and values, not nested pairs, so the value is
    // the key's next sibling, whatever its element type.
    for (auto key = dict.child("key"); key; key = key.next_sibling("key")) {
        if (std::string(key.child_value()) == name) {
            return key.next_sibling();
        }
    }
    // A null node converts to false and gives an empty name and text, so lookups can be chained: a
    // missing key ends in a failed comparison or parse, not in a crash.
    return {};
}

// Covers the pixels from x up to but not including x + w, and likewise for y. The checks below
// rely on this: two rectangles that merely touch do not overlap.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Reads text such as "{{2,2},{200,224}}" into x 2, y 2, w 200, h 224. Success means that four
// numbers were converted; sscanf does not report whether the closing braces matched. On failure
// the rectangle may be partly filled.
bool parseRect(const std::string& text, Rect& rect) {
    return std::sscanf(text.c_str(), "{{%d,%d},{%d,%d}}", &rect.x, &rect.y, &rect.w, &rect.h) == 4;
}

// Reads text such as "{1024,512}" into 1024 and 512, and succeeds only when both numbers were
// converted.
bool parsePair(const std::string& text, int& a, int& b) {
    return std::sscanf(text.c_str(), "{%d,%d}", &a, &b) == 2;
}

TEST(GeneratedAtlas, EveryNamedFrameIsPresentAtTwiceItsDesignSize) {
    const Manifest manifest = loadManifest();
    // Without this an empty manifest would pass, as the loop would check nothing.
    ASSERT_FALSE(manifest.atlases.empty());
    for (const auto& atlas : manifest.atlases) {
        SCOPED_TRACE(atlas.plist);
        const fs::path plistPath = resources / "images" / atlas.plist;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(plistPath.c_str())) << "cannot parse " << plistPath;
        const auto root = doc.child("plist").child("dict");
        const auto frames = dictValue(root, "frames");
        const auto metadata = dictValue(root, "metadata");
        ASSERT_TRUE(frames && metadata) << plistPath << " lacks frames or metadata";
        EXPECT_STREQ(dictValue(metadata, "format").child_value(), "3");
        EXPECT_STREQ(dictValue(metadata, "pixelFormat").child_value(), "RGBA8888");
        // A plist boolean is an empty element, <false/>, so its value is the element's name and
        // not its text. The std::string makes this a comparison of characters instead of pointers,
        // and a missing key, whose name is empty, fails too.
        EXPECT_TRUE(dictValue(metadata, "premultiplyAlpha").name() == std::string("false"));

        const std::string textureName = dictValue(metadata, "textureFileName").child_value();
        // The texture name is taken relative to the plist's own folder.
        const fs::path texturePath = plistPath.parent_path() / textureName;
        const Image texture = Image::readPng(texturePath.string());
        ASSERT_TRUE(texture.valid()) << "cannot read " << texturePath;
        int sizeW = 0;
        int sizeH = 0;
        // The declared size is compared with the PNG actually read, so a plist left over from
        // another texture size is caught.
        ASSERT_TRUE(parsePair(dictValue(metadata, "size").child_value(), sizeW, sizeH));
        EXPECT_EQ(sizeW, texture.width()) << "metadata size vs texture";
        EXPECT_EQ(sizeH, texture.height()) << "metadata size vs texture";

        // Collects the rectangles of all frames in the plist, also those the manifest does not
        // name, so these take part in the overlap check too. If a name occurs twice, the later
        // rectangle replaces the earlier.
        std::map<std::string, Rect> rects;
        for (auto key = frames.child("key"); key; key = key.next_sibling("key")) {
            const auto frame = key.next_sibling("dict");
            Rect rect;
            ASSERT_TRUE(parseRect(dictValue(frame, "textureRect").child_value(), rect))
                << key.child_value();
            rects[key.child_value()] = rect;
        }
        for (const auto& expected : atlas.frames) {
            const auto found = rects.find(expected.name);
            // Stops here because the iterator is dereferenced next.
            ASSERT_NE(found, rects.end()) << "frame " << expected.name << " missing";
            const Rect& r = found->second;
            // The manifest holds design units and the atlas two pixels for each: a frame designed
            // 50x56 must be 100x112 here.
            EXPECT_EQ(r.w, expected.width * 2) << expected.name << " width in pixels";
            EXPECT_EQ(r.h, expected.height * 2) << expected.name << " height in pixels";
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= texture.width() &&
                        r.y + r.h <= texture.height())
                << expected.name << " lies outside the texture";
        }
        for (auto a = rects.begin(); a != rects.end(); ++a) {
            // Starting after a visits each pair once and never compares a frame with itself.
            for (auto b = std::next(a); b != rects.end(); ++b) {
                const Rect& p = a->second;
                const Rect& q = b->second;
                // Two rectangles are apart if one ends at or before the other's start on either
                // axis. With p.x 0 and p.w 10, a q.x of 10 passes and 9 fails, unless the frames
                // are apart vertically.
                const bool apart =
                    p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
                EXPECT_TRUE(apart) << a->first << " overlaps " << b->first;
            }
        }
    }
}

// A frame that rasterised to nothing (a typo in a fill, an empty group) shows as a hole.
TEST(GeneratedAtlas, EveryFrameHasVisiblePixels) {
    const Manifest manifest = loadManifest();
    for (const auto& atlas : manifest.atlases) {
        const fs::path plistPath = resources / "images" / atlas.plist;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(plistPath.c_str())) << plistPath;
        const auto root = doc.child("plist").child("dict");
        const auto metadata = dictValue(root, "metadata");
        const Image texture = Image::readPng(
            (plistPath.parent_path() / dictValue(metadata, "textureFileName").child_value())
                .string());
        ASSERT_TRUE(texture.valid());
        const auto frames = dictValue(root, "frames");
        for (auto key = frames.child("key"); key; key = key.next_sibling("key")) {
            Rect r;
            ASSERT_TRUE(
                parseRect(dictValue(key.next_sibling("dict"), "textureRect").child_value(), r));
            long opaque = 0;
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) {
                    // The top byte of a pixel is its alpha. Only pixels more than about half
                    // opaque count, so a faint smear does not pass for a drawing.
                    opaque += (texture.pixel(x, y) >> 24) > 128;
                }
            }
            // The star tile is mostly sky by design, so the bar is low.
            EXPECT_GT(opaque, static_cast<long>(r.w) * r.h / 1000)
                << atlas.plist << ": " << key.child_value() << " is nearly empty";
        }
    }
}

TEST(GeneratedFiles, FontParticleAndSoundsArePresent) {
    const Manifest manifest = loadManifest();
    for (const auto& file : manifest.files) {
        std::error_code ec;
        EXPECT_GT(fs::file_size(resources / file, ec), 0u) << file << " missing or empty";
    }
    for (const auto& sound : manifest.sounds) {
        std::error_code ec;
        EXPECT_GT(fs::file_size(resources / "sounds" / sound.file, ec), 0u) << sound.file;
    }
    const Image square = Image::readPng((resources / "particle" / "particle_square.png").string());
    ASSERT_TRUE(square.valid());
    EXPECT_EQ(square.width(), 8);
    EXPECT_EQ(square.height(), 8);
    // Samples one pixel inside the square, which must be fully opaque white.
    EXPECT_EQ(square.pixel(4, 4), 0xffffffffu);
}

TEST(GeneratedFiles, ParticleFileDescribesFallingConfetti) {
    pugi::xml_document doc;
    const fs::path path = resources / "particle" / "ending_particle.plist";
    ASSERT_TRUE(doc.load_file(path.c_str())) << path;
    const auto dict = doc.child("plist").child("dict");
    // Looks a key up and converts its text. A missing key fails the test through EXPECT but still
    // yields 0, since atof finds no number in empty text; the remaining checks then run on that 0.
    auto number = [&](const char* key) {
        const auto value = dictValue(dict, key);
        EXPECT_TRUE(value) << key << " missing";
        return std::atof(value.child_value());
    };
    // Here 0 is also what a missing key yields, so it is the check inside the lambda that tells
    // the two apart.
    EXPECT_EQ(number("emitterType"), 0);
    EXPECT_GT(number("maxParticles"), 0);
    // The variance reaches to both sides of the lifespan, so the extremes are tested, not the
    // mean. A lifespan of 3.5 with a variance of 0.5 gives 3.0 to 4.0, which just passes at both
    // ends.
    const double lifeLow = number("particleLifespan") - number("particleLifespanVariance");
    const double lifeHigh = number("particleLifespan") + number("particleLifespanVariance");
    EXPECT_GE(lifeLow, 3.0);
    EXPECT_LE(lifeHigh, 4.0);
    EXPECT_EQ(number("angle"), 270) << "emitted downward";
    EXPECT_LT(number("gravityy"), 0) << "falls toward the bottom";
    EXPECT_EQ(number("sourcePositionVariancex"), 160) << "spread across the width";
    EXPECT_EQ(number("blendFuncSource"), 770);
    EXPECT_EQ(number("blendFuncDestination"), 771);
    const std::string texture = dictValue(dict, "textureFileName").child_value();
    EXPECT_TRUE(fs::exists(path.parent_path() / texture)) << texture;
}

} // namespace
} // namespace assetgen
