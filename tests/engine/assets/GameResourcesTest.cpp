/*
 * Checks that the built resources agree with both the asset manifest and the names written in the
 * game's source. The manifest is parsed into atlases, frames and file names, while a
 * regular-expression scan of the Classes folder collects the names the code mentions. The fixture
 * points the process-wide FileUtils at the resource folder and empties the shared frame cache; the
 * tests then load the atlases, look the files up and compare the two sets of names.
 */
#include "engine/base/ContentScale.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct Manifest {
    std::vector<std::string> atlases;
    struct Frame {
        std::string atlas, name;
        float width, height;
    };
    std::vector<Frame> frames;
    std::vector<std::string> files; // sounds and other files, by the name the game uses
};

// Reads one entry per line, the first word giving its kind; blank lines and other kinds are
// skipped. A manifest that cannot be opened gives an empty result, not an error, so tests have to
// check for that.
Manifest readManifest() {
    Manifest manifest;
    std::ifstream in(fs::path(CLOUDSTEPPER_SOURCE_DIR) / "assets" / "manifest.txt");
    std::string line;
    std::string atlas;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "atlas") {
            words >> atlas;
            manifest.atlases.push_back(atlas);
        } else if (kind == "frame") {
            // A frame line does not name its atlas: it belongs to the last atlas line above it, so
            // the order of lines matters.
            Manifest::Frame frame{atlas, "", 0, 0};
            words >> frame.name >> frame.width >> frame.height;
            manifest.frames.push_back(frame);
        } else if (kind == "sound" || kind == "file") {
            std::string name;
            words >> name;
            // Only the last path component is kept, so "sounds/a.mp3" is stored as "a.mp3" and has
            // to be found through the search paths.
            manifest.files.push_back(fs::path(name).filename().string());
        }
    }
    return manifest;
}

// Every resource name written in the game's code, as a string literal.
std::set<std::string> namesInGameCode() {
    // Group 1 is the name without its quotes. The closing quote must follow the extension
    // directly, and % is allowed so that numbered names such as "n_%d.png" match too.
    static const std::regex literal(R"re("([A-Za-z0-9_/%.]+\.(png|mp3|plist|ttf))")re");
    std::set<std::string> names;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(CLOUDSTEPPER_SOURCE_DIR) / "Classes")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
            names.insert((*it)[1].str());
        }
    }
    return names;
}

class GameResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_TRUE(fs::is_directory(CLOUDSTEPPER_RESOURCES))
            << CLOUDSTEPPER_RESOURCES << " is missing: build the `resources` target";
        FileUtils::instance().setResourceRoot(CLOUDSTEPPER_RESOURCES);
        FileUtils::instance().setSearchPaths(
            {"particle", "images", "data", "fonts", "sounds", "images/patterns"});
        setContentScaleFactor(2);
        // The cache outlives a single test, so frames left by an earlier one could hide an atlas
        // that fails to load.
        SpriteFrameCache::instance().removeAll();
    }
    void TearDown() override {
        SpriteFrameCache::instance().removeAll();
        FileUtils::instance().setSearchPaths({});
        setContentScaleFactor(1);
    }

    Manifest manifest = readManifest();
};

} // namespace

TEST_F(GameResourcesTest, EveryAtlasLoadsThroughTheEngineWithItsFramesAtTheirSizes) {
    ASSERT_FALSE(manifest.frames.empty());
    for (const std::string& atlas : manifest.atlases) {
        EXPECT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(atlas)) << atlas;
    }
    for (const Manifest::Frame& expected : manifest.frames) {
        SpriteFrame* frame = SpriteFrameCache::instance().frame(expected.name);
        // Fatal, because the next check dereferences the frame.
        ASSERT_NE(frame, nullptr) << expected.name << " of " << expected.atlas;
        // The manifest holds design units and the loaded size is twice that: an entry of 24 by 30
        // must load as 48 by 60.
        EXPECT_EQ(frame->originalSize(), (Size{expected.width * 2, expected.height * 2}))
            << expected.name << ": expected " << expected.width << "x" << expected.height
            << " design units";
    }
}

TEST_F(GameResourcesTest, EverySoundFontAndFileIsFoundThroughTheSearchPaths) {
    for (const std::string& file : manifest.files) {
        EXPECT_FALSE(FileUtils::instance().fullPathForFilename(file).empty()) << file;
    }
    EXPECT_FALSE(FileUtils::instance().fullPathForFilename("fonts/Tanpel_Basic.ttf").empty());
}

TEST_F(GameResourcesTest, EveryNameTheGameCodeUsesIsInTheResources) {
    std::set<std::string> known(manifest.files.begin(), manifest.files.end());
    for (const Manifest::Frame& frame : manifest.frames) {
        known.insert(frame.name);
    }
    for (const std::string& atlas : manifest.atlases) {
        known.insert(atlas);
        // Screens name their atlas's texture to unload it.
        known.insert(fs::path(atlas).filename().replace_extension(".png").string());
    }
    known.insert("fonts/Tanpel_Basic.ttf");
    known.insert("result.png"); // the name of a screen capture the game writes, not a resource

    const std::set<std::string> used = namesInGameCode();
    // An empty scan would let the loop below pass without checking anything.
    ASSERT_FALSE(used.empty());
    for (const std::string& name : used) {
        if (name.find("%d") == std::string::npos) {
            EXPECT_TRUE(known.count(name))
                << "the game names \"" << name << "\" but no resource has that name";
            continue;
        }
        // A numbered name: its first index must exist.
        int found = 0;
        for (int index = 0; index <= 9; ++index) {
            std::string expanded = name;
            // Replaces the two characters of "%d" with one digit, so "n_%d.png" is tried as
            // "n_0.png" to "n_9.png". A set counts 0 or 1 for each, and one match is enough.
            expanded.replace(expanded.find("%d"), 2, std::to_string(index));
            found += static_cast<int>(known.count(expanded));
        }
        EXPECT_GT(found, 0) << "no resource matches the numbered name \"" << name << "\"";
    }
}
