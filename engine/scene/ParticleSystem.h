#pragma once

#include "engine/base/Pcg32.h"
#include "engine/media/ParticleConfig.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// An emitter loaded from a particle file. Particles live in the parent's space: they start at
// the emitter's position and keep their own course when the emitter moves afterwards (the
// emitter's own scale and rotation do not apply to them). The emitter keeps a random source
// of its own, seeded from arc4random when made, so a seeded run emits the same particles.
// A finished system (duration over, every particle gone) stays in the tree unless it was
// told to remove itself.
class ParticleSystem : public Node {
  public:
    struct Particle {
        Vec2 origin;   // the emitter's position when emitted, in the parent's space
        Vec2 offset;   // from origin
        Vec2 velocity; // gravity emitters
        float radialAcceleration = 0, tangentialAcceleration = 0;
        float angle = 0, radius = 0, radiusPerSecond = 0, anglePerSecond = 0; // radial, radians
        Color4F color, colorPerSecond;
        float size = 0, sizePerSecond = 0;
        float rotation = 0, rotationPerSecond = 0; // degrees, clockwise
        float timeToLive = 0;

        [[nodiscard]] Vec2 position() const { return origin + offset; }
    };

    // Null with a log line when the file cannot be loaded.
    [[nodiscard]] static ParticleSystem* create(const std::string& plistFile);
    [[nodiscard]] static ParticleSystem* createWithConfig(const ParticleConfig& config);
    [[nodiscard]] bool initWithFile(const std::string& plistFile);
    [[nodiscard]] bool initWithConfig(const ParticleConfig& config);

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // Starts over: no particles, time back to zero, emitting.
    void resetSystem();
    [[nodiscard]] bool isActive() const { return active_; }
    // Not emitting any more and no particle left.
    [[nodiscard]] bool isFinished() const { return !active_ && particles_.empty(); }
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    [[nodiscard]] bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }

    [[nodiscard]] const ParticleConfig& config() const { return config_; }
    [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }
    [[nodiscard]] std::size_t particleCount() const { return particles_.size(); }
    [[nodiscard]] std::uint64_t emittedCount() const { return emitted_; }
    [[nodiscard]] float elapsed() const { return elapsed_; }

  private:
    ParticleSystem();
    void emit();
    // Uniform in [-1, 1].
    float spread();
    void advance(Particle& particle, float dt) const;

    ParticleConfig config_;
    Pcg32 random_;
    std::vector<Particle> particles_;
    std::uint64_t emitted_ = 0;
    double emitCounter_ = 0;
    float elapsed_ = 0;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
};

} // namespace engine
