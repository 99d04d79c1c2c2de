/*
 * Forwards touches and lifecycle changes, with background_ making enterBackground and
 * enterForeground alternate; without an application, lifecycle calls are neither recorded nor
 * remembered.
 */
#include "desktop/InputRoute.h"

#include "desktop/InputRecorder.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"

namespace desktop {

void InputRoute::touch(engine::TouchPhase phase, int finger, engine::Vec2 location) {
    if (recorder_) {
        // The recorder queues the touch itself; queuing it here too would deliver it twice.
        recorder_->touch(phase, finger, location);
    } else {
        engine::Director::instance().queueTouch(phase, finger, location);
    }
}

void InputRoute::enterBackground() {
    if (background_ || !application_) {
        return;
    }
    background_ = true;
    if (recorder_) {
        recorder_->lifecycle(true);
    }
    application_->enterBackground();
}

void InputRoute::enterForeground() {
    // The route starts in the foreground, so gaining focus before any minimise does nothing.
    if (!background_ || !application_) {
        return;
    }
    background_ = false;
    if (recorder_) {
        recorder_->lifecycle(false);
    }
    application_->enterForeground();
}

} // namespace desktop
