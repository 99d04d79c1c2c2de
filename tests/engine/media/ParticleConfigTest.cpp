/*
 * Checks that particle plists load into a ParticleConfig with the right values, that faulty ones
 * are refused with a log line naming the file and the field, and that blend factor pairs map to a
 * BlendMode. The loading tests start from the field map of gravityEmitter(), change entries, let
 * particlePlist() turn the map into XML, write that to a temporary folder and read it back by
 * name. A texture comes either from base64 text inside the plist or from an image in that folder.
 * The fixture empties the shared TextureCache after each test, so images do not carry over.
 */
#include "engine/media/ParticleConfig.h"

#include "MediaFixtures.h"
#include "engine/media/TextureCache.h"

#include <gtest/gtest.h>
#include <map>

using engine::BlendMode;
using engine::ParticleConfig;
using namespace media_fixtures;

namespace {

using Fields = std::map<std::string, std::string>;

// A value has to be a complete XML element with its own tags, because it goes into the text as it
// stands. Nothing is escaped, so a stray ampersand in a key or value would break the document. The
// map sorts its keys, so fields come out alphabetically, not in the order a test set them.
std::string particlePlist(const Fields& fields) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : fields) {
        text.append("<key>").append(key).append("</key>").append(value).append("\n");
    }
    return text + "</dict>\n</plist>\n";
}

std::string embedded(const std::vector<std::uint8_t>& bytes) {
    return "<string>" + base64(bytes) + "</string>";
}

// A gravity emitter as an editor writes it, numbers in all three spellings.
Fields gravityEmitter() {
    // There is no emissionRate here, so the loader derives it: 50 particles / 2 seconds = 25.
    // There is no embedded image either, so a test must add textureImageData or write the named
    // texture file before this map can load.
    return {
        {"emitterType", "<real>0</real>"},
        {"maxParticles", "<integer>50</integer>"},
        {"duration", "<real>-1</real>"},
        {"particleLifespan", "<real>2</real>"},
        {"particleLifespanVariance", "<string>0.5</string>"},
        {"angle", "<real>90</real>"},
        {"angleVariance", "<integer>10</integer>"},
        {"speed", "<real>100</real>"},
        {"speedVariance", "<real>20</real>"},
        {"gravityx", "<real>0.5</real>"},
        {"gravityy", "<real>-50</real>"},
        {"radialAcceleration", "<real>1</real>"},
        {"radialAccelVariance", "<real>2</real>"},
        {"tangentialAcceleration", "<real>3</real>"},
        {"tangentialAccelVariance", "<real>4</real>"},
        {"sourcePositionVariancex", "<real>5</real>"},
        {"sourcePositionVariancey", "<real>6</real>"},
        {"startParticleSize", "<real>32</real>"},
        {"startParticleSizeVariance", "<real>4</real>"},
        {"finishParticleSize", "<real>-1</real>"},
        {"rotationStart", "<real>0</real>"},
        {"rotationEnd", "<real>180</real>"},
        {"startColorRed", "<real>1</real>"},
        {"startColorGreen", "<real>0.5</real>"},
        {"startColorBlue", "<real>0.25</real>"},
        {"startColorAlpha", "<real>1</real>"},
        {"startColorVarianceAlpha", "<real>0.125</real>"},
        {"finishColorAlpha", "<real>0</real>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"textureFileName", "<string>spark.png</string>"},
    };
}

// Members are built in the order of their declaration, so folder_ must stand before root_, which
// takes folder_.path(). They are destroyed in reverse, after the destructor's body has emptied the
// texture cache.
class ParticleConfigTest : public ::testing::Test {
  protected:
    ParticleConfigTest() : root_(folder_.path()) {}
    ~ParticleConfigTest() override { engine::TextureCache::instance().removeAll(); }

    // The name is both the path written inside folder_ and the path given to loadFile, which works
    // while root_ is in force. It may include a subfolder, as in fx/ring.plist. The result is
    // empty when loading fails, so callers assert on it before they read a field.
    std::optional<ParticleConfig> load(const std::string& name, const Fields& fields) {
        folder_.write(name, particlePlist(fields));
        return ParticleConfig::loadFile(name);
    }

    // The sides differ so that a swapped width and height would show in the size checks.
    const std::vector<std::uint8_t> png_ = encodePng(2, 3, quarterPixels(2, 3));
    TempFolder folder_;
    ResourceRootScope root_;
};

} // namespace

