// Pictures of the screens no short tap script reaches, drawn with the real atlases and font at
// each device's pixel size, for a person to look at: a climb past 1000 m (thin clouds, the dusk
// sky fading into space) and the result screen of a four-digit record. They land in
// <build>/looks/<device>/. Those checks only make sure a real picture was written. The result
// screen's label boxes overlap, so its text is measured too: the ink of each label against its
// neighbours and the detail panel's edge, with the real font.

#include "Classes/GameApplication.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/play/BackScrollLayer.h"
#include "Classes/play/EnemyLayer.h"
#include "Classes/play/EnemyRowLayer.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/PlayerSprite.h"
#include "Classes/play/StageLayer.h"
#include "Classes/screens/ClearLayer.h"
#include "engine/actions/Scheduler.h"
#include "engine/audio/SilentAudio.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float unitsPerMetre = 30;

struct Device {
    int width;
    int height;
};

// Names the device in test names and failure messages.
void PrintTo(const Device& device, std::ostream* out) {
    *out << device.width << "x" << device.height;
}

void step(int frames) {
    static NullRenderer nullRenderer;
    for (int i = 0; i < frames; ++i) {
        Director::instance().stepFrame(nullRenderer);
    }
}

class ScreenCaptureLooksTest : public ::testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(CLOUDSTEPPER_RESOURCES))
            << CLOUDSTEPPER_RESOURCES << " is missing: build the `resources` target";
        char pattern[] = "/tmp/screen_looks_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir_ = std::string(pattern) + "/";
        Log::setLevel(LogLevel::Error);
        seedRandom(7);
    }

    void TearDown() override {
        finishDevice();
        Log::setLevel(LogLevel::Info);
        unseedRandom();
        View::setDefaultFrameSize({1080, 1920});
        FileUtils::instance().setSearchPaths({});
        FileUtils::instance().setWritablePath("");
        std::error_code ignored;
        fs::remove_all(dataDir_, ignored);
    }

    // The game launched on this device as the platform would, with a fresh store.
    void launchOn(Device device) {
        finishDevice();
        Director::instance().resetForTests();
        UserDefault::instance().useFolder(dataDir_);
        FileUtils& files = FileUtils::instance();
        files.setResourceRoot(std::string(CLOUDSTEPPER_RESOURCES) + "/");
        files.setWritablePath(dataDir_);
        AudioEngine::setInstance(std::make_unique<SilentAudio>());
        SoundManager::resetForTests();
        GameViewHelper::resetForTests();
        View::setDefaultFrameSize(
            {static_cast<float>(device.width), static_cast<float>(device.height)});
        application_ = std::make_unique<GameApplication>();
        ASSERT_TRUE(application_->launch());
        step(2);
        device_ = device;
    }

    void finishDevice() {
        if (application_) {
            application_->shutdown();
            application_.reset();
        }
        Director::instance().resetForTests();
        AutoreleasePool::instance().drain();
        SpriteFrameCache::instance().removeAll();
        TextureCache::instance().removeAll();
        AudioEngine::setInstance(nullptr);
        SoundManager::resetForTests();
        GameViewHelper::resetForTests();
    }

    // Draws the running scene at the device's pixel size into looks/<device>/<name>.
    void capture(const std::string& name) {
        const std::string folder = std::string(CLOUDSTEPPER_BINARY_DIR) + "/looks/" +
                                   std::to_string(device_.width) + "x" +
                                   std::to_string(device_.height);
        fs::create_directories(folder);
        const std::string path = folder + "/" + name;
        fs::remove(path);

        std::vector<std::uint8_t> rgba;
        ASSERT_NO_FATAL_FAILURE(drawRunningScene(Color4B{0, 0, 0, 255}, rgba));
        ASSERT_TRUE(writePng(path, rgba, device_.width, device_.height)) << path;

        EXPECT_GT(fs::file_size(path), 0U) << path;
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i + 3 < rgba.size() && colours.size() < 64;
             i += std::size_t{4} * 97) {
            colours.insert(static_cast<std::uint32_t>(rgba[i]) << 16 |
                           static_cast<std::uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2]);
        }
        EXPECT_GE(colours.size(), 64U)
            << path << " looks empty: expected a picture, got " << colours.size() << " colours";
        std::printf("capture %s\n", path.c_str());
    }

    // The running scene drawn at the device's pixel size over `clear`, as RGBA rows.
    void drawRunningScene(Color4B clear, std::vector<std::uint8_t>& rgba) const {
        auto renderer = OffscreenRenderer::create(device_.width, device_.height);
        ASSERT_NE(renderer, nullptr);
        Director& director = Director::instance();
        const Size window = director.windowSize();
        renderer->beginFrame(window.width, window.height, clear);
        Scene* scene = director.runningScene();
        ASSERT_NE(scene, nullptr);
        scene->visit(*renderer, AffineTransform::identity(), 255, Color3B::white());
        renderer->endFrame();
        rgba = renderer->readPixels();
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(device_.width) * device_.height * 4);
    }

    std::string dataDir_;
    std::unique_ptr<GameApplication> application_;
    Device device_{0, 0};
};

