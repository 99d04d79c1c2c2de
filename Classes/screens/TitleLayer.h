/*
 * Declares a scene with separate portrait and landscape layout builders, lifecycle overrides, and
 * button handlers that take the sending object. The handlers and builders work on one scene
 * object, sharing its orientation flag, screen size and centre. Numeric tags identify the
 * children, so code can find one without a member pointer for each.
 */
#pragma once

#include "Classes/play/GameMode.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/Scene.h"

#include <string>

namespace engine {
// Forward declarations are enough here because these types appear only behind pointers; the base
// class and the value members need complete types.
class Event;
class Label;
class Ref;
} // namespace engine

// The title scene: logo, best height, start / ranking / more-apps buttons and a row of icons
// (sound switch, share with a screenshot, help).
class TitleLayer : public engine::Scene {
  public:
    // The values are distinct, so a lookup by tag cannot confuse two children, even under one
    // parent.
    enum ChildTag {
        kTagBackground = 1,
        kTagLogo = 6,
        kTagMainMenu = 7,
        kTagAppsMenu = 8,
        kTagIconMenu = 11,
        kTagStartButton = 14,
        kTagRankingButton = 15,
        kTagHouseAdButton = 17,
        kTagSoundToggle = 18,
        kTagShareIcon = 19,
        kTagHelpIcon = 20,
        kTagBestLabel = 23,
        kTagHelpOverlay = 25,
    };

    TitleLayer();
    ~TitleLayer() override;
    static engine::Scene* scene();
    static TitleLayer* create();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // The title reacts to no key, the back key included.
    virtual void onKeyPressed(engine::KeyCode key, engine::Event* event);
    virtual void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void initPortraitLayout();
    void initLandscapeLayout();
    [[nodiscard]] engine::Label* getBestLabel() const;

    void startTouched(engine::Ref* sender);
    void rankingTouched(engine::Ref* sender);
    void houseAdTouched(engine::Ref* sender);
    void soundTouched(engine::Ref* sender);
    void twitterTouched(engine::Ref* sender);
    void helpTouched(engine::Ref* sender);
    void gameStart(GameMode mode);
    void tweetWithPermission(bool granted);
    // The path is borrowed for the call; work that outlives it needs its own copy.
    void afterCaptured(bool succeeded, const std::string& filePath);
    void tweet(const std::string& imagePath);

  private:
    bool isPortrait = false;
    engine::Size winSize;
    engine::Vec2 center;
    engine::Vec2 bestLabelPos;
};
