/*
 * Opens the title screen on a chosen device and checks what it shows and what its buttons set off.
 * Taps go through the real menu items, and their effects are read from the recorded host calls,
 * the audio calls and the trace. Those records add up within a test, so some checks clear them
 * first, count the total so far or look only at the last entry. A test that opens the title a
 * second time resets the director and sets the device before doing so.
 */
#include "Classes/screens/TitleLayer.h"

#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/platform/HostCalls.h"
#include "Classes/screens/HelpLayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ToggleMenuItem.h"
#include "tests/game/GameFixture.h"

#include <filesystem>

using namespace engine;

namespace gametest {
namespace {

class TitleLayerTest : public GameFixture {
  protected:
    // Points `title` at the new screen and runs a frame so that it has entered before a test looks
    // at it. Pointers taken from an earlier title must not be used after a reset.
    void openTitle() {
        title = static_cast<TitleLayer*>(TitleLayer::scene());
        runScene(title);
        frames();
    }
    // Looks a button up through its menu. Neither step checks for null, so it is only for a title
    // that has built its menus, which a landscape one has not.
    [[nodiscard]] Node* item(int menuTag, int itemTag) const {
        return title->getChildByTag(menuTag)->getChildByTag(itemTag);
    }
    [[nodiscard]] ToggleMenuItem* toggle() const {
        return static_cast<ToggleMenuItem*>(
            item(TitleLayer::kTagIconMenu, TitleLayer::kTagSoundToggle));
    }
    TitleLayer* title = nullptr;
};

TEST_F(TitleLayerTest, BestLabelShowsTheStoredBest) {
    openTitle();
    EXPECT_EQ(title->getBestLabel()->getString(), "") << "fresh store";
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(audio->count("playMusic BGM_Title.mp3"), 1);

    // The best score is stored before the title opens again, since the label is expected to carry
    // it from the first frame.
    Director::instance().resetForTests();
    useDevice({1080, 1920});
    PrivateUserDefault::setNormalBestScore(1, 57);
    openTitle();
    EXPECT_EQ(title->getBestLabel()->getString(), "57m");
    const Rect box = title->getBestLabel()->boundingBox();
    EXPECT_FLOAT_EQ(box.maxX(), 310) << "right edge 10 inside the window";
}

TEST_F(TitleLayerTest, SoundToggleStartsFromBothSwitches) {
    // The stored switches mean "off" when true. Index 0 is the toggle's on face and needs both
    // switches on; one switch off is enough for index 1.
    struct Case {
        bool soundOff;
        bool musicOff;
        std::size_t index;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        UserDefault::instance().setBoolForKey("sound_state", c.soundOff);
        UserDefault::instance().setBoolForKey("music_state", c.musicOff);
        // The sound manager is a singleton that outlives a case, so it is reset after the switches
        // are written and before the title asks it for them.
        SoundManager::resetForTests();
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        openTitle();
        EXPECT_EQ(toggle()->getSelectedIndex(), c.index)
            << "sound off " << c.soundOff << ", music off " << c.musicOff;
    }
    // Off (the last case): a press switches both on and starts the title music.
    audio->calls.clear();
    // Drops what the four cases recorded, including their own writes of the switches, so that the
    // checks below see only the taps.
    clearTrace();
    tapNode(toggle());
    EXPECT_EQ(toggle()->getSelectedIndex(), 0u);
    EXPECT_TRUE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_TRUE(SoundManager::getInstance()->isBackgroundMusicEnable());
    EXPECT_EQ(audio->count("playMusic BGM_Title.mp3"), 1);
    EXPECT_EQ(hostArgs("reportFlurryWithEvent"), (std::vector<std::string>{"\"T_SOUND_ON\""}));
    EXPECT_EQ(audio->count("playEffect SE_Enter.mp3"), 0) << "no click sound";

    // The second tap goes the other way: both switches off and the music stopped. Nothing was
    // cleared in between, hence the look at the last event only.
    tapNode(toggle());
    EXPECT_EQ(toggle()->getSelectedIndex(), 1u);
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_FALSE(SoundManager::getInstance()->isBackgroundMusicEnable());
    EXPECT_EQ(audio->count("stopMusic"), 1);
    EXPECT_EQ(hostArgs("reportFlurryWithEvent").back(), "\"T_SOUND_OFF\"");
    EXPECT_EQ(storeFlushes(), 0) << "the switches are written without a flush";
    // True means off here, so this line in the trace shows that the second tap stored the sound
    // switch.
    EXPECT_FALSE(traceLines("\"key\":\"sound_state\",\"value\":true").empty());
}

TEST_F(TitleLayerTest, ShareWithoutAHostTweetsTextOnly) {
    PrivateUserDefault::setNormalBestScore(1, 57);
    openTitle();
    // No permission answer ever comes from a host in this test: the check and the request are each
    // made once, and the tweet goes out without a picture.
    tapNode(item(TitleLayer::kTagIconMenu, TitleLayer::kTagShareIcon));
    EXPECT_EQ(hostArgs("reportFlurryWithEvent"), (std::vector<std::string>{"\"T_TWITTER\""}));
    EXPECT_EQ(hostCount("permissionCheckExternalStorage"), 1);
    EXPECT_EQ(hostCount("requestPermissionExternalStorage"), 1);
    EXPECT_EQ(hostArgs("launchTwitterWithMessage"),
              (std::vector<std::string>{"\"ベストスコア：57m\\n\""}));
    EXPECT_EQ(hostCount("showIndicator"), 0);
}

TEST_F(TitleLayerTest, PermittedTweetCarriesTheCapture) {
    PrivateUserDefault::setNormalBestScore(1, 57);
    openTitle();
    // Skips the share button and starts where a granted permission would lead. The indicator shows
    // at once, but the picture needs a drawn frame, so hiding it and tweeting come later.
    title->tweetWithPermission(true);
    EXPECT_EQ(hostCount("showIndicator"), 1);
    EXPECT_EQ(hostCount("hideIndicator"), 0) << "the capture answers after a drawn frame";
    frames(3);
    EXPECT_EQ(hostCount("hideIndicator"), 1);
    ASSERT_EQ(captured.size(), 1u);
    // Finding the path at position 0 is a "starts with" test; the recorded entry may hold more
    // after the path.
    EXPECT_EQ(captured[0].rfind(dataDir + "result.png", 0), 0u) << captured[0];
    EXPECT_TRUE(std::filesystem::exists(dataDir + "result.png"));
    EXPECT_EQ(hostArgs("launchTwitterWithImage"),
              (std::vector<std::string>{"\"ベストスコア：57m\\n\",\"" + dataDir + "result.png\""}));
    EXPECT_EQ(hostCount("launchTwitterWithMessage"), 0);
}

TEST_F(TitleLayerTest, PermissionEventDecidesThePicture) {
    openTitle();
    // The answer arrives as the host would send it. A refusal still tweets, with text alone and no
    // indicator.
    hostcalls::requestPermissionsResultExternalStorage(false);
    frames(3);
    EXPECT_EQ(hostCount("launchTwitterWithMessage"), 1);
    EXPECT_EQ(hostCount("showIndicator"), 0);

    // The same title answers a second event, so its listener is not used up by the first.
    hostcalls::requestPermissionsResultExternalStorage(true);
    frames(5);
    EXPECT_EQ(hostCount("showIndicator"), 1);
    EXPECT_EQ(hostCount("launchTwitterWithImage"), 1);

    // An event without user data is ignored.
    Director::instance().eventDispatcher().dispatchCustomEvent("PermissionsResultExternalStorage");
    frames(3);
    // One text tweet and one picture tweet from the two answers above; a third would mean the
    // empty event had been acted on.
    EXPECT_EQ(hostCount("launchTwitterWithMessage") + hostCount("launchTwitterWithImage"), 2);
}

TEST_F(TitleLayerTest, ButtonsSendTheirHostCalls) {
    openTitle();
    tapNode(item(TitleLayer::kTagMainMenu, TitleLayer::kTagRankingButton));
    EXPECT_EQ(hostArgs("rankingShowLeaderBoard"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(hostCount("showInterstitialAdEveryTime"), 1);
    tapNode(item(TitleLayer::kTagAppsMenu, TitleLayer::kTagHouseAdButton));
    EXPECT_EQ(hostArgs("launchWebView"), (std::vector<std::string>{"\"tanpel_appinfo\""}));
    EXPECT_EQ(traceLines("\"key\":\"cloudstepper_LastViewDateMoreApps\"").size(), 1u);
    // One click sound for each of the two taps so far, counted before the start button is pressed.
    EXPECT_EQ(audio->count("playEffect SE_Enter.mp3"), 2);

    tapNode(item(TitleLayer::kTagMainMenu, TitleLayer::kTagStartButton));
    // The change to the play scene is read from the trace, with its 0.8 second transition.
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"GameScene\",\"seconds\":0.8").size(), 1u);
    EXPECT_EQ(hostArgs("reportFlurryWithEvent").back(), "\"T_GAME_START\"");
}

TEST_F(TitleLayerTest, HelpOverlayBlocksTheButtonsUntilClosed) {
    openTitle();
    tapNode(item(TitleLayer::kTagIconMenu, TitleLayer::kTagHelpIcon));
    ASSERT_NE(title->getChildByTag(TitleLayer::kTagHelpOverlay), nullptr);
    EXPECT_EQ(hostArgs("onSceneEnter").back(), "3");
    // The tap lands where the ranking button is, but the overlay takes it. No other close step
    // follows: after this tap and half a second the overlay is gone.
    tapNode(item(TitleLayer::kTagMainMenu, TitleLayer::kTagRankingButton));
    EXPECT_EQ(hostCount("rankingShowLeaderBoard"), 0) << "covered by the overlay";
    seconds(0.5f);
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagHelpOverlay), nullptr);
    EXPECT_EQ(hostArgs("onSceneEnter").back(), "1") << "the close callback";
    // The same tap as before now reaches the button, which shows that the overlay left nothing
    // blocking behind.
    tapNode(item(TitleLayer::kTagMainMenu, TitleLayer::kTagRankingButton));
    EXPECT_EQ(hostCount("rankingShowLeaderBoard"), 1);
}

