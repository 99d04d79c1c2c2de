#pragma once

// How the pause overlay reports its buttons; every operation does nothing unless overridden.
class PauseDelegate {
  public:
    virtual ~PauseDelegate() = default;
    virtual void restartTouched() {}
    virtual void titleTouched() {}
    virtual void moreAppsTouched() {}
    virtual void playTouched() {}
};
