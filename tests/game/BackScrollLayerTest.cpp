/*
 * Moves the stage by hand and checks where the background sprites land and how opaque the front
 * sky is for a score. The fixture builds a scene, and cameraAt takes the place of a climb. Sprites
 * are looked up by tag and read after a frame has run, since their positions follow the stage as
 * frames pass. The scrolling tests call gameStart first, because the background stays still before
 * the start and after the end.
 */
#include "Classes/play/BackScrollLayer.h"

#include "tests/game/PlayFixture.h"

using namespace engine;

namespace gametest {
namespace {

class BackScrollLayerTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        startScene();
        emptyRows();
        back = scene->getBackScrollLayer();
    }
    // Moves the camera to y and keeps the player exactly on the middle line, so neither the
    // camera nor the fall-off rule moves anything else.
    void cameraAt(float y) {
        stage->setPositionY(y);
        player->setPositionY(-y + window().height * 0.5f);
        frames();
    }
    [[nodiscard]] float y(int tag) const { return back->getSprite(tag)->getPositionY(); }
    BackScrollLayer* back = nullptr;
};

TEST_F(BackScrollLayerTest, ParallaxFollowsTheCameraByFactors) {
    scene->gameStart();
    cameraAt(-1000);
    ASSERT_FLOAT_EQ(stage->getPositionY(), -1000);
    EXPECT_FLOAT_EQ(y(11), -125);
    EXPECT_FLOAT_EQ(y(10), -75);
    EXPECT_FLOAT_EQ(y(9), -35);
    // Tags 8, 3 and 6 share the factor 0.025, so a camera at -1000 shifts them by 25 from their
    // own bases. Tag 6 is three tile heights of 480 above tag 3.
    EXPECT_FLOAT_EQ(y(8), 650 - 25);
    EXPECT_FLOAT_EQ(y(3), 700 - 25);
    EXPECT_FLOAT_EQ(y(6), 700 + 3 * 480 - 25);
}

TEST_F(BackScrollLayerTest, NothingMovesBeforeTheStartOrAfterTheEnd) {
    cameraAt(-1000);
    EXPECT_FLOAT_EQ(y(11), 0) << "before the start";
    scene->gameStart();
    scene->setIsGameOver(true);
    cameraAt(-2000);
    EXPECT_FLOAT_EQ(y(11), 0) << "after the end";
}

TEST_F(BackScrollLayerTest, StarTileBelowTheScreenReappearsFourTilesHigher) {
    scene->gameStart();
    cameraAt(-47300); // tile 0 at 700 − 1182.5: its top 2.5 below the bottom edge
    EXPECT_FLOAT_EQ(y(3), 700 - 1182.5f) << "placed as computed in this frame";
    // The tile moves one frame late. Four tiles of 480 make up the cycle, so a jump of 1920 puts
    // it right above the topmost one.
    frames();
    EXPECT_FLOAT_EQ(y(3), 700 + 4 * 480 - 1182.5f);
    EXPECT_FLOAT_EQ(y(4), 1180 - 1182.5f) << "tile 1 still shows";
}

TEST_F(BackScrollLayerTest, FrontSkyFadesBetweenAThousandAndFifteenHundred) {
    struct Case {
        long long score;
        int opacity;
    };
    // Held at 255 up to 1000, then a straight fade to 0 at 1500.
    const Case cases[] = {{0, 255},    {499, 255}, {500, 255}, {750, 255}, {999, 255}, {1000, 255},
                          {1250, 127}, {1400, 51}, {1499, 0},  {1500, 0},  {3000, 0}};
    // The result is cut, not rounded: 1250 leaves 255 * 250 / 500 = 127.5, which becomes 127, and
    // 1499 leaves 0.51, which becomes 0.
    for (const Case& c : cases) {
        EXPECT_EQ(BackScrollLayer::frontSkyOpacity(c.score), c.opacity) << "score " << c.score;
    }
    scene->gameStart();
    Node* front = back->getSprite(2);
    Node* rear = back->getSprite(1);
    for (const Case& c : cases) {
        scene->setScore(c.score);
        frames();
        EXPECT_EQ(front->getOpacity(), c.opacity) << "score " << c.score;
        EXPECT_EQ(rear->getOpacity(), 255) << "score " << c.score;
    }
}

} // namespace
} // namespace gametest
