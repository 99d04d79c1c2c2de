/*
 * Checks how sprite-sheet plists load into the shared SpriteFrameCache: frame geometry, skipped
 * frames, refused files, the choice of texture, replacement and removal. atlasPlist() turns
 * FrameEntry records into plist text, which tests write to a temporary folder and load by file
 * name; frames are then fetched by their own names. The caches are singletons that outlive a test,
 * so the fixture empties them. An atlas that is already loaded is not read again, so new content
 * under an old name needs a removal first.
 */
#include "engine/media/SpriteFrameCache.h"

#include "MediaFixtures.h"
#include "engine/media/TextureCache.h"

#include <algorithm>
#include <gtest/gtest.h>

using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;
using namespace media_fixtures;

namespace {

// The fields hold raw text, not parsed numbers, so a test can put malformed geometry into a plist.
// The first five are written as string elements, while rotated is a whole element and can
// therefore be given the wrong type.
struct FrameEntry {
    std::string name;
    std::string rect;
    std::string offset;
    std::string sourceColorRect;
    std::string sourceSize;
    std::string rotated = "<false/>";
};

// A sprite-sheet plist in the spelling of `format` (2: frame/offset/rotated/sourceSize,
// 3: textureRect/spriteOffset/textureRotated/spriteSourceSize). Empty fields are left out.
std::string atlasPlist(int format, const std::vector<FrameEntry>& frames,
                       const std::string& texture) {
    const bool three = format == 3;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                       "<dict>\n<key>frames</key>\n<dict>\n";
    // Captures text by reference and appends to it in place. Skipping an empty value is what lets
    // a test describe a frame that lacks a key altogether, which is a different case from a key
    // with bad content.
    auto field = [&text](const char* key, const std::string& value) {
        if (!value.empty()) {
            text += std::string("<key>") + key + "</key><string>" + value + "</string>\n";
        }
    };
    for (const FrameEntry& f : frames) {
        text += "<key>" + f.name + "</key>\n<dict>\n";
        field(three ? "textureRect" : "frame", f.rect);
        field(three ? "spriteOffset" : "offset", f.offset);
        field("sourceColorRect", f.sourceColorRect);
        field(three ? "spriteSourceSize" : "sourceSize", f.sourceSize);
        // This does not go through field(), which would wrap the element in a string and turn a
        // boolean into text.
        if (!f.rotated.empty()) {
            text += std::string("<key>") + (three ? "textureRotated" : "rotated") + "</key>" +
                    f.rotated + "\n";
        }
        text += "</dict>\n";
    }
    text += "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>" +
            std::to_string(format) + "</integer>\n";
    if (!texture.empty()) {
        text += std::string("<key>") + (three ? "realTextureFileName" : "textureFileName") +
                "</key><string>" + texture + "</string>\n";
    }
    text += "</dict>\n</dict>\n</plist>\n";
    return text;
}

// A 64x32 texture holding: an untrimmed 16x16 picture, a picture trimmed from 20x20 to 10x12,
// and an 8x20 picture stored turned (20x8 in the texture).
const FrameEntry plainFrame{"plain.png", "{{0,0},{16,16}}", "{0,0}", "{{0,0},{16,16}}", "{16,16}"};
// The numbers have to agree with each other. The offset runs from the centre of the 20x20 original
// to the centre of the trimmed part, with y pointing up: x is 7 + 10/2 - 10 = 2. sourceColorRect
// counts y from the top, so y is 10 - (5 + 12/2) = -1.
const FrameEntry trimmedFrame{"trimmed.png", "{{16,0},{10,12}}", "{2,-1}", "{{7,5},{10,12}}",
                              "{20,20}"};
// The rect gives the upright size, 8x20, although the picture lies in the texture as 20x8. The
// loader has to swap the sides to get the region.
const FrameEntry turnedFrame{"turned.png",     "{{32,0},{8,20}}", "{0,0}",
                             "{{0,0},{8,20}}", "{8,20}",          "<true/>"};

class SpriteFrameCacheTest : public ::testing::Test {
  protected:
    // folder_ must be declared before root_, which is built from its path. The sheet is written
    // before each test, so plists can name sheet.png without further setup.
    SpriteFrameCacheTest() : root_(folder_.path()) {
        folder_.write("sheet.png", encodePng(64, 32, quarterPixels(64, 32)));
    }
    ~SpriteFrameCacheTest() override {
        // Several tests load a different a.plist. If frames stayed in the cache, the next test's
        // add would count as a repeat and return the old ones. Frames refer to textures, so they
        // are removed first.
        SpriteFrameCache::instance().removeAll();
        engine::TextureCache::instance().removeAll();
    }

    TempFolder folder_;
    ResourceRootScope root_;
};

} // namespace