TEST_F(ParticleConfigTest, GravityEmitterWithEmbeddedGzipImage) {
    Fields fields = gravityEmitter();
    // This test never writes spark.png, so the texture can only come from these bytes: base64 text
    // that decodes to gzip, which inflates to a PNG.
    fields["textureImageData"] = embedded(gzip(png_));
    const auto config = load("burst.plist", fields);
    ASSERT_TRUE(config);
    // All values are compared as float with exact equality. That holds because inputs such as 0.5
    // and 0.125 have exact binary forms and 50 / 2 is exactly 25; a derived value that does not
    // divide evenly could miss by a rounding step.
    const struct {
        const char* name;
        float got;
        float expected;
    } values[] = {
        {"maxParticles", static_cast<float>(config->maxParticles), 50},
        {"duration", config->duration, -1},
        {"emissionRate (maxParticles / particleLifespan)", config->emissionRate, 25},
        {"particleLifespanVariance", config->lifespanVariance, 0.5f},
        {"angleVariance", config->angleVariance, 10},
        {"speed", config->speed, 100},
        {"gravityx", config->gravity.x, 0.5f},
        {"gravityy", config->gravity.y, -50},
        {"radialAccelVariance", config->radialAccelerationVariance, 2},
        {"tangentialAccelVariance", config->tangentialAccelerationVariance, 4},
        {"sourcePositionVariancey", config->sourcePositionVariance.y, 6},
        {"startParticleSize", config->startSize, 32},
        {"finishParticleSize", config->finishSize, ParticleConfig::finishSizeSameAsStart},
        {"rotationEnd", config->rotationEnd, 180},
        {"startColorGreen", config->startColor.g, 0.5f},
        {"startColorVarianceAlpha", config->startColorVariance.a, 0.125f},
        {"finishColorAlpha", config->finishColor.a, 0},
        {"finishColorRed (absent: default)", config->finishColor.r, 1},
    };
    for (const auto& v : values) {
        EXPECT_EQ(v.got, v.expected) << v.name << ": expected " << v.expected << ", got " << v.got;
    }
    EXPECT_EQ(config->emitterType, ParticleConfig::EmitterType::Gravity);
    EXPECT_EQ(config->blendMode, BlendMode::Additive);
    EXPECT_EQ(config->textureFileName, "spark.png");
    ASSERT_TRUE(config->texture) << "the embedded image wins over a file that is not there";
    EXPECT_EQ(config->texture->pixelWidth(), 2);
    EXPECT_EQ(config->texture->pixelHeight(), 3);
}

TEST_F(ParticleConfigTest, RadialEmitterWithTextureBesideThePlist) {
    Fields fields = gravityEmitter();
    // The gravity fields stay in the map, so this also shows that a radial emitter carrying speed
    // and gravity entries still loads.
    fields["emitterType"] = "<integer>1</integer>";
    fields["maxRadius"] = "<real>80</real>";
    fields["maxRadiusVariance"] = "<real>8</real>";
    fields["minRadius"] = "<string>10</string>";
    fields["rotatePerSecond"] = "<real>-90</real>";
    // Left to the loader, the rate would be 50 / 2 = 25, so a result of 7 can only come from this
    // entry.
    fields["emissionRate"] = "<real>7</real>";
    fields["blendFuncSource"] = "<integer>1</integer>";
    fields["blendFuncDestination"] = "<integer>771</integer>";
    // Both images share a name but not a width, 8 at the root and 4 in fx, so the width tells
    // which one was loaded.
    folder_.write("spark.png", encodePng(8, 8, quarterPixels(8, 8)));
    folder_.write("fx/spark.png", encodePng(4, 4, quarterPixels(4, 4)));
    const auto config = load("fx/ring.plist", fields);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->emitterType, ParticleConfig::EmitterType::Radial);
    EXPECT_EQ(config->maxRadius, 80);
    EXPECT_EQ(config->maxRadiusVariance, 8);
    EXPECT_EQ(config->minRadius, 10);
    EXPECT_EQ(config->rotatePerSecond, -90);
    EXPECT_EQ(config->emissionRate, 7) << "a given emissionRate is used as it is";
    EXPECT_EQ(config->blendMode, BlendMode::Premultiplied);
    ASSERT_TRUE(config->texture);
    EXPECT_EQ(config->texture->pixelWidth(), 4) << "the texture beside the plist comes first";
}

