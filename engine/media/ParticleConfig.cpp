/*
 * Turns a particle editor's plist into a ParticleConfig with its texture. loadFile finds and reads
 * the file and hands the bytes to loadData, which parses them, copies the fields through a Reader,
 * checks and converts them, and loads the texture last. The first problem is logged under the
 * plist's name and ends the load with nullopt, so a caller never receives a half-filled config.
 * Values left out of the file keep the defaults of ParticleConfig, apart from the two required
 * fields and the emission rate, which can be derived.
 */
#include "engine/media/ParticleConfig.h"

#include "engine/base/Log.h"
#include "engine/media/PropertyList.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/FileUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace engine {

namespace {

constexpr int glZero = 0;
constexpr int glOne = 1;
constexpr int glSrcAlpha = 770;
constexpr int glOneMinusSrcAlpha = 771;

// Names a value's type the way it is spelled in the plist, for error messages. Booleans are
// described in words because they have two elements, <true/> and <false/>.
const char* typeName(const PropertyList& value) {
    switch (value.type()) {
    case PropertyList::Type::String:
        return "<string>";
    case PropertyList::Type::Integer:
        return "<integer>";
    case PropertyList::Type::Real:
        return "<real>";
    case PropertyList::Type::Boolean:
        return "a boolean";
    case PropertyList::Type::Data:
        return "<data>";
    case PropertyList::Type::Date:
        return "<date>";
    case PropertyList::Type::Array:
        return "<array>";
    case PropertyList::Type::Dictionary:
        return "<dict>";
    }
    return "?";
}

// Inflates zlib or gzip data (the header is detected), refusing output past `limit`.
bool inflateCapped(const std::vector<std::uint8_t>& input, std::size_t limit,
                   std::vector<std::uint8_t>& output, std::string& problem) {
    z_stream stream{};
    // 15 selects the largest window and adding 32 turns on detection of a zlib or gzip header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        problem = "zlib cannot start";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(input.data()); // zlib's API is not const-correct
    stream.avail_in = static_cast<uInt>(input.size());
    output.clear();
    std::uint8_t chunk[16384];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // The same stack chunk is refilled on each pass, and its contents are copied to output
        // before the next one.
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR means inflate could make no progress, which here comes from input that ended
        // early. Other failures count as damage, and msg may be null, hence the fallback text.
        if (status != Z_OK && status != Z_STREAM_END) {
            problem = status == Z_BUF_ERROR ? "gzip data is cut short"
                                            : std::string("gzip data is damaged (") +
                                                  (stream.msg ? stream.msg : "zlib error") + ")";
            inflateEnd(&stream);
            return false;
        }
        const std::size_t produced = sizeof chunk - stream.avail_out;
        // Tested before the chunk is appended, so output never grows beyond the limit. Reaching it
        // exactly is allowed.
        if (output.size() + produced > limit) {
            problem = "gzip data inflates past " + std::to_string(limit) + " bytes";
            inflateEnd(&stream);
            return false;
        }
        output.insert(output.end(), chunk, chunk + produced);
        // Without this exit, a stream that has run out of input and gives no output could not
        // reach Z_STREAM_END.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            problem = "gzip data is cut short";
            inflateEnd(&stream);
            return false;
        }
    }
    inflateEnd(&stream);
    return true;
}

// Tells compressed data from a bare image. Gzip starts with 1f 8b. A zlib header has 8 in the low
// four bits of its first byte and is a multiple of 31 when read as a big-endian 16-bit number: 78
// 9c is 30876, or 31 * 996. PNG, JPEG and BMP signatures pass neither test.
bool looksLikeGzipOrZlib(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) {
        return true;
    }
    return bytes.size() >= 2 && (bytes[0] & 0x0f) == 8 && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

// Keeps the trailing slash so a file name can be appended directly: "fx/fire.plist" gives "fx/",
// and a path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads the fields of one emitter dictionary, logging the first bad one.
class Reader {
  public:
    // Both arguments are kept by reference, so they must outlive the reader.
    Reader(const PropertyList& root, const std::string& plistName)
        : root_(root), plistName_(plistName) {}

    // Missing fields keep `out`; a present field must be a finite number.
    bool number(const char* key, float& out) { return numberEither(key, nullptr, out); }

