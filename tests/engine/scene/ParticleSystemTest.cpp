/*
 * Checks particle emitters by running them for a known number of frames and comparing the
 * particles with values worked out by hand. Configurations start from a steady one without
 * randomness, so counts and positions follow from the rate, the lifespan and the 1/60 s step; a
 * second one varies nearly everything to test seeding. Systems are added under the fixture's root,
 * where stepping frames updates them. Drawing is checked separately, by visiting the tree with a
 * renderer that records the submitted quads.
 */
#include "engine/scene/ParticleSystem.h"

#include "../media/MediaFixtures.h"
#include "SceneFixture.h"
#include "engine/base/Random.h"
#include "engine/media/TextureCache.h"

#include <cmath>
#include <gtest/gtest.h>

using engine::ParticleConfig;
using engine::ParticleSystem;
using engine::Vec2;
using enginetest::SceneFixture;

namespace {

// A plain gravity emitter: no variance, no gravity, long lives, 10 particles a second.
ParticleConfig steadyConfig() {
    // No speed is set, so particles stay where they were emitted unless a test adds a force. A
    // life of 100 s outlasts the longest run here, 660 frames or 11 s, so none die.
    ParticleConfig config;
    config.maxParticles = 100;
    config.emissionRate = 10;
    config.lifespan = 100;
    config.angle = 90;
    config.startSize = 4;
    config.finishSize = ParticleConfig::finishSizeSameAsStart;
    // 2 x 2 pixels of 4 bytes make the 16 bytes. The config takes its own reference, and only then
    // is the one from new released; the other order would destroy the texture before the config
    // held it.
    auto* texture = new engine::Texture("dot", 2, 2, std::vector<std::uint8_t>(16, 255));
    config.texture = texture;
    texture->release();
    return config;
}

// Everything varies, so any difference in the random numbers shows.
ParticleConfig busyConfig() {
    // Lives range from 0.5 to 1.5 s, so in a run of 90 frames, or 1.5 s, particles die and new
    // ones follow. The comparison thus covers removal as well as emission.
    ParticleConfig config = steadyConfig();
    config.maxParticles = 40;
    config.emissionRate = 30;
    config.lifespan = 1;
    config.lifespanVariance = 0.5f;
    config.angleVariance = 180;
    config.speed = 50;
    config.speedVariance = 20;
    config.gravity = {0, -30};
    config.radialAcceleration = 5;
    config.radialAccelerationVariance = 5;
    config.tangentialAccelerationVariance = 10;
    config.sourcePositionVariance = {8, 8};
    config.startSizeVariance = 2;
    config.finishSize = 1;
    config.rotationEndVariance = 90;
    config.startColorVariance = {0.2f, 0.2f, 0.2f, 0.2f};
    return config;
}

// Text for failure messages only. std::to_string prints six decimals, so two particles that differ
// by less can read the same here though the exact comparison tells them apart.
std::string describe(const ParticleSystem::Particle& p) {
    return "(" + std::to_string(p.position().x) + ", " + std::to_string(p.position().y) +
           ") size " + std::to_string(p.size) + " alpha " + std::to_string(p.color.a) + " life " +
           std::to_string(p.timeToLive);
}

class ParticleSystemTest : public SceneFixture {
  protected:
    void TearDown() override {
        // The seed and the texture cache are global, so both are reset for the next test before
        // the base class takes the scene down.
        engine::unseedRandom();
        engine::TextureCache::instance().removeAll();
        SceneFixture::TearDown();
    }

    ParticleSystem* add(const ParticleConfig& config, Vec2 position = {0, 0}) {
        ParticleSystem* system = ParticleSystem::createWithConfig(config);
        EXPECT_NE(system, nullptr);
        system->setPosition(position);
        root->addChild(system);
        return system;
    }