TEST_F(ParticleConfigTest, EmbeddedImageMayBeUncompressedOrInData) {
    Fields fields = gravityEmitter();
    // The decoded bytes are the PNG itself, without gzip around it. As spark.png does not exist
    // here, the load can succeed only if this image was read.
    fields["textureImageData"] = embedded(png_);
    ASSERT_TRUE(load("raw.plist", fields));
    fields["textureImageData"] = "<data>" + base64(gzip(png_)) + "</data>";
    const auto config = load("data.plist", fields);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->texture->pixelHeight(), 3);
}

// No case writes spark.png, so a bad number has to be reported by its own field name even though
// the texture could not be found either.
TEST_F(ParticleConfigTest, MalformedFilesNameTheFileAndTheField) {
    std::vector<std::uint8_t> damaged = gzip(png_);
    // The flips begin past gzip's 10-byte fixed header and stop short of its 8-byte trailer, so
    // the data is still recognized as gzip and fails while inflating. XOR with a nonzero value
    // changes each byte it touches. Writing i + 12 on the left avoids the unsigned wrap that
    // size() - 12 would give for a short buffer.
    for (std::size_t i = 12; i + 12 < damaged.size(); i += 3) {
        damaged[i] ^= 0x5a;
    }
    const std::vector<std::uint8_t> whole = gzip(png_);
    // The first half keeps the header and intact data, so the fault here is a stream that ends too
    // early, which has its own message.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
    // Twenty mebibytes of zeros pack into a few kilobytes.
    const std::vector<std::uint8_t> bomb = gzip(std::vector<std::uint8_t>(20u << 20, 0));
    // The packed size stays small while the inflated size is 20 * 1048576 = 20971520 bytes, above
    // the limit of 16777216 named in the expected message. The limit therefore has to be applied
    // to the output as it grows, not to the input.
    ASSERT_LT(bomb.size(), 100000u);

    // Each call starts from a fresh gravityEmitter(), so the changes of one case do not reach the
    // next. Removals come after changes, so a key in both lists ends up absent.
    auto with = [](std::initializer_list<std::pair<const std::string, std::string>> changes,
                   std::initializer_list<std::string> removed = {}) {
        Fields fields = gravityEmitter();
        for (const auto& [key, value] : changes) {
            fields[key] = value;
        }
        for (const std::string& key : removed) {
            fields.erase(key);
        }
        return particlePlist(fields);
    };
    // Several rows sit just beside an accepted value: duration -1 loads but -5 does not, emitter
    // types 0 and 1 load but 2 does not, and a number in a string loads but a word does not. 1e300
    // is a finite double that no float can hold. A lifespan of 0 without a rate leaves 50 / 0 to
    // derive the rate from.
    const struct {
        const char* label;
        std::string text;
        std::vector<std::string> fragments;
    } cases[] = {
        {"not XML", "<plist><dict><key>maxParticles", {"not XML"}},
        {"root is an array", "<plist><array/></plist>", {"not a dictionary"}},
        {"corrupt base64",
         with({{"textureImageData", "<string>H4sI@@@@</string>"}}),
         {"\"textureImageData\"", "base64"}},
        {"damaged gzip",
         with({{"textureImageData", embedded(damaged)}}),
         {"\"textureImageData\"", "damaged"}},
        {"gzip cut short",
         with({{"textureImageData", embedded(cut)}}),
         {"\"textureImageData\"", "cut short"}},
        {"gzip of no image",
         with({{"textureImageData", embedded(gzip({'n', 'o', ' ', 'p', 'n', 'g'}))}}),
         {"\"textureImageData\"", "readable image"}},
        {"gzip bomb",
         with({{"textureImageData", embedded(bomb)}}),
         {"\"textureImageData\"", "inflates past 16777216"}},
        {"word for a number",
         with({{"speed", "<string>fast</string>"}}),
         {"\"speed\"", "<string> \"fast\"", "not a number"}},
        {"array for a number", with({{"angle", "<array/>"}}), {"\"angle\"", "not a number"}},
        {"missing maxParticles", with({}, {"maxParticles"}), {"\"maxParticles\"", "missing"}},
        {"too many particles",
         with({{"maxParticles", "<integer>10000000</integer>"}}),
         {"\"maxParticles\""}},
        {"fractional maxParticles",
         with({{"maxParticles", "<real>2.5</real>"}}),
         {"\"maxParticles\""}},
        {"unknown emitter", with({{"emitterType", "<integer>2</integer>"}}), {"\"emitterType\""}},
        {"bad duration", with({{"duration", "<real>-5</real>"}}), {"\"duration\""}},
        {"huge number", with({{"gravityy", "<real>1e300</real>"}}), {"\"gravityy\"", "range"}},
        {"no lifespan, no rate",
         with({{"particleLifespan", "<real>0</real>"}}),
         {"\"particleLifespan\""}},
        {"negative rate", with({{"emissionRate", "<real>-3</real>"}}), {"\"emissionRate\""}},
        {"no texture at all", with({}, {"textureFileName"}), {"\"textureFileName\"", "missing"}},
        {"texture file absent",
         with({{"textureFileName", "<string>nowhere.png</string>"}}),
         {"\"textureFileName\"", "nowhere.png"}},
        {"blend factor a word",
         with({{"blendFuncSource", "<string>ONE</string>"}}),
         {"\"blendFuncSource\""}},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A new name for each case, bad0.plist, bad1.plist and so on, ties a log line to the case
        // that caused it.
        const std::string name = "bad" + std::to_string(index++) + ".plist";
        folder_.write(name, c.text);
        // The capture lives for one pass of the loop, so lines from earlier cases cannot satisfy
        // this one. Fragments are looked up one at a time, each together with the file name.
        LogCapture log;
        EXPECT_FALSE(ParticleConfig::loadFile(name)) << c.label << ": expected failure";
        for (const std::string& fragment : c.fragments) {
            EXPECT_TRUE(log.hasLineWith({"particle file \"" + name + "\"", fragment}))
                << c.label << ": expected a line naming " << name << " with \"" << fragment
                << "\", got:\n"
                << log.all();
        }
    }
    LogCapture log;
    EXPECT_FALSE(ParticleConfig::loadFile("absent.plist"));
    EXPECT_TRUE(log.hasLineWith({"absent.plist"})) << log.all();
}

// The mapping depends on the pair, not on one factor: source 1 gives Premultiplied with 771,
// Additive with 1 and Opaque with 0. The pair 774/0 shows that a combination without a mode of its
// own still gets one, Alpha, instead of an error.
TEST(ParticleBlendTest, GlFactorPairsMapToTheClosestMode) {
    const struct {
        int source, destination;
        BlendMode expected;
    } cases[] = {
        {770, 771, BlendMode::Alpha},  {1, 771, BlendMode::Premultiplied},
        {770, 1, BlendMode::Additive}, {1, 1, BlendMode::Additive},
        {1, 0, BlendMode::Opaque},     {774, 0, BlendMode::Alpha},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParticleConfig::blendModeFor(c.source, c.destination), c.expected)
            << c.source << "/" << c.destination << ": expected mode "
            << static_cast<int>(c.expected) << ", got "
            << static_cast<int>(ParticleConfig::blendModeFor(c.source, c.destination));
    }
}
