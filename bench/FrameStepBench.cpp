/*
 * Measures engine frames with no window or director: a hand-driven node tree of animated sprites
 * is stepped, visited and drained in a loop, and the cost per sprite is reported. The tree is
 * built and the pool emptied before timing starts, and the tree is torn down before the shared
 * frames and texture are released.
 */
#include "engine/actions/Actions.h"
#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/media/SpriteFrame.h"
#include "engine/media/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace engine;

namespace {

// One frame's engine work: a scheduler step, a draw into the null renderer, the pool drain.
// Every sprite moves back and forth in a forever sequence and flips between two frames.
void frameStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto* texture =
        new Texture("bench.png", 64, 32, std::vector<std::uint8_t>(std::size_t{64} * 32 * 4, 255));
    auto* first = new SpriteFrame("a.png", texture, {0, 0, 32, 32}, false, {}, {32, 32});
    auto* second = new SpriteFrame("b.png", texture, {32, 0, 32, 32}, false, {}, {32, 32});

    Node* root = Node::create();
    // This reference keeps the root alive through the pool drains below, until the matching
    // release.
    root->retain();
    root->onEnter();
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrame(first);
        // Sprites fill rows of 320: sprite 320 goes to column 0, row 1.
        const int column = i % 320;
        const int row = i / 320;
        sprite->setPosition(static_cast<float>(column), static_cast<float>(row));
        // The two moves cancel out, so a sprite returns to its start each second and does not
        // drift.
        sprite->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {-10, 0})})));
        sprite->runAction(
            RepeatForever::create(Animate::create(Animation::create({first, second}, 0.2f))));
        root->addChild(sprite);
    }
    AutoreleasePool::instance().drain();

    NullRenderer renderer;
    for (auto _ : state) {
        // A fixed step makes the animation work independent of how fast the machine runs.
        Scheduler::instance().step(1.0f / 60);
        renderer.beginFrame(320, 480, {});
        root->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
        renderer.endFrame();
        AutoreleasePool::instance().drain();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Rate and invert together give seconds per sprite: 600 frames of 1000 sprites in 1.2 s is
    // 500000 per second, shown as 2 us.
    state.counters["time_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    root->onExit();
    root->cleanup();
    root->release();
    AutoreleasePool::instance().drain();
    first->release();
    second->release();
    texture->release();
}

} // namespace

BENCHMARK(frameStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
