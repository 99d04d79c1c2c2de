#include "desktop/InputRecorder.h"

#include "engine/base/Json.h"
#include "engine/scene/Director.h"

#include <cerrno>
#include <cstring>

namespace desktop {

InputRecorder::~InputRecorder() {
    if (file_) {
        std::fclose(file_);
    }
}

bool InputRecorder::open(const std::string& path, std::uint64_t seed, const std::string& buildId) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        fail("open");
        return false;
    }
    line("# recorded session: replay with --headless --script FILE");
    line("seed " + std::to_string(seed));
    line("build " + buildId);
    return error_.empty();
}

void InputRecorder::fail(const char* what) {
    if (error_.empty()) {
        error_ = std::string("cannot ") + what + " the record file '" + path_ +
                 "': " + std::strerror(errno);
    }
}

void InputRecorder::line(const std::string& text) {
    // Nothing is tried after a failed write: the recording is broken, and the end says so.
    if (!file_ || !error_.empty()) {
        return;
    }
    std::string lines;
    // The steps since the last line come first: the input goes out in the step after them.
    if (steps_ > written_) {
        lines = "frames " + std::to_string(steps_ - written_) + "\n";
        written_ = steps_;
    }
    lines += text;
    lines += '\n';
    // Line by line, so a session that crashes still leaves its input up to the crash.
    if (std::fputs(lines.c_str(), file_) == EOF || std::fflush(file_) != 0) {
        fail("write");
    }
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

bool InputRecorder::finish() {
    if (file_) {
        line("quit");
        if (std::fclose(file_) != 0) {
            fail("write");
        }
        file_ = nullptr;
    }
    return error_.empty();
}

} // namespace desktop