TEST_F(SpriteFrameCacheTest, TrimmedAndRotatedFramesInBothFormats) {
    struct Expected {
        const char* name;
        Rect region;
        bool rotated;
        Vec2 offset;
        Size original;
        Size trimmed;
        Rect inOriginal;
    };
    // For the trimmed frame, the last rect counts y from the bottom: 20 - 5 - 12 = 3, or by way of
    // the offset (20 - 12) / 2 - 1 = 3. For the turned frame, only the region has swapped sides;
    // the original and trimmed sizes stay upright.
    const Expected expected[] = {
        {"plain.png", {0, 0, 16, 16}, false, {0, 0}, {16, 16}, {16, 16}, {0, 0, 16, 16}},
        {"trimmed.png", {16, 0, 10, 12}, false, {2, -1}, {20, 20}, {10, 12}, {7, 3, 10, 12}},
        {"turned.png", {32, 0, 20, 8}, true, {0, 0}, {8, 20}, {8, 20}, {0, 0, 8, 20}},
    };
    // The expected offset remains {2,-1}, so the loader has to work it out from sourceColorRect
    // and sourceSize.
    FrameEntry trimmedWithoutOffset = trimmedFrame;
    trimmedWithoutOffset.offset.clear(); // must come from sourceColorRect
    const struct {
        const char* label;
        int format;
        std::vector<FrameEntry> frames;
    } atlases[] = {
        {"format 2", 2, {plainFrame, trimmedFrame, turnedFrame}},
        {"format 3", 3, {plainFrame, trimmedFrame, turnedFrame}},
        {"format 2, offset from sourceColorRect",
         2,
         {plainFrame, trimmedWithoutOffset, turnedFrame}},
    };
    for (const auto& atlas : atlases) {
        SpriteFrameCache& cache = SpriteFrameCache::instance();
        // The three atlases share the name sheet.plist. Without this, the second and third add
        // would be no-ops and the checks would see the first atlas again.
        cache.removeAll();
        folder_.write("sheet.plist", atlasPlist(atlas.format, atlas.frames, "sheet.png"));
        ASSERT_TRUE(cache.addSpriteFramesWithFile("sheet.plist")) << atlas.label;
        EXPECT_EQ(cache.frameCount(), 3u) << atlas.label;
        for (const Expected& e : expected) {
            const SpriteFrame* frame = cache.frame(e.name);
            ASSERT_NE(frame, nullptr) << atlas.label << ": " << e.name;
            const std::string where = std::string(atlas.label) + ", " + e.name;
            EXPECT_EQ(frame->region(), e.region) << where;
            EXPECT_EQ(frame->rotated(), e.rotated) << where;
            EXPECT_EQ(frame->offset(), e.offset) << where;
            EXPECT_EQ(frame->originalSize(), e.original) << where;
            EXPECT_EQ(frame->trimmedSize(), e.trimmed) << where;
            EXPECT_EQ(frame->trimmedRectInOriginal(), e.inOriginal) << where;
            ASSERT_NE(frame->texture(), nullptr) << where;
            EXPECT_EQ(frame->texture()->pixelWidth(), 64) << where;
            EXPECT_EQ(frame->texture()->pixelHeight(), 32) << where;
        }
    }
}

TEST_F(SpriteFrameCacheTest, BrokenFilesFailAndNameTheFile) {
    // The missing-texture row holds a valid frame, so it shows that frames are not kept when the
    // texture cannot be loaded. The unknown-format row names a texture that exists, which leaves
    // the format 0 as the fault.
    const struct {
        const char* label;
        std::string file;
        std::string text; // empty: the file is not written
        std::vector<std::string> logFragments;
    } cases[] = {
        {"missing plist", "missing.plist", "", {"missing.plist"}},
        {"not XML", "junk.plist", "PNG? no, just some bytes", {"junk.plist", "not XML"}},
        {"damaged in three lines",
         "damaged.plist",
         "<plist version=\"1.0\"><dict><key>frames</key><dict>\n<key>a.png</key><dict>"
         "<key>frame</key>\n<string>{{0,0},{4,4}}</string></dict",
         {"damaged.plist", "not XML", "line 3"}},
        {"no frames dictionary",
         "empty.plist",
         "<plist><dict><key>metadata</key><dict/></dict></plist>",
         {"empty.plist", "frames"}},
        {"frames is an array",
         "array.plist",
         "<plist><dict><key>frames</key><array/></dict></plist>",
         {"array.plist", "frames"}},
        {"missing texture",
         "lost.plist",
         atlasPlist(2, {plainFrame}, "nowhere.png"),
         {"lost.plist", "nowhere.png"}},
        {"unknown format",
         "old.plist",
         "<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
         "<integer>0</integer><key>textureFileName</key><string>sheet.png</string></dict>"
         "</dict></plist>",
         {"old.plist", "format"}},
    };
    for (const auto& c : cases) {
        if (!c.text.empty()) {
            folder_.write(c.file, c.text);
        }
        LogCapture log;
        EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile(c.file)) << c.label;
        EXPECT_FALSE(SpriteFrameCache::instance().isAtlasLoaded(c.file)) << c.label;
        for (const std::string& fragment : c.logFragments) {
            EXPECT_TRUE(log.hasLineWith({"engine", fragment}))
                << c.label << ": expected a line with \"" << fragment << "\", got:\n"
                << log.all();
        }
    }
    // Checked once after the loop, because a frame left behind by any case would still be counted
    // here.
    EXPECT_EQ(SpriteFrameCache::instance().frameCount(), 0u);
}