    // Looks under a second spelling when the first is absent. If both are present, `key` wins, and
    // a bad value there fails without trying the alternative. A null alternative means there is no
    // second spelling. Absence counts as success and leaves `out` alone, and errors name the
    // spelling that was found.
    bool numberEither(const char* key, const char* alternative, float& out) {
        const PropertyList* value = root_.find(key);
        const char* used = key;
        if (value == nullptr && alternative != nullptr) {
            value = root_.find(alternative);
            used = alternative;
        }
        if (value == nullptr) {
            return true;
        }
        // asNumber also parses numeric strings, so a <string> holding 12.5 is accepted. The text
        // is quoted in the error only when the value has some.
        const std::optional<double> number = value->asNumber();
        if (!number) {
            const std::string* text = value->asString();
            return fail(used, std::string("is ") + typeName(*value) +
                                  (text ? " \"" + *text + "\"" : std::string()) + ", not a number");
        }
        // Infinity and NaN can come out of the number parser, so they are stopped here. The 1e9
        // bound also keeps the value well inside float range.
        if (!std::isfinite(*number) || std::fabs(*number) > 1e9) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", *number);
            return fail(used, std::string("is out of range (") + shown + ")");
        }
        out = static_cast<float>(*number);
        return true;
    }

    // Presence is tested first because number() reports a missing field as success.
    bool required(const char* key, float& out) {
        if (root_.find(key) == nullptr) {
            return fail(key, "is missing");
        }
        return number(key, out);
    }

    // Reads four fields named by prefix plus channel, such as startColorRed. It stops at the first
    // bad channel, when earlier channels may already be written; loadData then drops the whole
    // config.
    bool color(const char* prefix, Color4F& out) {
        const std::string base(prefix);
        return number((base + "Red").c_str(), out.r) && number((base + "Green").c_str(), out.g) &&
               number((base + "Blue").c_str(), out.b) && number((base + "Alpha").c_str(), out.a);
    }

    // Returns false every time, so a check can log and fail in one return statement.
    bool fail(const char* key, const std::string& what) {
        LOG_WARN("engine", "particle file \"%s\": field \"%s\" %s", plistName_.c_str(), key,
                 what.c_str());
        return false;
    }

  private:
    const PropertyList& root_;
    const std::string& plistName_;
};

// The range test comes first and also rejects NaN, whose comparisons are false. With limits of 1
// and 100000, 250 passes while 250.5 and 0 do not.
bool isWholeNumberIn(float value, float low, float high) {
    return value >= low && value <= high && std::floor(value) == value;
}

// The embedded image, or the file named beside the plist or in the search paths.
Texture* loadTexture(const PropertyList& root, ParticleConfig& config, const std::string& plistName,
                     const std::string& resolvedPlistPath, Reader& reader) {
    // An embedded image takes precedence over textureFileName. It may be <data>, which is already
    // decoded, or a string that still holds base64.
    if (const PropertyList* embedded = root.find("textureImageData")) {
        std::vector<std::uint8_t> packed;
        if (const std::vector<std::uint8_t>* data = embedded->asData()) {
            packed = *data;
        } else if (const std::string* text = embedded->asString()) {
            if (!PropertyList::decodeBase64(*text, packed)) {
                reader.fail("textureImageData", "is not valid base64");
                return nullptr;
            }
        } else {
            reader.fail("textureImageData",
                        std::string("is ") + typeName(*embedded) + ", not base64 text or <data>");
            return nullptr;
        }
        // Empty embedded data is not an error; control falls through to the file name.
        if (!packed.empty()) {
            std::vector<std::uint8_t> image;
            std::string problem;
            if (!looksLikeGzipOrZlib(packed)) {
                image = std::move(packed); // some tools store the image uncompressed
            } else if (!inflateCapped(packed, ParticleConfig::maxEmbeddedImageBytes, image,
                                      problem)) {
                reader.fail("textureImageData", problem);
                return nullptr;
            }
            // The suffix gives the embedded image a name distinct from the plist's own path, as in
            // "fx/fire.plist#textureImageData". The resolved path is preferred, with the plist
            // name as fallback when loadData was called without one.
            const std::string key =
                (resolvedPlistPath.empty() ? plistName : resolvedPlistPath) + "#textureImageData";
            Texture* texture =
                TextureCache::instance().addImageData(image.data(), image.size(), key);
            // A present but unreadable embedded image fails the load, even if textureFileName is
            // also set.
            if (texture == nullptr) {
                reader.fail("textureImageData", "does not hold a readable image");
            }
            return texture;
        }
    }
    if (config.textureFileName.empty()) {
        reader.fail("textureFileName", "is missing (and there is no textureImageData)");
        return nullptr;
    }
    FileUtils& files = FileUtils::instance();
    // Without a resolved path there is no folder to look in, so the empty string skips the test
    // for a neighbouring file.
    const std::string beside = resolvedPlistPath.empty()
                                   ? std::string()
                                   : folderOf(resolvedPlistPath) + config.textureFileName;
    // A texture next to the plist wins over one of the same name elsewhere. If there is none, the
    // name is passed on as written.
    const std::string file =
        !beside.empty() && files.isFileExist(beside) ? beside : config.textureFileName;
    Texture* texture = TextureCache::instance().addImage(file);
    if (texture == nullptr) {
        reader.fail("textureFileName", "\"" + config.textureFileName + "\" cannot be loaded");
    }
    return texture;
}

} // namespace

