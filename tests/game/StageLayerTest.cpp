/*
 * Drives the play scene frame by frame and checks how the stage scrolls: the camera height, the
 * recycling of clouds and walls, and the short-lived wave of a jump. The tests move the player or
 * the stage by hand, let frames pass, then read positions back from the sprites. The stage sinks
 * as the climb goes on, so a stage at y = -500 puts the screen's bottom at 500 in stage
 * coordinates, and the geometry checks rest on that. Tests that change device or repeat a climb
 * reset the director, choose the device and start the scene, in that order.
 */
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "tests/game/PlayFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace gametest {
namespace {

// A frame's size in design units as the asset list gives it to the art.
Size artFrameSize(const std::string& name) {
    std::ifstream manifest(std::string(CLOUDSTEPPER_SOURCE_DIR) + "/assets/manifest.txt");
    std::string line;
    // Lines that lack a field or hold no number where a size is due fail the extraction and are
    // skipped; the first matching frame wins.
    while (std::getline(manifest, line)) {
        std::istringstream words(line);
        std::string kind, frame;
        Size size;
        if (words >> kind >> frame >> size.width >> size.height && kind == "frame" &&
            frame == name) {
            return size;
        }
    }
    // A missing name fails the test here, yet the caller still gets a zero size and carries on
    // with it.
    ADD_FAILURE() << name << " is not in the asset list";
    return {};
}

// Replaces the cached frame by one of the art's size (2 pixels a unit).
void useArtSize(const std::string& name) {
    SpriteFrame* old = SpriteFrameCache::instance().frame(name);
    ASSERT_NE(old, nullptr) << name;
    const Size size = artFrameSize(name);
    const Size pixels{size.width * 2, size.height * 2};
    // The new frame borrows the old one's texture, since the wall tests only measure boxes. It is
    // built before the cache entry is replaced, while `old` is still held there.
    auto* frame = new SpriteFrame(name, old->texture(), Rect{0, 0, pixels.width, pixels.height},
                                  false, Vec2{}, pixels);
    SpriteFrameCache::instance().addSpriteFrame(frame, name);
    // Gives back the reference that came with `new`; the cache's own entry is what stays.
    frame->release();
}

class StageLayerTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        startScene();
    }
    // Heights of the three wall pieces on one side, lowest first. Recycling moves the lowest piece
    // to the top, so tag order says nothing about height and the sort is needed before neighbours
    // are compared.
    [[nodiscard]] std::vector<float> wallYs(int firstTag) const {
        std::vector<float> ys;
        for (int tag = firstTag; tag < firstTag + 3; ++tag) {
            ys.push_back(stage->getSprite(tag)->getPositionY());
        }
        std::sort(ys.begin(), ys.end());
        return ys;
    }
};

TEST_F(StageLayerTest, CameraKeepsTheFeetAtMostOnTheMiddleLine) {
    const float middle = window().height * 0.5f; // 284.5
    player->setPositionY(middle);
    frames();
    EXPECT_FLOAT_EQ(stage->getPositionY(), 0) << "exactly on the middle line";
    // One unit above the line sinks the stage by one: 285.5 against 284.5 gives -1, which brings
    // the feet back to the middle of the screen.
    player->setPositionY(middle + 1);
    frames();
    EXPECT_FLOAT_EQ(stage->getPositionY(), -1);
    player->setPositionY(100);
    frames();
    EXPECT_FLOAT_EQ(stage->getPositionY(), -1) << "never moves back down";
}

TEST_F(StageLayerTest, CloudsRecycledAboveAThousandShowTheSecondFrame) {
    // The two scores sit on either side of a strict limit: 1000 still shows the first frame, 1001
    // the second.
    for (long long score : {1000LL, 1001LL}) {
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        startScene();
        scene->setScore(score);
        auto* cloud = static_cast<Sprite*>(stage->getSprite(2));
        const float y = cloud->getPositionY();
        // The box is in stage coordinates, so a cloud top at 300 needs the stage at -300 to land
        // on screen height 0.
        stage->setPositionY(-(cloud->boundingBox().maxY())); // its top on the screen's bottom
        frames(2);
        // Recycling lifts the cloud by two screen heights from where it was, 1138 units on a
        // screen 569 high.
        EXPECT_FLOAT_EQ(cloud->getPositionY(), y + 2 * window().height) << "score " << score;
        EXPECT_EQ(cloud->displayedFrameName(),
                  score > 1000 ? "main_cloud_a_2.png" : "main_cloud_a_1.png")
            << "score " << score;
        EXPECT_FALSE(cloud->runningActionTags().empty()) << "drifting again";
    }
}

