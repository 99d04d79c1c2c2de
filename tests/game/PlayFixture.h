#pragma once

#include "Classes/play/EnemyLayer.h"
#include "Classes/play/EnemyRowLayer.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/InputLayer.h"
#include "Classes/play/PlayerSprite.h"
#include "Classes/play/StageLayer.h"
#include "engine/base/Array.h"
#include "tests/game/GameFixture.h"

namespace gametest {

// A running play scene whose enemy rows can be emptied and filled by hand.
class PlayFixture : public GameFixture {
  protected:
    using Type = EnemyObject::_EnemyType;
    static constexpr Type none = EnemyObject::EnemyTypeNone;
    static constexpr Type enemy = EnemyObject::EnemyTypeEnemy;
    static constexpr Type item = EnemyObject::EnemyTypeSuperItem;

    void startScene() {
        scene = GameScene::sceneWithGameMode(GameModeNormal);
        runScene(scene);
        frames();
        stage = scene->getStageLayer();
        player = scene->getPlayerSprite();
        enemies = stage->getEnemyLayer();
        input = scene->getInputLayer();
    }
    void emptyRows() {
        for (int row = 0; row < EnemyLayer::rowCount; ++row) {
            enemies->getRowLayer(row)->setObject(none, none, none, none, none, none, none);
        }
    }
    // Row 1 stands at the ground's top; its cell 3 overlaps the player standing in the middle.
    void putUnderPlayer(Type type) {
        enemies->getRowLayer(0)->setObject(none, none, none, type, none, none, none);
    }
    [[nodiscard]] int jumpSounds() const { return audio->count("playEffect SE_Jump.mp3"); }

    GameScene* scene = nullptr;
    StageLayer* stage = nullptr;
    PlayerSprite* player = nullptr;
    EnemyLayer* enemies = nullptr;
    InputLayer* input = nullptr;
};

} // namespace gametest
