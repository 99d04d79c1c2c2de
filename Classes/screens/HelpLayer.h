#pragma once

#include "Classes/screens/ModalLayer.h"

#include <functional>

// How to play, over the title: a backdrop that is itself the close button, with the help page on
// top. A tap anywhere fades it out, runs the close callback once and removes the overlay.
class HelpLayer : public ModalLayer {
  public:
    enum ChildTag { kTagCloseMenu = 1, kTagHelpPage = 2 };

    static HelpLayer* create(std::function<void()> callback);
    bool initWithCallback(std::function<void()> callback);
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void closeHelp(engine::Ref* sender);

  private:
    std::function<void()> closeCallback;
};
