/*
 * Carries one game's mode and score through a result screen: the static builders take both, and
 * the scene hooks, button handlers and sharing steps are methods on the same node. Sharing is
 * split in two, one step taking a permission answer and one taking an image path. The labels are
 * kept as raw pointers that start out null and are handed out unchanged by the getters, so a
 * caller has to check them.
 */
#pragma once

#include "Classes/play/GameMode.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {
// Forward declarations are enough here because these types appear only as pointers.
class Label;
class Ref;
class Scene;
} // namespace engine

// The result screen: the height just reached, the best height, a badge and confetti for a new
// top score, and title / retry / share buttons. Counts finished games for the host.
class ClearLayer : public engine::Node {
  public:
    // Values must stay distinct, or a lookup by tag could return the wrong child.
    enum ChildTag {
        kTagBackground = 1,
        kTagDetailPanel = 4,
        kTagScoreBlock = 9,
        kTagBestBlock = 13,
        kTagNewRecord = 16,
        kTagButtonMenu = 18,
        kTagParticle = 21,
    };
    static constexpr float buttonMenuY = 243; // 270 × 0.9

    ClearLayer();
    ~ClearLayer() override;
    static engine::Scene* sceneWithResult(GameMode mode, long long score);
    static ClearLayer* createWithResult(GameMode mode, long long score);
    bool initWithResult(GameMode mode, long long score);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    [[nodiscard]] virtual GameMode getGameMode() const { return gameMode; }
    [[nodiscard]] virtual long long getScorePoint() const { return scorePoint; }
    // Changes the stored number only; text already shown by scoreLabel stays as it was.
    virtual void setScorePoint(long long value) { scorePoint = value; }
    // The reference is to the member itself, so it follows later setFilePath calls and must not
    // outlive the node.
    [[nodiscard]] virtual const std::string& getFilePath() const { return filePath; }
    virtual void setFilePath(const std::string& path) { filePath = path; }
    [[nodiscard]] virtual engine::Label* getScoreTitleLabel() const { return scoreTitleLabel; }
    [[nodiscard]] virtual engine::Label* getScoreLabel() const { return scoreLabel; }
    [[nodiscard]] virtual engine::Label* getScorePtLabel() const { return scorePtLabel; }
    [[nodiscard]] virtual engine::Label* getBestTitleLabel() const { return bestTitleLabel; }
    [[nodiscard]] virtual engine::Label* getBestLabel() const { return bestLabel; }
    [[nodiscard]] virtual engine::Label* getBestPtLabel() const { return bestPtLabel; }

    void initPortraitLayout();
    void setScoreLabel(float y);
    void setBestScoreLabel(float y);
    void particleEnding();
    void titleTouched(engine::Ref* sender);
    void retryTouched(engine::Ref* sender);
    void twitterTouched(engine::Ref* sender);
    void tweetWithPermission(bool granted);
    void tweet(const std::string& imagePath);
    void showInterstitialAd();

  private:
    GameMode gameMode = GameModeNormal;
    long long scorePoint = 0;
    std::string filePath;
    // Children of the two blocks; the scene graph owns them.
    engine::Label* scoreTitleLabel = nullptr;
    engine::Label* scoreLabel = nullptr;
    engine::Label* scorePtLabel = nullptr;
    engine::Label* bestTitleLabel = nullptr;
    engine::Label* bestLabel = nullptr;
    engine::Label* bestPtLabel = nullptr;
    engine::Size winSize;
    engine::Vec2 center;
    float buttonScale = 1.0f;
};
