#include "desktop/InputRecorder.h"

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/platform/Director.h"

#include <cerrno>
#include <cstring>

namespace desktop {

InputRecorder::~InputRecorder() {
    if (file_) {
        std::fclose(file_);
    }
}

bool InputRecorder::open(const std::string& path, std::uint64_t seed, const std::string& buildId) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        LOG_ERROR("main", "record: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    line("# recorded session: replay with --headless --script FILE");
    line("seed " + std::to_string(seed));
    line("build " + buildId);
    return true;
}

void InputRecorder::line(const std::string& text) {
    if (!file_) {
        return;
    }
    // The steps since the last line come first: the input goes out in the step after them.
    if (steps_ > written_) {
        const std::string frames = "frames " + std::to_string(steps_ - written_) + "\n";
        std::fputs(frames.c_str(), file_);
        written_ = steps_;
    }
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    // Line by line, so a session that crashes still leaves its input up to the crash.
    std::fflush(file_);
}

void InputRecorder::touch(engine::TouchPhase phase, int finger, engine::Vec2 location) {
    engine::Director::instance().queueTouch(phase, finger, location);
    // A cancelled touch ends like a lifted one: scripts have no cancel.
    const char* verb = phase == engine::TouchPhase::Began   ? "down"
                       : phase == engine::TouchPhase::Moved ? "move"
                                                            : "up";
    // Coordinates in the shortest form that reads back to the same float.
    std::string text = std::string(verb) + " " + std::to_string(finger) + " ";
    engine::json::appendFloat(text, location.x);
    text += ' ';
    engine::json::appendFloat(text, location.y);
    line(text);
}

void InputRecorder::lifecycle(bool background) {
    line(background ? "background" : "foreground");
}

void InputRecorder::finish() {
    if (!file_) {
        return;
    }
    line("quit");
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace desktop