TEST_F(SpriteFrameCacheTest, BadFramesAreSkippedByNameAndTheRestLoad) {
    // The sheet is 64x32, and a frame must lie wholly inside it: x 60 with width 8 ends at 68 and
    // is refused. small.png has an 8x8 picture in a 4x4 original, which cannot hold it. For
    // malformed text, the reason expected in the log is the text itself.
    const struct {
        FrameEntry entry;
        const char* why;
    } cases[] = {
        {{"norect.png", "", "{0,0}", "", "{4,4}"}, "no frame"},
        {{"shortrect.png", "{{0,0},{4}}", "{0,0}", "", "{4,4}"}, "{{0,0},{4}}"},
        {{"badoffset.png", "{{0,0},{4,4}}", "{0;0}", "", "{4,4}"}, "{0;0}"},
        {{"outside.png", "{{60,0},{8,8}}", "{0,0}", "", "{8,8}"}, "outside"},
        {{"negative.png", "{{-1,0},{8,8}}", "{0,0}", "", "{8,8}"}, "outside"},
        // 8x20 turned takes 20x8 in the texture: fits unturned at x=50, not turned.
        {{"turnedoutside.png", "{{50,0},{8,20}}", "{0,0}", "", "{8,20}", "<true/>"}, "outside"},
        {{"empty.png", "{{0,0},{0,4}}", "{0,0}", "", "{4,4}"}, "empty"},
        {{"small.png", "{{0,0},{8,8}}", "{0,0}", "", "{4,4}"}, "sourceSize"},
        {{"maybe.png", "{{0,0},{8,8}}", "{0,0}", "", "{8,8}", "<string>maybe</string>"}, "rotated"},
    };
    // One good frame among the bad ones shows that a bad entry costs only itself: the load still
    // returns true and the count ends at 1.
    std::vector<FrameEntry> frames = {plainFrame};
    for (const auto& c : cases) {
        frames.push_back(c.entry);
    }
    folder_.write("mixed.plist", atlasPlist(2, frames, "sheet.png"));
    LogCapture log;
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("mixed.plist"));
    EXPECT_NE(SpriteFrameCache::instance().frame("plain.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::instance().frameCount(), 1u);
    for (const auto& c : cases) {
        EXPECT_TRUE(log.hasLineWith({"mixed.plist", "\"" + c.entry.name + "\"", c.why}))
            << "expected a line naming mixed.plist, " << c.entry.name << " and \"" << c.why
            << "\", got:\n"
            << log.all();
    }
}

TEST_F(SpriteFrameCacheTest, TextureBesideThePlistWinsOverTheSearchPaths) {
    // Same name at the root, different size: the one beside the plist must be used.
    folder_.write("hero.png", encodePng(4, 4, quarterPixels(4, 4)));
    // The frame is 16x16, so with the 4x4 image from the root it would lie outside the texture and
    // be skipped. The wrong choice would thus fail at the lookup, before the width is compared.
    folder_.write("atlases/hero.png", encodePng(64, 32, quarterPixels(64, 32)));
    folder_.write("atlases/hero.plist", atlasPlist(2, {plainFrame}, "hero.png"));
    // Nothing beside this one: its texture comes through the search paths.
    folder_.write("other/shared.plist", atlasPlist(3, {turnedFrame}, "sheet.png"));

    SpriteFrameCache& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlases/hero.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("other/shared.plist"));
    ASSERT_NE(cache.frame("plain.png"), nullptr);
    EXPECT_EQ(cache.frame("plain.png")->texture()->pixelWidth(), 64);
    ASSERT_NE(cache.frame("turned.png"), nullptr);
    EXPECT_EQ(cache.frame("turned.png")->texture()->pixelHeight(), 32);
}

