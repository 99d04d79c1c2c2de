#pragma once

#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace enginetest {

inline constexpr float frameStep = 1.0f / 60;

// A running root node and a frame loop without a window: each frame steps the scheduler once
// and drains the pool. Every test also checks that it leaves no object alive.
class SceneFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::AutoreleasePool::instance().drain();
        baseline_ = engine::Ref::liveCount();
        root = engine::Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
    }

    void TearDown() override {
        root->onExitTransitionDidStart();
        root->onExit();
        root->cleanup();
        root->release();
        root = nullptr;
        engine::AutoreleasePool::instance().drain();
        EXPECT_EQ(engine::Ref::liveCount(), baseline_) << "objects left alive by the test";
    }

    static void frames(int count = 1, float dt = frameStep) {
        for (int i = 0; i < count; ++i) {
            engine::Scheduler::instance().step(dt);
            engine::AutoreleasePool::instance().drain();
        }
    }

    static void drain() { engine::AutoreleasePool::instance().drain(); }

    engine::Node* root = nullptr;

  private:
    std::size_t baseline_ = 0;
};

// Keeps every quad the scene graph submits, with its texture.
class RecordingRenderer final : public engine::Renderer {
  public:
    struct Submitted {
        const engine::Texture* texture;
        engine::BlendMode blend;
        engine::Quad quad;
    };
    std::vector<Submitted> quads;

  protected:
    void beginTarget(float, float, engine::Color4B) override { quads.clear(); }
    void drawBatch(const engine::Texture* texture, engine::BlendMode blend,
                   const engine::Quad* batch, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            quads.push_back({texture, blend, batch[i]});
        }
    }
    void endTarget() override {}
};

// Records the order of lifecycle calls and draws by tag.
class ProbeNode : public engine::Node {
  public:
    static ProbeNode* create(std::vector<std::string>* log, int tag) {
        auto* node = new ProbeNode();
        node->log_ = log;
        node->setTag(tag);
        node->autorelease();
        return node;
    }
    // Recorded before the base call passes it down to the children.
    void onEnter() override {
        record("enter");
        Node::onEnter();
    }
    void onExit() override {
        record("exit");
        Node::onExit();
    }
    void draw(engine::Renderer&, const engine::AffineTransform&) override { record("draw"); }
    void update(float) override { record("update"); }

  private:
    void record(const char* what) {
        log_->push_back(std::string(what) + " " + std::to_string(getTag()));
    }
    std::vector<std::string>* log_ = nullptr;
};

} // namespace enginetest
