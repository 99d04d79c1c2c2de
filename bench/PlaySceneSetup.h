#pragma once

// The game's play scene mid-climb, shared by the play-scene benchmarks: launch the game
// headless on a 1080 x 1920 device, start a climb, and tap alternate sides every 24 frames.
#include "Classes/GameApplication.h"
#include "Classes/play/GameScene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"

#include <benchmark/benchmark.h>

namespace bench {

// False (and the benchmark skipped) when the game does not launch.
inline bool launchGame(benchmark::State& state) {
    using namespace engine;
    Director::instance().resetForTests();
    FileUtils::instance().setResourceRoot(CLOUDSTEPPER_RESOURCES);
    UserDefault::instance().useFolder("/tmp/cloudstepper-bench");
    View::setDefaultFrameSize({1080, 1920});
    static GameApplication application;
    if (!application.launch()) {
        state.SkipWithError("the game did not launch (are the resources built?)");
        return false;
    }
    return true;
}

// A new climb, past the fade into it.
inline GameScene* startGame(engine::Renderer& renderer) {
    using namespace engine;
    GameScene* scene = GameScene::sceneWithGameMode(GameModeNormal);
    Director::instance().replaceScene(FadeTransition::create(0.1f, scene));
    for (int i = 0; i < 20; ++i) {
        Director::instance().stepFrame(renderer);
    }
    scene->gameStart();
    return scene;
}

// Jumps left and right in turn, one tap every 24 frames.
class Tapper {
  public:
    void beforeFrame() {
        if (++frame_ % 24 == 0) {
            const engine::Vec2 point{(finger_ % 2 == 0) ? 80.0f : 240.0f, 100.0f};
            engine::Director::instance().queueTouch(engine::TouchPhase::Began, finger_, point);
            engine::Director::instance().queueTouch(engine::TouchPhase::Ended, finger_, point);
            ++finger_;
        }
    }

  private:
    int frame_ = 0;
    int finger_ = 0;
};

} // namespace bench