// The order matters, because the third test accepts whatever source is paired with a destination
// of ONE. So 770/771 is Alpha, 1/771 Premultiplied, 770/1 and 1/1 Additive, and 1/0 Opaque. Pairs
// not listed fall back to Alpha.
BlendMode ParticleConfig::blendModeFor(int source, int destination) {
    if (source == glSrcAlpha && destination == glOneMinusSrcAlpha) {
        return BlendMode::Alpha;
    }
    if (source == glOne && destination == glOneMinusSrcAlpha) {
        return BlendMode::Premultiplied;
    }
    if (destination == glOne) {
        return BlendMode::Additive;
    }
    if (source == glOne && destination == glZero) {
        return BlendMode::Opaque;
    }
    return BlendMode::Alpha;
}

std::optional<ParticleConfig> ParticleConfig::loadFile(const std::string& plist) {
    FileUtils& files = FileUtils::instance();
    const std::string fullPath = files.fullPathForFilename(plist);
    if (fullPath.empty()) {
        LOG_WARN("engine", "particle file \"%s\": no such file in the search paths", plist.c_str());
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = files.readFile(fullPath);
    if (!bytes) {
        LOG_WARN("engine", "particle file \"%s\": cannot read %s", plist.c_str(), fullPath.c_str());
        return std::nullopt;
    }
    // The name as given serves the log lines, while the full path locates the texture's folder.
    return loadData(reinterpret_cast<const char*>(bytes->data()), bytes->size(), plist, fullPath);
}

std::optional<ParticleConfig> ParticleConfig::loadData(const char* bytes, std::size_t size,
                                                       const std::string& plistName,
                                                       const std::string& resolvedPlistPath) {
    std::string error;
    const std::optional<PropertyList> root = PropertyList::parse(bytes, size, error);
    if (!root) {
        LOG_WARN("engine", "particle file \"%s\": %s", plistName.c_str(), error.c_str());
        return std::nullopt;
    }
    if (!root->isDictionary()) {
        LOG_WARN("engine", "particle file \"%s\": the root is not a dictionary", plistName.c_str());
        return std::nullopt;
    }
    // The reader borrows root and plistName, which both live until this function returns.
    Reader reader(*root, plistName);
    ParticleConfig config;
    // Reader yields floats, so the integer and enum fields go through locals and are converted
    // only after their checks below.
    float emitterType = 0;
    float maxParticles = 0;
    float blendSource = static_cast<float>(config.blendSource);
    float blendDestination = static_cast<float>(config.blendDestination);
    // This starting value is not used as a rate: the presence of the key decides further down
    // whether emissionRate is taken from the file.
    float emissionRate = -1;
    // The && chain stops at the first bad field, so one failure gives one log line. Only
    // maxParticles and particleLifespan must be present.
    const bool fieldsRead =
        reader.number("emitterType", emitterType) &&
        reader.required("maxParticles", maxParticles) &&
        reader.number("duration", config.duration) &&
        reader.required("particleLifespan", config.lifespan) &&
        reader.number("particleLifespanVariance", config.lifespanVariance) &&
        reader.number("angle", config.angle) &&
        reader.number("angleVariance", config.angleVariance) &&
        reader.number("speed", config.speed) &&
        reader.number("speedVariance", config.speedVariance) &&
        reader.number("gravityx", config.gravity.x) &&
        reader.number("gravityy", config.gravity.y) &&
        reader.number("radialAcceleration", config.radialAcceleration) &&
        reader.numberEither("radialAccelerationVariance", "radialAccelVariance",
                            config.radialAccelerationVariance) &&
        reader.number("tangentialAcceleration", config.tangentialAcceleration) &&
        reader.numberEither("tangentialAccelerationVariance", "tangentialAccelVariance",
                            config.tangentialAccelerationVariance) &&
        reader.number("sourcePositionx", config.sourcePosition.x) &&
        reader.number("sourcePositiony", config.sourcePosition.y) &&
        reader.number("sourcePositionVariancex", config.sourcePositionVariance.x) &&
        reader.number("sourcePositionVariancey", config.sourcePositionVariance.y) &&
        reader.number("startParticleSize", config.startSize) &&
        reader.number("startParticleSizeVariance", config.startSizeVariance) &&
        reader.number("finishParticleSize", config.finishSize) &&
        reader.number("finishParticleSizeVariance", config.finishSizeVariance) &&
        reader.number("rotationStart", config.rotationStart) &&
        reader.number("rotationStartVariance", config.rotationStartVariance) &&
        reader.number("rotationEnd", config.rotationEnd) &&
        reader.number("rotationEndVariance", config.rotationEndVariance) &&
        reader.color("startColor", config.startColor) &&
        reader.color("startColorVariance", config.startColorVariance) &&
        reader.color("finishColor", config.finishColor) &&
        reader.color("finishColorVariance", config.finishColorVariance) &&
        reader.number("blendFuncSource", blendSource) &&
        reader.number("blendFuncDestination", blendDestination) &&
        reader.number("maxRadius", config.maxRadius) &&
        reader.number("maxRadiusVariance", config.maxRadiusVariance) &&
        reader.number("minRadius", config.minRadius) &&
        reader.number("minRadiusVariance", config.minRadiusVariance) &&
        reader.number("rotatePerSecond", config.rotatePerSecond) &&
        reader.number("rotatePerSecondVariance", config.rotatePerSecondVariance) &&
        reader.number("emissionRate", emissionRate);
    if (!fieldsRead) {
        return std::nullopt;
    }
    // Exact comparison is fine because 0 and 1 are exact floats; 0.5 is refused rather than
    // rounded.
    if (emitterType != 0 && emitterType != 1) {
        reader.fail("emitterType", "is not 0 (gravity) or 1 (radial)");
        return std::nullopt;
    }
    config.emitterType = emitterType == 0 ? EmitterType::Gravity : EmitterType::Radial;
    // Checked before the cast to int, so fractions are refused instead of cut off. Floats hold
    // whole numbers of this size exactly.
    if (!isWholeNumberIn(maxParticles, 1, static_cast<float>(maxParticlesLimit))) {
        reader.fail("maxParticles",
                    "must be a whole number from 1 to " + std::to_string(maxParticlesLimit));
        return std::nullopt;
    }
    config.maxParticles = static_cast<int>(maxParticles);
    // -1 is the one negative value with a meaning, so -2 or -0.5 is an error.
    if (config.duration < 0 && config.duration != -1) {
        reader.fail("duration", "must be -1 (forever) or at least 0");
        return std::nullopt;
    }
    // Zero passes here, but is refused below if the rate has to be derived from it.
    if (config.lifespan < 0) {
        reader.fail("particleLifespan", "is negative");
        return std::nullopt;
    }
    // When both factors are bad, the message names the source.
    if (!isWholeNumberIn(blendSource, 0, 65535) || !isWholeNumberIn(blendDestination, 0, 65535)) {
        reader.fail(isWholeNumberIn(blendSource, 0, 65535) ? "blendFuncDestination"
                                                           : "blendFuncSource",
                    "is not a GL blend factor");
        return std::nullopt;
    }
    config.blendSource = static_cast<int>(blendSource);
    config.blendDestination = static_cast<int>(blendDestination);
    config.blendMode = blendModeFor(config.blendSource, config.blendDestination);
    // Testing for the key rather than the value lets an explicit 0 stand. Without the key, the
    // rate is the one that emits maxParticles over one lifespan: 200 particles living 4 seconds
    // give 50 per second. The lifespan must then be above 0 to avoid dividing by zero.
    if (root->find("emissionRate") != nullptr) {
        if (emissionRate < 0) {
            reader.fail("emissionRate", "is negative");
            return std::nullopt;
        }
        config.emissionRate = emissionRate;
    } else if (config.lifespan > 0) {
        config.emissionRate = static_cast<float>(config.maxParticles) / config.lifespan;
    } else {
        reader.fail("particleLifespan", "must be above 0 when there is no emissionRate");
        return std::nullopt;
    }
    // A wrong type is an error even when an embedded image would make the name unnecessary.
    if (const PropertyList* name = root->find("textureFileName")) {
        if (name->asString() == nullptr) {
            reader.fail("textureFileName", std::string("is ") + typeName(*name) + ", not a string");
            return std::nullopt;
        }
        config.textureFileName = *name->asString();
    }
    // Must follow the assignment of textureFileName, which loadTexture reads from config. Loading
    // last also means a plist with bad fields does not touch the texture cache.
    config.texture = loadTexture(*root, config, plistName, resolvedPlistPath, reader);
    if (!config.texture) {
        return std::nullopt;
    }
    return config;
}

} // namespace engine
