/*
 * Turns a particle configuration into moving, fading quads. Each update emits new particles at the
 * configured rate, checks the duration, then ages and moves the live ones, so a particle made in a
 * step is also advanced by that step. Emission draws every varied value once and stores per-second
 * rates, which lets the per-step work run without random numbers. Drawing leaves out the node's
 * own transform, because particles are kept in the parent's space. Initialisation must succeed
 * before the first update, since it copies the configuration and schedules the updates.
 */
#include "engine/scene/ParticleSystem.h"

#include "engine/base/Arc4random.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float degreesToRadians = std::numbers::pi_v<float> / 180;
// The emitter's stream, so its numbers differ from a game generator given the same seed.
constexpr std::uint64_t emitterStream = 0x9e37;

// Joins two 32-bit draws into one 64-bit seed: draws of 1 and then 2 give 0x100000002.
std::uint64_t seedFromEngineRandom() {
    // Drawn in a statement of its own because the operands of | have no fixed order; this way the
    // same engine stream always gives the same seed.
    const std::uint64_t high = arc4random();
    return (high << 32) | arc4random();
}

float clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

Color4F clampColor(Color4F c) {
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

// Clamping comes first so the cast cannot wrap, and rounding goes to the nearest step: 0.5 gives
// 127.5, stored as 128, and 1.2 gives 255.
std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(clamp01(value) * 255));
}

} // namespace

ParticleSystem::ParticleSystem() : random_(seedFromEngineRandom(), emitterStream) {}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new ParticleSystem();
    if (!system->initWithFile(plistFile)) {
        // Deleted directly because the object has not been handed to the autorelease pool yet.
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto* system = new ParticleSystem();
    if (!system->initWithConfig(config)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    std::optional<ParticleConfig> config = ParticleConfig::loadFile(plistFile);
    if (!config) {
        LOG_WARN("engine", "particle system \"%s\" not made", plistFile.c_str());
        return false;
    }
    return initWithConfig(*config);
}

// A refused configuration returns before anything is stored or scheduled, so the system stays as
// it was.
bool ParticleSystem::initWithConfig(const ParticleConfig& config) {
    if (config.maxParticles <= 0 || config.maxParticles > ParticleConfig::maxParticlesLimit) {
        LOG_ERROR("engine", "particle system: maxParticles %d is outside 1..%d",
                  config.maxParticles, ParticleConfig::maxParticlesLimit);
        return false;
    }
    config_ = config;
    // Emission stops at maxParticles, so after this reservation adding a particle does not
    // reallocate the vector.
    particles_.reserve(static_cast<std::size_t>(config_.maxParticles));
    resetSystem();
    scheduleUpdate();
    return true;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Removal with cleanup unschedules; a system added again carries on.
    if (!isUpdateScheduled()) {
        scheduleUpdate();
    }
}

void ParticleSystem::stopSystem() {
    active_ = false;
    // Drops the unfinished fraction of a particle, so it cannot carry over into a later run.
    emitCounter_ = 0;
}

// The total in emitted_ is kept, so it counts across restarts.
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    active_ = true;
}

float ParticleSystem::spread() {
    // The division is by the largest 32-bit value, so both ends can occur: 0 gives -1 and
    // 4294967295 gives 1. It is done in double because float cannot hold every 32-bit integer.
    return static_cast<float>(static_cast<double>(random_.next()) / 4294967295.0 * 2 - 1);
}