TEST_F(TitleLayerTest, WideDevicesShrinkButtonsAndRaiseTheIcons) {
    openTitle();
    const float tallIconY = title->getChildByTag(TitleLayer::kTagIconMenu)->getPositionY();
    EXPECT_FLOAT_EQ(item(TitleLayer::kTagMainMenu, TitleLayer::kTagStartButton)->getScale(), 1.0f);
    // The icons hang 78 units below the window's top on a tall screen and 48 on the wide one
    // below. The distance is taken from the top because the window's height differs between the
    // two devices.
    EXPECT_FLOAT_EQ(tallIconY, window().height - 18 - 60);

    Director::instance().resetForTests();
    useDevice({768, 1024});
    openTitle();
    // The start, ranking and house ad buttons shrink alike, though they sit in two different
    // menus.
    for (auto [menu, button] : {std::pair{TitleLayer::kTagMainMenu, TitleLayer::kTagStartButton},
                                {TitleLayer::kTagMainMenu, TitleLayer::kTagRankingButton},
                                {TitleLayer::kTagAppsMenu, TitleLayer::kTagHouseAdButton}}) {
        EXPECT_FLOAT_EQ(item(menu, button)->getScale(), 0.9f) << "button " << button;
    }
    EXPECT_FLOAT_EQ(title->getChildByTag(TitleLayer::kTagIconMenu)->getPositionY(),
                    window().height - 18 - 30);
}

TEST_F(TitleLayerTest, LandscapeBuildsNothing) {
    // Changes the device before the first title is opened, so no reset is needed.
    useDevice({1920, 1080});
    openTitle();
    // The layer itself still exists and can run; it just has no children, and the best label stays
    // null, so code that uses the label must allow for that.
    EXPECT_TRUE(title->children().empty());
    EXPECT_EQ(title->getBestLabel(), nullptr);
}

} // namespace
} // namespace gametest
