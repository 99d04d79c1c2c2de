#include "Classes/GameApplication.h"
#include "Classes/play/EnemyLayer.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/PlayerSprite.h"
#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FadeTransition.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

void stepFrames(Renderer& renderer, int frames) {
    for (int i = 0; i < frames; ++i) {
        Director::instance().stepFrame(renderer);
    }
}

GameScene* startGame(Renderer& renderer) {
    GameScene* scene = GameScene::sceneWithGameMode(GameModeNormal);
    Director::instance().replaceScene(FadeTransition::create(0.1f, scene));
    stepFrames(renderer, 20);
    scene->gameStart();
    return scene;
}

// One frame of the play scene mid-climb: fifteen filled rows, the player jumping through taps
// on alternate sides, the camera following, the null renderer counting. A game that ends is
// replaced by a new one outside the timed part.
void playSceneFrame(benchmark::State& state) {
    Director::instance().resetForTests();
    FileUtils::instance().setResourceRoot(CLOUDSTEPPER_RESOURCES);
    UserDefault::resetForTests("/tmp/cloudstepper-bench");
    View::setDefaultFrameSize({1080, 1920});
    static GameApplication application;
    if (!application.launch()) {
        state.SkipWithError("the game did not launch (are the resources built?)");
        return;
    }
    NullRenderer renderer;
    GameScene* scene = startGame(renderer);
    int frame = 0;
    int finger = 0;
    long long games = 1;
    for (auto _ : state) {
        if (scene->getIsGameOver()) {
            state.PauseTiming();
            scene = startGame(renderer);
            ++games;
            state.ResumeTiming();
        }
        if (++frame % 24 == 0) {
            const Vec2 point{(finger % 2 == 0) ? 80.0f : 240.0f, 100.0f};
            Director::instance().queueTouch(TouchPhase::Began, finger, point);
            Director::instance().queueTouch(TouchPhase::Ended, finger, point);
            ++finger;
        }
        Director::instance().stepFrame(renderer);
    }
    state.counters["games"] = static_cast<double>(games);
    state.counters["quads"] = static_cast<double>(renderer.lastFrameStats().quads);
    Director::instance().resetForTests();
}

} // namespace

BENCHMARK(playSceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