// Takes enemies off the rows around the player, so the few live frames end in a jump, not a
// fall.
void clearRowsNear(StageLayer* stage, float playerY) {
    EnemyLayer* enemies = stage->getEnemyLayer();
    if (!enemies || !enemies->getEnemyRowLayers()) {
        return;
    }
    for (Ref* object : *enemies->getEnemyRowLayers()) {
        auto* row = static_cast<EnemyRowLayer*>(object);
        const float y = row->getPositionY() + enemies->getPositionY();
        if (y > playerY - 120 && y < playerY + 260) {
            for (int column = 0; column < EnemyRowLayer::cellCount; ++column) {
                row->removeEnemyObject(column);
            }
        }
    }
}

// Carries the camera up to the height of `metres` as a climb would (the stage layer sinking
// a little every frame, clouds, walls and enemy rows recycling above), with the score already
// there, then lets the player take one live jump from the middle of the screen.
void climbTo(GameScene* scene, long long metres) {
    StageLayer* stage = scene->getStageLayer();
    PlayerSprite* player = stage ? stage->getPlayerSprite() : nullptr;
    ASSERT_NE(player, nullptr);
    const float height = Director::instance().windowSize().height;
    scene->updateScore(metres);
    // While "over" the player and the scenery hold still; the stage keeps recycling.
    scene->setIsGameOver(true);
    const float target = -static_cast<float>(metres) * unitsPerMetre;
    for (float y = stage->getPositionY(); y > target; y -= 60) {
        stage->setPositionY(y);
        player->setPositionY(-y + 40);
        step(1);
    }
    stage->setPositionY(target);
    // Long enough for each cloud, restarted by every recycle on the way up, to finish its
    // crossing and drift in from the left again.
    step(700);
    player->setPositionY(-target + height * 0.3f);
    clearRowsNear(stage, player->getPositionY());
    scene->setIsGameOver(false);
    step(2);
    Director::instance().queueTouch(TouchPhase::Began, 90, {240, height * 0.5f});
    step(1);
    Director::instance().queueTouch(TouchPhase::Ended, 90, {240, height * 0.5f});
    step(20);
}

// The lowest and highest ink of a label, in world design units.
struct Ink {
    float bottom = 0;
    float top = 0;
};

Ink inkOf(const Label* label) {
    const Texture* texture = label->texture();
    if (!texture) {
        ADD_FAILURE() << "label '" << label->getString() << "' has no text";
        return {};
    }
    const int width = texture->pixelWidth();
    const int height = texture->pixelHeight();
    const std::vector<std::uint8_t>& rgba = texture->pixels();
    int firstRow = height;
    int lastRow = -1;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (rgba[(static_cast<std::size_t>(row) * width + column) * 4 + 3] > 96) {
                firstRow = std::min(firstRow, row);
                lastRow = row;
                break;
            }
        }
    }
    if (lastRow < 0) {
        ADD_FAILURE() << "label '" << label->getString() << "' has no ink";
        return {};
    }
    // Texture rows run top to bottom over the label's content box.
    const float unitsPerRow = label->getContentSize().height / static_cast<float>(height);
    const AffineTransform toWorld = label->nodeToWorldTransform();
    const float top = toWorld.apply(Vec2{0, (height - firstRow) * unitsPerRow}).y;
    const float bottom = toWorld.apply(Vec2{0, (height - 1 - lastRow) * unitsPerRow}).y;
    return {bottom, top};
}

std::string deviceName(const ::testing::TestParamInfo<Device>& device) {
    return std::to_string(device.param.width) + "x" + std::to_string(device.param.height);
}

} // namespace