TEST_F(SpriteFrameCacheTest, AddingTwiceIsANoOpAndRemovedAtlasesCanComeBack) {
    folder_.write("a.plist", atlasPlist(2, {plainFrame, trimmedFrame}, "sheet.png"));
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("a.plist"));
    SpriteFrame* first = cache.frame("plain.png");
    ASSERT_NE(first, nullptr);
    // Holds a reference of its own, as a sprite on screen would. Without it, first could not be
    // used after the atlas is removed.
    engine::RefPtr<SpriteFrame> shownBySprite(first);

    ASSERT_TRUE(cache.addSpriteFramesWithFile("a.plist"));
    EXPECT_EQ(cache.frame("plain.png"), first) << "a second add must not reload";

    cache.removeSpriteFramesFromFile("a.plist");
    EXPECT_FALSE(cache.isAtlasLoaded("a.plist"));
    EXPECT_EQ(cache.frameCount(), 0u);
    {
        // Looking up an unknown name writes a log line, and this lookup is meant to fail, so the
        // line goes into a capture.
        LogCapture quiet;
        EXPECT_EQ(cache.frame("plain.png"), nullptr);
    }
    // A count of 1 shows that the cache gave up its reference and that the one held here is the
    // last.
    EXPECT_EQ(shownBySprite->referenceCount(), 1) << "a sprite's frame outlives its atlas";
    EXPECT_EQ(shownBySprite->region(), (Rect{0, 0, 16, 16}));

    ASSERT_TRUE(cache.addSpriteFramesWithFile("a.plist"));
    EXPECT_NE(cache.frame("plain.png"), nullptr);
    EXPECT_NE(cache.frame("trimmed.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovingAnAtlasKeepsFramesThatLaterReplacedItsOwn) {
    folder_.write("a.plist", atlasPlist(2, {plainFrame, trimmedFrame}, "sheet.png"));
    FrameEntry replacement = trimmedFrame;
    // Only the position differs, x 40 instead of 16, so the region tells which atlas the frame
    // came from.
    replacement.rect = "{{40,10},{10,12}}";
    folder_.write("b.plist", atlasPlist(2, {replacement}, "sheet.png"));
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("a.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("b.plist"));
    // Removal cannot go by name alone: a.plist also listed trimmed.png, but the frame now under
    // that name belongs to b.plist.
    cache.removeSpriteFramesFromFile("a.plist");
    LogCapture quiet;
    EXPECT_EQ(cache.frame("plain.png"), nullptr);
    ASSERT_NE(cache.frame("trimmed.png"), nullptr) << "b.plist's frame must stay";
    EXPECT_EQ(cache.frame("trimmed.png")->region(), (Rect{40, 10, 10, 12}));
}

TEST_F(SpriteFrameCacheTest, UnknownFrameIsLoggedOnceWithTheLoadedAtlases) {
    folder_.write("a.plist", atlasPlist(2, {plainFrame}, "sheet.png"));
    folder_.write("b.plist", atlasPlist(3, {turnedFrame}, "sheet.png"));
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("a.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("b.plist"));
    LogCapture log;
    // Repeats the lookup as a game loop would, 60 times. Each call returns null, but only the
    // first may log, or a single wrong name would flood the log.
    for (int frameNumber = 0; frameNumber < 60; ++frameNumber) {
        EXPECT_EQ(cache.frame("nope.png"), nullptr);
    }
    // The limit is kept for each name, so a second unknown name still gets its own line.
    EXPECT_EQ(cache.frame("other.png"), nullptr);
    const auto& lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("nope.png") != std::string::npos;
                            }),
              1)
        << log.all();
    EXPECT_TRUE(log.hasLineWith(
        {"engine: unknown sprite frame \"nope.png\" (loaded atlases: a.plist, b.plist)"}))
        << log.all();
    EXPECT_TRUE(log.hasLineWith({"\"other.png\""})) << log.all();
}

TEST_F(SpriteFrameCacheTest, FramesAddedByHandAreFoundAndRemovedByName) {
    // A 4x4 texture with four bytes per pixel needs 4 * 4 * 4 = 64 bytes.
    auto* texture = new engine::Texture("hand", 4, 4, std::vector<std::uint8_t>(64, 255));
    auto* made = new SpriteFrame("hand.png", texture, {0, 0, 4, 4}, false, {}, {4, 4});
    // The frame holds the texture by now, so the creator's reference can go. The same order
    // applies to made below: it is handed to the cache first and released after, since releasing
    // it first would drop its last reference.
    texture->release();
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    cache.addSpriteFrame(made, "hand.png");
    made->release();
    ASSERT_EQ(cache.frame("hand.png"), made);
    EXPECT_EQ(made->referenceCount(), 1) << "the cache's reference";
    // This gives up the last reference, so made must not be used from here on; the check that
    // follows goes by name.
    cache.removeSpriteFrameByName("hand.png");
    LogCapture quiet;
    EXPECT_EQ(cache.frame("hand.png"), nullptr);
}
