#pragma once

#include "Classes/screens/ModalLayer.h"

class PauseDelegate;

// The overlay over a paused game: back to the game, back to the title, more apps.
class PauseLayer : public ModalLayer {
  public:
    enum ChildTag {
        kTagShade = 1,
        kTagBackToGame = 4,
        kTagBackToTitle = 5,
        kTagMoreApps = 6,
        kTagUpperMenu = 7,
        kTagLowerMenu = 8,
    };

    PauseLayer();
    static PauseLayer* create(PauseDelegate* delegate, bool flag);
    bool initWithDelegate(PauseDelegate* delegate, bool flag);

    [[nodiscard]] PauseDelegate* getDelegate() const { return pauseDelegate; }
    void restartTouched(engine::Ref* sender);
    void titleTouched(engine::Ref* sender);
    void moreAppsTouched(engine::Ref* sender);

  private:
    PauseDelegate* pauseDelegate = nullptr; // the play scene, which outlives its overlay
};
