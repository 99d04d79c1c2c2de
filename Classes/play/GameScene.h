/*
 * Declares the play scene as the meeting point of the play layers, which reach one another through
 * the node tree rather than stored pointers. InputLayer casts its parent to this class and
 * PlayerSprite its parent's parent; both read the start and game-over flags here, and StageLayer
 * reads the score. Control comes back through gameStart(), which InputLayer calls on the first
 * touch, and gameEnd(), which the player calls when it falls below the screen or hits an enemy.
 */
#pragma once

#include "Classes/play/GameMode.h"
#include "Classes/play/PauseDelegate.h"
#include "engine/scene/Scene.h"

namespace engine {
class Label;
class Menu;
class Ref;
} // namespace engine
class BackScrollLayer;
class InputLayer;
class PlayerSprite;
class StageLayer;

// The play scene: one climb from the first tap to the fall. Children are found by tag.
class GameScene : public engine::Scene, public PauseDelegate {
  public:
    enum ChildTag {
        kTagBackScroll = 1,
        kTagStage = 2,
        kTagInput = 3,
        kTagScoreFrame = 11,
        kTagScoreLabel = 12,
        kTagPauseMenu = 14,
        kTagDimLayer = 15,
        kTagStartPrompt = 200,
        kTagHelpPicture = 302,
        kTagPauseOverlay = 303,
    };

    static GameScene* sceneWithGameMode(GameMode mode);
    static GameScene* createWithGameMode(GameMode mode);
    bool initWithGameMode(GameMode mode);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    [[nodiscard]] virtual GameMode getGameMode() const { return gameMode; }
    void restartTouched() override;
    void titleTouched() override;
    void moreAppsTouched() override;
    [[nodiscard]] virtual long long getScore() const { return score; }
    virtual void setScore(long long value) { score = value; }
    [[nodiscard]] virtual bool getIsGameStart() const { return isGameStart; }
    virtual void setIsGameStart(bool value) { isGameStart = value; }
    [[nodiscard]] virtual bool getIsGameOver() const { return isGameOver; }
    virtual void setIsGameOver(bool value) { isGameOver = value; }

    void gameTapStart();
    void gameStart();
    void gameEnd(bool flag);
    void gameClear();
    void pauseGame(bool flag);
    void pauseTouched(engine::Ref* sender);
    void updateScore(long long value);

    // Rank 1 is the value ClearLayer prints as the best score and compares with the result to
    // decide on its new-record badge.
    static long long getBestPoint(GameMode mode, int rank);
    static void setBestPoint(GameMode mode, int rank, long long value);

    [[nodiscard]] BackScrollLayer* getBackScrollLayer() const;
    [[nodiscard]] StageLayer* getStageLayer() const;
    [[nodiscard]] InputLayer* getInputLayer() const;
    [[nodiscard]] engine::Label* getScoreLabel() const;
    [[nodiscard]] engine::Menu* getPauseMenu() const;
    [[nodiscard]] PlayerSprite* getPlayerSprite() const;

  private:
    void setControlsEnabled(bool enabled);

    GameMode gameMode = GameModeNormal;
    long long score = 0;
    // While false, InputLayer answers a touch with gameStart() instead of a jump, and
    // PlayerSprite::update() returns before its checks.
    bool isGameStart = false;
    bool isGameOver = false;
};