TEST_P(ScreenCaptureLooksTest, ResultTextKeepsClearOfItselfAndOfThePanelEdge) {
    launchOn(GetParam());
    for (const long long best : {1234LL, 98765LL}) {
        GameScene::setBestPoint(GameModeNormal, 1, best);
        ClearLayer* layer = ClearLayer::createWithResult(GameModeNormal, 1234);
        ASSERT_NE(layer, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(layer);
        Director::instance().replaceScene(scene);
        step(2);
        Node* panel = layer->getChildByTag(ClearLayer::kTagDetailPanel);
        ASSERT_NE(panel, nullptr);
        const float panelBottom = panel->boundingBox().minY();

        // A gap a reader sees, in design units; also the panel's outline width.
        constexpr float gap = 1.5f;
        const Ink heading = inkOf(layer->getScoreTitleLabel());
        const Ink score = inkOf(layer->getScoreLabel());
        const Ink scoreUnit = inkOf(layer->getScorePtLabel());
        const Ink bestHeading = inkOf(layer->getBestTitleLabel());
        const Ink bestScore = inkOf(layer->getBestLabel());
        const Ink bestUnit = inkOf(layer->getBestPtLabel());
        SCOPED_TRACE("best " + std::to_string(best));
        EXPECT_GE(heading.bottom - score.top, gap) << "the heading runs into the score";
        EXPECT_GE(bestHeading.bottom - bestScore.top, gap) << "BEST runs into its number";
        for (const auto& [name, ink] : {std::pair{"score", score},
                                        {"score unit", scoreUnit},
                                        {"best", bestScore},
                                        {"best unit", bestUnit}}) {
            EXPECT_GE(ink.bottom - panelBottom, gap) << name << " hangs over the panel's edge";
        }
    }
}

TEST_P(ScreenCaptureLooksTest, ClimbPastAThousandAndAFourDigitRecordAreDrawn) {
    launchOn(GetParam());
    GameScene* scene = GameScene::sceneWithGameMode(GameModeNormal);
    ASSERT_NE(scene, nullptr);
    Director::instance().replaceScene(scene);
    step(5);
    scene->gameStart();
    step(5);

    for (const long long metres : {1200LL, 1600LL}) {
        climbTo(scene, metres);
        ASSERT_FALSE(scene->getIsGameOver()) << "the climb to " << metres << " m ended";
        // The picture must show what it is named for: thin clouds, a fading dusk sky.
        for (const int tag : {2, 3}) {
            auto* cloud = dynamic_cast<Sprite*>(scene->getStageLayer()->getSprite(tag));
            ASSERT_NE(cloud, nullptr);
            ASSERT_NE(cloud->spriteFrame(), nullptr);
            EXPECT_EQ(cloud->spriteFrame()->name(), "main_cloud_a_2.png") << "cloud " << tag;
        }
        Node* frontSky = scene->getBackScrollLayer()->getSprite(2);
        ASSERT_NE(frontSky, nullptr);
        EXPECT_LT(frontSky->getOpacity(), 255) << "at " << metres << " m";
        capture("climb-" + std::to_string(metres) + ".png");
    }

    // The record the play scene would have stored; the confetti needs a moment to fall in.
    GameScene::setBestPoint(GameModeNormal, 1, 1234);
    Director::instance().replaceScene(ClearLayer::sceneWithResult(GameModeNormal, 1234));
    step(150);
    capture("result-1234.png");
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreenCaptureLooksTest,
                         ::testing::Values(Device{1080, 1920}, Device{768, 1024}, Device{640, 960},
                                           Device{1440, 3120}),
                         deviceName);

// The title's backdrop is one picture shown centred at its own size: on the tallest phones
// any row it leaves bare shows the clear colour as a band.
class TitleBackdropTest : public ScreenCaptureLooksTest {};

TEST_P(TitleBackdropTest, CoversEveryRowOfTheWindow) {
    launchOn(GetParam());
    const Color4B clear{255, 0, 255, 255};
    std::vector<std::uint8_t> rgba;
    ASSERT_NO_FATAL_FAILURE(drawRunningScene(clear, rgba));
    const std::size_t rowBytes = static_cast<std::size_t>(device_.width) * 4;
    int bareRows = 0;
    int firstBare = -1;
    for (int row = 0; row < device_.height; ++row) {
        int bare = 0;
        for (std::size_t i = row * rowBytes; i < (row + 1) * rowBytes; i += 4) {
            bare += rgba[i] == clear.r && rgba[i + 1] == clear.g && rgba[i + 2] == clear.b;
        }
        if (bare * 2 > device_.width) {
            ++bareRows;
            firstBare = firstBare < 0 ? row : firstBare;
        }
    }
    EXPECT_EQ(bareRows, 0) << "first bare pixel row " << firstBare << " of " << device_.height;
}

INSTANTIATE_TEST_SUITE_P(TallDevices, TitleBackdropTest,
                         ::testing::Values(Device{904, 2316}, Device{832, 2268}, Device{1080, 2970},
                                           Device{768, 1024}),
                         deviceName);
