// An hour of game time (216,000 frames) of continuous headless play through many games: the
// resident memory after warm-up grows by less than 1 MB, the count of live engine objects is
// the same each time a screen of one kind comes up, and nothing is left alive at the end.
// CLOUDSTEPPER_SOAK_FRAMES shortens the run (CTest runs 20,000 frames, 8,000 under the
// sanitizers, where the memory figure means nothing and LeakSanitizer checks the exit).

#include "Classes/play/GameScene.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "tests/stress/HeadlessGame.h"
#include "tests/stress/StressFrames.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace stresstest {
namespace {

using engine::Director;

constexpr std::uint64_t gameSeed = 7;

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Plays as a patient player would: starts from the title, taps left or right every few
// frames, and on the result screen mostly retries, sometimes goes back to the title.
class AutoPlayer {
  public:
    explicit AutoPlayer(HeadlessGame& game) : game_(game), random_(gameSeed) {}

    // Before each frame: the taps this frame gets.
    void play(const std::string& screen, int framesOnScreen) {
        if (screen == "TitleLayer" && framesOnScreen == 30) {
            tapNode("7/14");
        } else if (screen == "GameScene") {
            const GameScene* scene = HeadlessGame::runningGameScene();
            if (scene && !scene->getIsGameOver() && --untilTap_ <= 0) {
                const engine::Size window = HeadlessGame::window();
                const bool left = std::uniform_int_distribution<int>(0, 1)(random_) == 0;
                game_.tap({window.width * (left ? 0.25f : 0.75f), window.height * 0.5f});
                untilTap_ = std::uniform_int_distribution<int>(8, 40)(random_);
            }
        } else if (screen == "ClearLayer" && framesOnScreen == 60) {
            ++results_;
            tapNode(results_ % 4 == 0 ? "1/18/#0" : "1/18/#1");
        }
    }
    [[nodiscard]] int results() const { return results_; }

  private:
    void tapNode(const char* path) {
        engine::Node* node = HeadlessGame::find(path);
        ASSERT_NE(node, nullptr) << path;
        game_.tap(HeadlessGame::centreOf(*node));
        // Every game starts from the same rows, so the live count at its start compares.
        engine::seedRandom(gameSeed);
    }

    HeadlessGame& game_;
    std::mt19937_64 random_;
    int untilTap_ = 0;
    int results_ = 0;
};

// The screen that came up, with the variant that changes what it holds: a result screen
// with a new record carries the badge's particles.
std::string screenKey(const std::string& screen) {
    if (screen == "ClearLayer" && HeadlessGame::find("1/21") != nullptr) {
        return "ClearLayer with a new record";
    }
    return screen;
}

TEST(Soak, AnHourOfPlayKeepsMemoryAndLiveObjectsFlat) {
    const std::uint64_t frames = framesFromEnvironment("CLOUDSTEPPER_SOAK_FRAMES", 216000);
    const std::uint64_t warmUp = frames / 4;
    const std::size_t liveBefore = engine::Ref::liveCount();
    // Live objects each time a screen came up after warm-up. The first game fills what stays
    // for good (the record's particle texture, the title's best-score text), so earlier
    // counts are lower.
    std::map<std::string, std::vector<std::size_t>> liveAtScreen;
    std::map<std::string, std::size_t> liveAtFirstShow;
    std::size_t residentAfterWarmUp = 0;
    std::size_t residentAtEnd = 0;
    int results = 0;
    {
        HeadlessGame::Setup setup;
        setup.seed = gameSeed;
        setup.keepTrace = false;
        HeadlessGame game(setup);
        ASSERT_TRUE(game.launched());
        AutoPlayer player(game);
        const engine::Scene* shown = nullptr;
        std::string screen;
        int framesOnScreen = 0;
        while (game.framesStepped() < frames) {
            player.play(screen, framesOnScreen);
            ASSERT_TRUE(game.step());
            ++framesOnScreen;
            engine::Scene* running = Director::instance().runningScene();
            const std::string name = Director::sceneTraceName(running);
            if (running != shown && name != "FadeTransition") {
                // After the frame the old screen is gone and the pool is drained.
                shown = running;
                screen = name;
                framesOnScreen = 0;
                const std::string key = screenKey(name);
                liveAtFirstShow.emplace(key, engine::Ref::liveCount());
                if (game.framesStepped() >= warmUp) {
                    liveAtScreen[key].push_back(engine::Ref::liveCount());
                }
            }
            if (game.framesStepped() == warmUp) {
                residentAfterWarmUp = residentBytes();
            }
        }
        residentAtEnd = residentBytes();
        results = player.results();
        for (const std::string& problem : game.problems()) {
            ADD_FAILURE() << "logged: " << problem;
        }
    }

    EXPECT_GE(results, static_cast<int>(frames / 4000)) << "expected many games in the soak";
    for (const char* key : {"TitleLayer", "GameScene", "ClearLayer"}) {
        EXPECT_GE(liveAtScreen.count(key) ? liveAtScreen[key].size() : 0, 2u)
            << "expected " << key << " to come up again after warm-up";
    }
    for (const auto& [key, counts] : liveAtScreen) {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            EXPECT_EQ(counts[i], counts.front())
                << "expected the same live objects each time " << key << " came up: time " << i
                << " after warm-up has " << counts[i] << ", the first " << counts.front();
            if (counts[i] != counts.front()) {
                break;
            }
        }
        std::printf("%s came up %zu times after warm-up with %zu live objects (%zu the first "
                    "time)\n",
                    key.c_str(), counts.size(), counts.front(), liveAtFirstShow[key]);
    }
    EXPECT_EQ(engine::Ref::liveCount(), liveBefore) << "objects left alive after the game ended";
    std::printf("%llu frames, %d games; resident %zu KiB after warm-up, %zu KiB at the end\n",
                static_cast<unsigned long long>(frames), results, residentAfterWarmUp / 1024,
                residentAtEnd / 1024);
#ifndef CLOUDSTEPPER_SANITIZED
    EXPECT_LT(residentAtEnd, residentAfterWarmUp + std::size_t{1024} * 1024)
        << "resident memory grew by " << (residentAtEnd - residentAfterWarmUp) / 1024
        << " KiB after warm-up";
#endif
}

} // namespace
} // namespace stresstest