    // The particles after `count` frames of a fresh system made right after seeding.
    std::vector<ParticleSystem::Particle> runSeeded(std::uint64_t seed, int count) {
        // Seeded directly before the system is made, since a random number drawn in between would
        // shift all that follow.
        engine::seedRandom(seed);
        ParticleSystem* system = add(busyConfig(), {100, 100});
        frames(count);
        // Copied while the system is still in the tree, as removal may drop the last reference to
        // it. Removal matters too: a system left under root would keep drawing random numbers
        // during the next run and change its result.
        std::vector<ParticleSystem::Particle> result = system->particles();
        system->removeFromParent();
        return result;
    }
};

} // namespace

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    const auto first = runSeeded(7, 90);
    const auto second = runSeeded(7, 90);
    ASSERT_EQ(first.size(), second.size());
    // Without this, two empty runs would pass as equal.
    ASSERT_GT(first.size(), 10u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Compared exactly, without a margin: the same random numbers through the same steps must
        // give the same floats.
        const bool same = first[i].position() == second[i].position() &&
                          first[i].size == second[i].size && first[i].color == second[i].color &&
                          first[i].rotation == second[i].rotation &&
                          first[i].timeToLive == second[i].timeToLive;
        ASSERT_TRUE(same) << "first difference at particle " << i << ": " << describe(first[i])
                          << " vs " << describe(second[i]);
    }
    const auto other = runSeeded(8, 90);
    const bool allSame =
        other.size() == first.size() &&
        std::equal(first.begin(), first.end(), other.begin(),
                   [](const auto& a, const auto& b) { return a.position() == b.position(); });
    EXPECT_FALSE(allSame) << "another seed must give other particles";
}

TEST_F(ParticleSystemTest, EmitsAtItsRateUpToItsMaximum) {
    ParticleSystem* steady = add(steadyConfig());
    ParticleConfig small = steadyConfig();
    small.maxParticles = 5;
    small.emissionRate = 60;
    ParticleSystem* capped = add(small);
    // At 1/60 s a frame, the steady system emits every 6th frame and the capped one every frame.
    // After 660 frames the steady one would be at 110, but its maximum holds it at 100. The frame
    // counts are totals, so they must rise from row to row.
    const struct {
        int framesSoFar;
        std::size_t steady, capped;
    } expected[] = {
        {1, 0, 1}, {6, 1, 5}, {60, 10, 5}, {90, 15, 5}, {600, 100, 5}, {660, 100, 5},
    };
    int done = 0;
    for (const auto& e : expected) {
        frames(e.framesSoFar - done);
        done = e.framesSoFar;
        EXPECT_EQ(steady->particleCount(), e.steady)
            << "10 per second after " << done << " frames: expected " << e.steady << ", got "
            << steady->particleCount();
        EXPECT_EQ(capped->particleCount(), e.capped)
            << "capped at 5 after " << done << " frames: expected " << e.capped << ", got "
            << capped->particleCount();
    }
    // A full system does not count what it could not emit: 660 frames at 60 a second still give 5.
    EXPECT_EQ(capped->emittedCount(), 5u) << "no particle died, so no room was made";
}

TEST_F(ParticleSystemTest, FinishedSystemStaysUnlessToldToGo) {
    ParticleConfig config = steadyConfig();
    config.duration = 0.5f;
    config.emissionRate = 20;
    config.lifespan = 0.25f;
    ParticleSystem* staying = add(config);
    ParticleSystem* leaving = add(config);
    leaving->setAutoRemoveOnFinish(true);

    // One particle comes every 3 frames, the tenth in frame 30, where the duration ends. A life of
    // 0.25 s is 15 frames, so the last is gone by frame 45, and the 20 further frames below reach
    // frame 50.
    frames(29);
    EXPECT_TRUE(staying->isActive()) << "still emitting before half a second";
    frames(1);
    EXPECT_FALSE(staying->isActive()) << "half a second is over after thirty 1/60 s steps";
    EXPECT_EQ(staying->emittedCount(), 10u) << "20 per second for half a second";
    EXPECT_FALSE(staying->isFinished()) << "its last particles still live";
    EXPECT_EQ(root->childrenCount(), 2u);

    frames(20);
    EXPECT_TRUE(staying->isFinished());
    EXPECT_EQ(staying->particleCount(), 0u);
    EXPECT_EQ(staying->getParent(), root) << "a finished system stays in the tree";
    // Checked through root's child count, since the leaving system may no longer exist and its
    // pointer must not be used.
    ASSERT_EQ(root->childrenCount(), 1u) << "the auto-removing one is gone";
    EXPECT_EQ(root->children()[0], staying);

    enginetest::RecordingRenderer renderer;
    renderer.beginFrame(320, 480, {});
    root->visit(renderer, engine::AffineTransform::identity(), 255, engine::Color3B::white());
    renderer.endFrame();
    EXPECT_TRUE(renderer.quads.empty()) << "nothing to draw once finished";

    staying->resetSystem();
    // 6 frames at one particle per 3 frames make 2, so the reset also restarts the duration that
    // had run out.
    frames(6);
    EXPECT_TRUE(staying->isActive());
    EXPECT_EQ(staying->particleCount(), 2u) << "a reset system emits again";
}

