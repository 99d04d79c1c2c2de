// The host's answers while the screen fades between the game's scenes: each raises its event
// once, after its own delay, as it does while a scene runs.

#include "Classes/platform/HostCalls.h"
#include "Classes/play/GameScene.h"
#include "Classes/screens/ClearLayer.h"
#include "Classes/screens/TitleLayer.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/platform/View.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "tests/game/GameFixture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace gametest {
namespace {

struct Heard {
    std::string name;
    std::optional<bool> data;
    std::uint64_t frame;
};

class HostCallsDuringFadeTest : public GameFixture {
  protected:
    // A fresh director with the device's view and this test's listeners.
    void restart() {
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        heard.clear();
        for (const char* name : {"PermissionsResultExternalStorage", "ShareDeHint", "XXXXX"}) {
            Director::instance().eventDispatcher().addCustomEventListener(
                name, [this, name](EventCustom* event) {
                    auto* value = static_cast<Value*>(event->getUserData());
                    heard.push_back({name,
                                     value ? std::optional<bool>(value->asBool()) : std::nullopt,
                                     Director::instance().frameCount()});
                });
        }
    }

    // As a phone delivers them: on a thread of the host's own.
    static void fromHostThread(const std::function<void()>& call) {
        std::thread host(call);
        host.join();
    }

    std::vector<Heard> heard;
};

struct Fade {
    const char* name;
    std::function<Scene*()> from;
    float seconds;
    std::function<Scene*()> to;
};

struct Answer {
    const char* entry;
    std::function<void()> call;
    const char* event; // null: answers at once, raises nothing
    std::optional<bool> data;
    int framesLater; // the frame after the call that raises the event
};

TEST_F(HostCallsDuringFadeTest, EveryAnswerRaisesItsEventOnceWhateverFadeRuns) {
    const Fade fades[] = {
        {"title to play", [] { return TitleLayer::scene(); }, 0.8f,
         [] { return GameScene::sceneWithGameMode(GameModeNormal); }},
        {"play to result", [] { return GameScene::sceneWithGameMode(GameModeNormal); }, 0.3f,
         [] { return ClearLayer::sceneWithResult(GameModeNormal, 12); }},
        {"result to title", [] { return ClearLayer::sceneWithResult(GameModeNormal, 12); }, 0.8f,
         [] { return TitleLayer::scene(); }},
    };
    // Handed to the engine's thread in the next frame; the delayed ones start there and end
    // after their delay (1/60 s: one step; 0.1 s: six).
    const Answer answers[] = {
        {"requestPermissionsResultExternalStorage(true)",
         [] { hostcalls::requestPermissionsResultExternalStorage(true); },
         "PermissionsResultExternalStorage", true, 2},
        {"requestPermissionsResultExternalStorage(false)",
         [] { hostcalls::requestPermissionsResultExternalStorage(false); },
         "PermissionsResultExternalStorage", false, 2},
        {"tweetCompleted(true)", [] { hostcalls::tweetCompleted(true); }, "XXXXX", std::nullopt, 7},
        {"hintNormCompleted(true)", [] { hostcalls::hintNormCompleted(true); }, "ShareDeHint",
         std::nullopt, 1},
        {"tweetCompleted(false)", [] { hostcalls::tweetCompleted(false); }, nullptr, std::nullopt,
         0},
        {"hintNormCompleted(false)", [] { hostcalls::hintNormCompleted(false); }, nullptr,
         std::nullopt, 0},
    };
    for (const Fade& fade : fades) {
        for (const Answer& answer : answers) {
            const std::string what = std::string(answer.entry) + " during " + fade.name;
            restart();
            runScene(fade.from());
            frames(3);
            Director::instance().replaceScene(FadeTransition::create(fade.seconds, fade.to()));
            frames(2);
            ASSERT_NE(dynamic_cast<FadeTransition*>(Director::instance().runningScene()), nullptr)
                << what << ": no fade runs";
            heard.clear();
            const std::uint64_t called = Director::instance().frameCount();
            fromHostThread(answer.call);
            // Past the fade's end and past the longest delay.
            seconds(fade.seconds + 0.5f);
            if (answer.event == nullptr) {
                EXPECT_TRUE(heard.empty()) << what << " raised " << heard.front().name;
                continue;
            }
            if (heard.size() != 1) {
                ADD_FAILURE() << what << ": expected its event once, heard it " << heard.size()
                              << " times";
                continue;
            }
            EXPECT_EQ(heard[0].name, answer.event) << what;
            EXPECT_EQ(heard[0].data, answer.data) << what;
            EXPECT_EQ(heard[0].frame, called + static_cast<std::uint64_t>(answer.framesLater))
                << what;
        }
    }
}

TEST_F(HostCallsDuringFadeTest, WindowSizeIsAnsweredDuringEveryFade) {
    for (const float seconds : {0.8f, 0.3f}) {
        restart();
        runScene(TitleLayer::scene());
        frames(1);
        Director::instance().replaceScene(
            FadeTransition::create(seconds, GameScene::sceneWithGameMode(GameModeNormal)));
        frames(2);
        ASSERT_NE(dynamic_cast<FadeTransition*>(Director::instance().runningScene()), nullptr);
        float size[2] = {};
        fromHostThread([&size] {
            size[0] = hostcalls::windowSizeX();
            size[1] = hostcalls::windowSizeY();
        });
        EXPECT_EQ(size[0], 320.0f);
        EXPECT_EQ(size[1], 569.0f);
    }
}

// The host asks for the window size on a thread of its own whenever it likes, also while one
// run ends and the next begins: it hears the size of a run, or none between runs, and never
// reads a director that is going.
TEST(HostWindowSizeTest, IsAnsweredFromAnotherThreadWhileRunsEndAndBegin) {
    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    std::atomic<int> asked{0};
    std::thread host([&] {
        while (!done.load()) {
            const float width = hostcalls::windowSizeX();
            const float height = hostcalls::windowSizeY();
            odd += (width != 0 && width != 640) || (height != 0 && height != 960);
            ++asked;
        }
    });
    // However the threads are scheduled, many answers fall among the runs.
    for (int run = 0; run < 300 || asked.load() < 1000; ++run) {
        Runtime next;
        Director::instance().setView(View::create("Game", {640, 960}));
    }
    done = true;
    host.join();
    EXPECT_EQ(odd.load(), 0) << "of " << asked.load() << " answers";
}

} // namespace
} // namespace gametest
