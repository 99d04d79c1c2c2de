#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/media/Texture.h"
#include "engine/render/Quad.h"

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

// An emitter as particle editors write it in their .plist files. Angles in degrees
// (counter-clockwise, 0 = +x), lengths in design units, times in seconds, colours 0..1.
// Each value has a variance: a particle takes value + variance * r, r uniform in [-1, 1].
struct ParticleConfig {
    enum class EmitterType { Gravity = 0, Radial = 1 };

    EmitterType emitterType = EmitterType::Gravity;
    int maxParticles = 0;
    float duration = -1;    // -1: emits forever
    float emissionRate = 0; // particles per second
    float lifespan = 0, lifespanVariance = 0;
    float angle = 0, angleVariance = 0;
    // sourcePosition is where the editor showed the emitter; a system emits from its own node
    // position, spread by sourcePositionVariance.
    Vec2 sourcePosition, sourcePositionVariance;

    // Gravity emitters.
    Vec2 gravity;
    float speed = 0, speedVariance = 0;
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;

    // Radial emitters: a particle starts at maxRadius and moves to minRadius over its life
    // while turning by rotatePerSecond.
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;

    float startSize = 0, startSizeVariance = 0;
    float finishSize = 0, finishSizeVariance = 0; // finishSize -1: keeps the start size
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    Color4F startColor, startColorVariance{0, 0, 0, 0};
    Color4F finishColor, finishColorVariance{0, 0, 0, 0};

    // GL blend factors as written (1 ONE, 770 SRC_ALPHA, 771 ONE_MINUS_SRC_ALPHA, ...) and
    // the renderer's mode closest to them.
    int blendSource = 770, blendDestination = 771;
    BlendMode blendMode = BlendMode::Alpha;

    std::string textureFileName;
    RefPtr<Texture> texture; // from textureImageData when present, else by textureFileName

    static constexpr float finishSizeSameAsStart = -1;
    // Inflated embedded images larger than this are refused (a tiny file must not claim
    // gigabytes).
    static constexpr std::size_t maxEmbeddedImageBytes = 16u << 20;
    static constexpr int maxParticlesLimit = 100000;

    // Loads through the file search paths; nullopt with a log line naming the file and the
    // field when it is missing or malformed or has no usable texture.
    [[nodiscard]] static std::optional<ParticleConfig> loadFile(const std::string& plist);
    // The same from bytes already read; `plistName` names the file in logs and is where a
    // texture file name is looked for next to.
    [[nodiscard]] static std::optional<ParticleConfig>
    loadData(const char* bytes, std::size_t size, const std::string& plistName,
             const std::string& resolvedPlistPath = {});

    // The renderer mode for a pair of GL blend factors (SRC_ALPHA/ONE_MINUS_SRC_ALPHA is
    // Alpha, ONE/ONE_MINUS_SRC_ALPHA Premultiplied, x/ONE Additive, ONE/ZERO Opaque).
    [[nodiscard]] static BlendMode blendModeFor(int source, int destination);
};

} // namespace engine