TEST_F(ParticleSystemTest, GravityPullsParticlesItsWay) {
    const struct {
        Vec2 gravity;
        Vec2 direction; // where a particle must have moved, from where it was emitted
    } cases[] = {
        {{0, -100}, {0, -1}},
        {{0, 100}, {0, 1}},
        {{60, 0}, {1, 0}},
        {{-60, 0}, {-1, 0}},
    };
    for (const auto& c : cases) {
        ParticleConfig config = steadyConfig();
        config.emissionRate = 60;
        config.gravity = c.gravity;
        ParticleSystem* system = add(config, {50, 70});
        frames(31);
        ASSERT_EQ(system->particleCount(), 31u);
        // The first particle has taken 31 steps: the velocity grows by g dt each step before
        // the step moves it, so d = g dt^2 (1 + 2 + ... + 31).
        const ParticleSystem::Particle* oldest = nullptr;
        // All lives are equal, so the particle with the least time left was emitted first.
        for (const auto& p : system->particles()) {
            if (!oldest || p.timeToLive < oldest->timeToLive) {
                oldest = &p;
            }
        }
        const Vec2 moved = oldest->position() - Vec2{50, 70};
        const float dt = enginetest::frameStep;
        const int stepSum = 31 * 32 / 2;
        // For a gravity of 100: 100 * 496 / 3600 = 13.78 units.
        const float expected = c.gravity.length() * dt * dt * static_cast<float>(stepSum);
        // The dot product gives the distance moved along the expected direction and the cross
        // product the drift to its side, which must be zero.
        const float along = moved.x * c.direction.x + moved.y * c.direction.y;
        const float across = moved.x * c.direction.y - moved.y * c.direction.x;
        EXPECT_NEAR(along, expected, expected * 1e-3f)
            << "gravity (" << c.gravity.x << ", " << c.gravity.y << "): moved (" << moved.x << ", "
            << moved.y << ")";
        EXPECT_NEAR(across, 0, 1e-3f) << "gravity (" << c.gravity.x << ", " << c.gravity.y << ")";
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, EmittedParticlesDoNotFollowTheEmitter) {
    ParticleConfig config = steadyConfig();
    config.emissionRate = 60;
    ParticleSystem* system = add(config, {10, 10});
    frames(1);
    system->setPosition(200, 10);
    frames(1);
    ASSERT_EQ(system->particleCount(), 2u);
    std::vector<float> xs;
    for (const auto& p : system->particles()) {
        xs.push_back(p.position().x);
    }
    // Sorted because the order in which a system stores its particles is not part of the test.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{10, 200}));
}

TEST_F(ParticleSystemTest, RadialParticlesCloseInAndTurn) {
    ParticleConfig config = steadyConfig();
    config.emitterType = ParticleConfig::EmitterType::Radial;
    config.emissionRate = 60;
    // With room for one particle that lives a full second, the one emitted in the first frame is
    // the one measured after 30.
    config.maxParticles = 1;
    config.lifespan = 1;
    config.angle = 0;
    config.maxRadius = 50;
    config.minRadius = 10;
    config.rotatePerSecond = 90;
    ParticleSystem* system = add(config, {100, 100});
    frames(30);
    ASSERT_EQ(system->particleCount(), 1u);
    const ParticleSystem::Particle& p = system->particles()[0];
    const Vec2 fromCentre = p.position() - Vec2{100, 100};
    // The margins are smaller than one frame's change, 40 / 60 = 0.67 in radius and 90 / 60 = 1.5
    // degrees. The particle must therefore move in the frame that emits it: 29 steps would give
    // 30.67 and 43.5 degrees, and both checks would fail.
    EXPECT_NEAR(fromCentre.length(), 30, 0.5f) << "halfway from 50 to 10";
    const float degrees = std::atan2(fromCentre.y, fromCentre.x) * 180 / 3.14159265f;
    EXPECT_NEAR(degrees, 45, 1) << "a quarter turn a second, for half a second";
}

TEST_F(ParticleSystemTest, DrawsOneQuadPerParticleInTheParentsSpace) {
    engine::Node* holder = engine::Node::create();
    holder->setPosition(100, 50);
    root->addChild(holder);
    ParticleConfig config = steadyConfig();
    config.emissionRate = 60;
    config.startColor = {1, 0.5f, 0, 1};
    config.blendDestination = 1;
    config.blendMode = engine::BlendMode::Additive;
    ParticleSystem* system = ParticleSystem::createWithConfig(config);
    system->setPosition(10, 10);
    system->setScale(3); // the emitter's own scale does not reach its particles
    holder->addChild(system);
    frames(3);
    ASSERT_EQ(system->particleCount(), 3u);

    enginetest::RecordingRenderer renderer;
    renderer.beginFrame(320, 480, {});
    root->visit(renderer, engine::AffineTransform::identity(), 255, engine::Color3B::white());
    renderer.endFrame();
    ASSERT_EQ(renderer.quads.size(), 3u);
    for (const auto& submitted : renderer.quads) {
        EXPECT_EQ(submitted.texture, config.texture.get());
        EXPECT_EQ(submitted.blend, engine::BlendMode::Additive);
        const auto& q = submitted.quad;
        // The centre is the holder's 100 plus the emitter's 10, and the size of 4 reaches 2 to
        // each side, so x runs from 108 to 112. If the scale of 3 counted, the left edge would be
        // at 104. Corner 0 is the bottom left and corner 3 the top right.
        EXPECT_FLOAT_EQ(q.corners[0].x, 108) << "4 wide, centred on 110";
        EXPECT_FLOAT_EQ(q.corners[3].x, 112);
        EXPECT_FLOAT_EQ(q.corners[3].y - q.corners[0].y, 4);
        EXPECT_EQ(q.corners[0].color, (engine::Color4B{255, 128, 0, 255}));
        EXPECT_EQ(q.corners[2].v, 0) << "top-left corner samples the top row";
        EXPECT_EQ(q.corners[0].v, 1);
    }
}

TEST_F(ParticleSystemTest, CreateFromFileOrNull) {
    media_fixtures::TempFolder folder;
    // Points resource lookup at the temporary folder, so the bare names here and the texture name
    // inside the plist resolve there.
    media_fixtures::ResourceRootScope scope(folder.path());
    folder.write("dot.png", media_fixtures::encodePng(2, 2, media_fixtures::quarterPixels(2, 2)));
    folder.write("burst.plist",
                 "<plist><dict><key>maxParticles</key><integer>8</integer>"
                 "<key>particleLifespan</key><real>0.5</real><key>duration</key><real>0.1</real>"
                 "<key>textureFileName</key><string>dot.png</string></dict></plist>");
    ParticleSystem* system = ParticleSystem::create("burst.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->config().emissionRate, 16) << "maxParticles / particleLifespan";
    root->addChild(system);
    frames(6);
    // 6 frames are the whole duration of 0.1 s, and 16 * 0.1 = 1.6 leaves one whole particle.
    EXPECT_EQ(system->emittedCount(), 1u);
    // Starts capturing only now, so the line found below comes from the missing file and not from
    // the load above.
    media_fixtures::LogCapture log;
    EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
    EXPECT_TRUE(log.hasLineWith({"missing.plist"})) << log.all();
}