TEST_F(StageLayerTest, CloudsKeepCrossingTheScreenThroughALongClimb) {
    // Climbing, a cloud is recycled every few seconds, long before a crossing ends; each
    // cloud must still show up on screen within every crossing time and its pause.
    constexpr int crossingFrames = 11 * 60;
    // A fast and a slow climb, in units a second; at 60 frames a second the fast one adds about
    // 6.3 units a frame.
    for (float climbPerSecond : {380.0f, 150.0f}) {
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        startScene();
        std::vector<std::string> unseen;
        float rightmost = 0;
        // Twelve stretches of 660 frames make 132 seconds of climbing. `seen` starts afresh in
        // each, so a cloud that shows up early and then stays away is still caught.
        for (int stretch = 0; stretch < 12; ++stretch) {
            bool seen[2] = {false, false};
            for (int frame = 0; frame < crossingFrames; ++frame) {
                // Setting the height each frame keeps the climb steady whatever the player's own
                // motion does.
                player->setPositionY(player->getPositionY() + climbPerSecond / 60);
                frames();
                // The visible window in stage coordinates, the same space as the clouds' boxes, so
                // the two can be intersected directly.
                const Rect screen{0, -stage->getPositionY(), window().width, window().height};
                for (int i = 0; i < 2; ++i) {
                    const Rect cloud = stage->getSprite(2 + i)->boundingBox();
                    seen[i] = seen[i] || cloud.intersectsRect(screen);
                    rightmost = std::max(rightmost, cloud.minX());
                }
            }
            for (int i = 0; i < 2; ++i) {
                if (!seen[i]) {
                    unseen.push_back("cloud " + std::to_string(i) + " in seconds " +
                                     std::to_string(11 * stretch) + "-" +
                                     std::to_string(11 * (stretch + 1)));
                }
            }
        }
        EXPECT_EQ(unseen, std::vector<std::string>{})
            << "climbing " << climbPerSecond << " a second; clouds reached x " << rightmost;
        // A crossing is the screen's width plus the cloud's own, the way from fully hidden on the
        // left to fully hidden on the right. The limit below catches clouds that drift ever
        // further right when recycling restarts them.
        const float crossing = window().width + stage->getSprite(2)->boundingBox().size.width;
        EXPECT_LE(rightmost, window().width + crossing)
            << "a cloud goes at most one crossing past the right edge";
    }
}

TEST_F(StageLayerTest, WallsStayContinuousAfterRecycling) {
    const float height = stage->getSprite(StageLayer::kTagLeftWallFirst)->boundingBox().size.height;
    // Neighbouring pieces overlap by one unit, so no seam opens between them.
    const float step = height - 1;
    for (float bottom : {500.0f, 900.0f, 1300.0f, 2500.0f}) {
        stage->setPositionY(-bottom);
        // The stage jumps by hundreds of units at once, so recycling gets several updates to catch
        // up before the column is measured.
        for (int i = 0; i < 4; ++i) {
            frames();
        }
        for (int first : {4, 7}) {
            const std::vector<float> ys = wallYs(first);
            EXPECT_FLOAT_EQ(ys[1] - ys[0], step) << "side " << first << " at " << bottom;
            EXPECT_FLOAT_EQ(ys[2] - ys[1], step) << "side " << first << " at " << bottom;
            EXPECT_LE(ys[0], bottom) << "the column starts below the screen's bottom";
            EXPECT_GE(ys[2] + height, bottom + window().height) << "and reaches its top";
        }
    }
}

TEST_F(StageLayerTest, WallsReachTheTopOfTheTallestScreensInEveryFrame) {
    // Foldables' cover screens (H 820 and 873) and the tallest portrait shape, 2.75:1 (H 880).
    useArtSize("main_wall_1.png");
    // SetUp has already started a scene with the earlier frames, so each pass below starts a new
    // one after the swap.
    useArtSize("main_wall_2.png");
    for (Size device : {Size{904, 2316}, Size{832, 2268}, Size{1080, 2970}}) {
        Director::instance().resetForTests();
        useDevice(device);
        startScene();
        constexpr int left = StageLayer::kTagLeftWallFirst;
        constexpr int right = left + 3;
        std::vector<std::string> bare;
        // Up to a minute of climbing, about 22800 units. Stopping once five gaps are noted keeps
        // the failure message short.
        for (int frame = 0; frame < 60 * 60 && bare.size() < 5; ++frame) {
            player->setPositionY(player->getPositionY() + 380.0f / 60);
            frames();
            // The screen's top edge in stage coordinates: with a height of 880 and the stage at
            // -1000 it is 1880.
            const float top = window().height - stage->getPositionY();
            for (int first : {left, right}) {
                bool covered = false;
                for (int tag = first; tag < first + 3; ++tag) {
                    const Rect box = stage->getSprite(tag)->boundingBox();
                    // One piece spanning the top edge is enough, and touching it exactly counts.
                    covered = covered || (box.minY() <= top && box.maxY() >= top);
                }
                if (!covered) {
                    bare.push_back((first == left ? "left in frame " : "right in frame ") +
                                   std::to_string(frame));
                }
            }
        }
        EXPECT_EQ(bare, std::vector<std::string>{})
            << device.width << "x" << device.height << " (H " << window().height
            << "): the screen's top shows no wall";
    }
}

TEST_F(StageLayerTest, WaveOfARightJumpIsMirroredAtTheLeftFoot) {
    scene->gameStart();
    // Measured before the jump, because the wave is placed from where the player took off.
    const Rect box = player->boundingBox();
    player->jumpAction(TouchStatusRight);
    Sprite* wave = nullptr;
    // The stage hands out no pointer to the wave, so it is found by its z order.
    for (Node* child : stage->children()) {
        if (child->getLocalZOrder() == StageLayer::kZWave) {
            wave = static_cast<Sprite*>(child);
        }
    }
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->isFlippedX());
    EXPECT_FLOAT_EQ(wave->getPositionX(), box.minX() + 0.1f * box.size.width);
    EXPECT_FLOAT_EQ(wave->getPositionY(), box.minY() + 0.1f * box.size.height);
    // Keeps the wave alive after the stage drops it, so its parent can still be read below; the
    // release at the end balances this.
    wave->retain();
    seconds(0.55f);
    EXPECT_EQ(wave->getParent(), nullptr) << "the wave lives 0.5 s";
    wave->release();
}

} // namespace
} // namespace gametest
