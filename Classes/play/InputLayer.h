#pragma once

#include "engine/scene/Layer.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): the game's code names this enum
enum _TouchStatus : int { TouchStatusNone = 0, TouchStatusLeft = 1, TouchStatusRight = 2 };

class GameScene;

// The play scene's touch receiver: the first tap starts the game; every later touch-down steers
// to the half of the window it lands on and makes the player jump that way.
class InputLayer : public engine::Layer {
  public:
    static InputLayer* create();
    bool init() override;

    // Registers or removes the one listener (it is held exactly while touch is enabled).
    void setTouchEnabled(bool enabled) override;
    [[nodiscard]] _TouchStatus getTouchStatus() const { return touchStatus; }
    // Whether touches steer now; the first touch of a fresh game starts it instead.
    bool isInGame();
    void setTouchStatus(engine::Vec2 position, bool recompute);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

  protected:
    void registerTouchListener() override;

  private:
    _TouchStatus touchStatus = TouchStatusNone;
};