// The order of the spread() calls is part of the result: braced lists evaluate left to right, so a
// given seed gives the same particles. Adding, removing or moving a call changes every particle
// that follows in a seeded run.
void ParticleSystem::emit() {
    const ParticleConfig& c = config_;
    Particle p;
    // A large variance could make the lifespan negative, so it stops at 0. Such a particle is
    // still counted as emitted, but the ageing loop of the same update removes it.
    p.timeToLive = std::max(0.0f, c.lifespan + c.lifespanVariance * spread());
    p.origin = getPosition();
    p.offset = {c.sourcePositionVariance.x * spread(), c.sourcePositionVariance.y * spread()};

    const Color4F start = clampColor({c.startColor.r + c.startColorVariance.r * spread(),
                                      c.startColor.g + c.startColorVariance.g * spread(),
                                      c.startColor.b + c.startColorVariance.b * spread(),
                                      c.startColor.a + c.startColorVariance.a * spread()});
    const Color4F finish = clampColor({c.finishColor.r + c.finishColorVariance.r * spread(),
                                       c.finishColor.g + c.finishColorVariance.g * spread(),
                                       c.finishColor.b + c.finishColorVariance.b * spread(),
                                       c.finishColor.a + c.finishColorVariance.a * spread()});
    const float startSize = std::max(0.0f, c.startSize + c.startSizeVariance * spread());
    // With the same-as-start marker the finish size copies the varied start size, so the size
    // stays constant and no random number is drawn for it.
    const float finishSize = c.finishSize == ParticleConfig::finishSizeSameAsStart
                                 ? startSize
                                 : std::max(0.0f, c.finishSize + c.finishSizeVariance * spread());
    const float startRotation = c.rotationStart + c.rotationStartVariance * spread();
    const float endRotation = c.rotationEnd + c.rotationEndVariance * spread();
    const float direction = (c.angle + c.angleVariance * spread()) * degreesToRadians;

    // Changes per second, so a particle reaches its finish values as its life runs out.
    const float life = p.timeToLive > 0 ? p.timeToLive : 1;
    p.color = start;
    p.colorPerSecond = {(finish.r - start.r) / life, (finish.g - start.g) / life,
                        (finish.b - start.b) / life, (finish.a - start.a) / life};
    p.size = startSize;
    p.sizePerSecond = (finishSize - startSize) / life;
    p.rotation = startRotation;
    p.rotationPerSecond = (endRotation - startRotation) / life;

    if (c.emitterType == ParticleConfig::EmitterType::Gravity) {
        const float speed = c.speed + c.speedVariance * spread();
        p.velocity = Vec2{std::cos(direction), std::sin(direction)} * speed;
        p.radialAcceleration = c.radialAcceleration + c.radialAccelerationVariance * spread();
        p.tangentialAcceleration =
            c.tangentialAcceleration + c.tangentialAccelerationVariance * spread();
    } else {
        // Radial particles travel from the maximum radius to the minimum one: 100 to 20 over 4
        // seconds gives -20 per second.
        const float startRadius = c.maxRadius + c.maxRadiusVariance * spread();
        const float endRadius = c.minRadius + c.minRadiusVariance * spread();
        p.angle = direction;
        p.radius = startRadius;
        p.radiusPerSecond = (endRadius - startRadius) / life;
        p.anglePerSecond =
            (c.rotatePerSecond + c.rotatePerSecondVariance * spread()) * degreesToRadians;
        // The offset already holds the random source scatter; the point on the circle is added to
        // it, and advance() relies on that sum.
        p.offset += Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    particles_.push_back(p);
    ++emitted_;
}

void ParticleSystem::advance(Particle& p, float dt) const {
    if (config_.emitterType == ParticleConfig::EmitterType::Gravity) {
        // Radial acceleration pushes away from where the particle was emitted; tangential
        // turns it counter-clockwise around that point.
        Vec2 radial;
        const float distance = p.offset.length();
        // At the emission point itself there is no outward direction, and dividing by the distance
        // would fail.
        if (distance > 0) {
            radial = p.offset / distance;
        }
        const Vec2 tangential{-radial.y, radial.x};
        const Vec2 acceleration =
            radial * p.radialAcceleration + tangential * p.tangentialAcceleration + config_.gravity;
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest, an acceleration of -100 over 0.1 s gives a velocity of -10 and a move of -1.
        p.velocity += acceleration * dt;
        p.offset += p.velocity * dt;
    } else {
        // Recovers the source scatter, which is not stored separately, by taking the old circle
        // point off the offset. It must run before angle and radius change. Example: offset (13,
        // 0) at angle 0 and radius 10 leaves (3, 0); with the radius at 9 the new offset is (12,
        // 0).
        const Vec2 variance = p.offset - Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
        p.angle += p.anglePerSecond * dt;
        p.radius += p.radiusPerSecond * dt;
        p.offset = variance + Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    p.color =
        clampColor({p.color.r + p.colorPerSecond.r * dt, p.color.g + p.colorPerSecond.g * dt,
                    p.color.b + p.colorPerSecond.b * dt, p.color.a + p.colorPerSecond.a * dt});
    p.size = std::max(0.0f, p.size + p.sizePerSecond * dt);
    p.rotation += p.rotationPerSecond * dt;
}

// Order matters here: emission comes before the duration check, so the step that ends the run
// still emits, and ageing comes last, so room freed now is first used in the next update.
void ParticleSystem::update(float dt) {
    if (active_ && config_.emissionRate > 0) {
        emitCounter_ += static_cast<double>(dt) * config_.emissionRate;
        // The tolerance lets six 1/60 s steps at 10 per second make one particle, as they
        // should, despite rounding.
        constexpr double rounding = 1e-4;
        while (emitCounter_ >= 1 - rounding &&
               particles_.size() < static_cast<std::size_t>(config_.maxParticles)) {
            emit();
            // Subtracting a whole 1 may leave a tiny negative remainder, such as -0.00005 after
            // 0.99995. That pays back the tolerance, so the average rate stays right.
            emitCounter_ -= 1;
        }
        // A full system does not save up a burst for when room frees.
        emitCounter_ = std::min(emitCounter_, 1.0);
    }
    if (active_) {
        elapsed_ += dt;
        // Allows for rounding: thirty 1/60 s steps make half a second.
        if (config_.duration != -1 && elapsed_ >= config_.duration - 1e-5f) {
            stopSystem();
        }
    }
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Fills the gap with the last particle instead of shifting the rest. The index stays
            // put so the moved particle is aged too, and the order of particles, and so of
            // drawing, is not kept.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        advance(p, dt);
        ++i;
    }
    // Checked after ageing, so the step that removes the last particle also removes the node.
    // Removal may release the last reference to this object, so no member may be used after it.
    if (autoRemoveOnFinish_ && isFinished() && getParent() != nullptr) {
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (particles_.empty()) {
        return;
    }
    // Particles are in the parent's space: undo this node's own transform.
    const AffineTransform local = nodeToParentTransform();
    // A zero determinant, for example from a scale of 0, means the transform has no inverse, so
    // nothing is drawn.
    if (local.a * local.d - local.b * local.c == 0) {
        return;
    }
    const AffineTransform parentToWorld = nodeToWorld.concat(local.inverse());
    const float opacity = static_cast<float>(displayedOpacity()) / 255;
    const Vec2 uv[4] = {
        {0, 1}, {1, 1}, {0, 0}, {1, 0}}; // bottom-left, bottom-right, top-left, top-right
    for (const Particle& p : particles_) {
        const float half = p.size / 2;
        // Clockwise rotation, as node rotation turns.
        const float radians = -p.rotation * degreesToRadians;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        const Vec2 corners[4] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        const Color4B color{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                            toByte(p.color.a * opacity)};
        Quad quad;
        for (int i = 0; i < 4; ++i) {
            const Vec2 turned{corners[i].x * cosine - corners[i].y * sine,
                              corners[i].x * sine + corners[i].y * cosine};
            // The corner is turned around the particle's centre first and only then moved to its
            // position; the other order would swing it around the parent's origin.
            const Vec2 world = parentToWorld.apply(p.position() + turned);
            quad.corners[i] = {world.x, world.y, uv[i].x, uv[i].y, color};
        }
        renderer.submit(config_.texture.get(), config_.blendMode, quad);
    }
}

} // namespace engine
