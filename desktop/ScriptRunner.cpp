#include "desktop/ScriptRunner.h"

#include "Classes/platform/HostCalls.h"
#include "desktop/FrameLoop.h"
#include "desktop/NodeDump.h"
#include "desktop/NodePath.h"
#include "desktop/QuitRequest.h"
#include "engine/platform/Application.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace desktop {

namespace {

using Kind = ScriptCommand::Kind;

// Calls the host-to-core entry point on a thread of its own, as a phone's UI thread would,
// and waits for it to return.
void callHost(const ScriptCommand& command) {
    const hostcalls::EntryPoint* entry = hostcalls::findEntryPoint(command.text);
    if (entry == nullptr) {
        return;
    }
    const bool flag = !command.hostArgs.empty() && command.hostArgs[0];
    const auto call = [entry, flag] { (void)entry->call(flag); };
#if defined(__EMSCRIPTEN__)
    // A page has one thread. The call is made as from another one, so the work it hands to
    // the game waits for the next frame's queue step, as everywhere else.
    engine::MainThreadQueue& queue = engine::MainThreadQueue::instance();
    queue.setEngineThread(std::thread::id());
    call();
    queue.setEngineThread(std::this_thread::get_id());
#else
    std::thread caller(call);
    caller.join();
#endif
}

} // namespace

int ScriptRunner::run(const ParsedScript& script) {
    for (const ScriptCommand& command : script.commands) {
        // Asked to quit: the rest of the script is not run, as after `quit`.
        if (QuitRequest::requested()) {
            return 0;
        }
        std::string error;
        bool quit = false;
        if (!execute(command, error, quit)) {
            std::fprintf(stderr, "%s\n", ScriptError{command.line, error}.describe().c_str());
            return 1;
        }
        if (quit) {
            return 0;
        }
    }
    if (script.error) {
        std::fprintf(stderr, "%s\n", script.error->describe().c_str());
        return 1;
    }
    return 0;
}

bool ScriptRunner::execute(const ScriptCommand& command, std::string& error, bool& quit) {
    engine::Director& director = engine::Director::instance();
    switch (command.kind) {
    case Kind::Frames:
        quit = !stepFrames(command.count);
        return true;
    case Kind::Tap: {
        const int finger = nextTapFinger_++;
        director.queueTouch(engine::TouchPhase::Began, finger, {command.x, command.y});
        pendingUps_.push_back({finger, command.x, command.y});
        return true;
    }
    case Kind::Down:
        director.queueTouch(engine::TouchPhase::Began, command.finger, {command.x, command.y});
        return true;
    case Kind::Move:
        director.queueTouch(engine::TouchPhase::Moved, command.finger, {command.x, command.y});
        return true;
    case Kind::Up:
        director.queueTouch(engine::TouchPhase::Ended, command.finger, {command.x, command.y});
        return true;
    case Kind::TapNode: {
        engine::Scene* scene = director.runningScene();
        if (!scene) {
            error = "expected a running scene for tap-node " + command.text;
            return false;
        }
        std::string reason;
        engine::Node* node = NodePath::resolve(*scene, command.text, reason);
        if (!node) {
            error = "expected a node at tap-node path '" + command.text + "': " + reason;
            return false;
        }
        // The box is in the parent's space; the parent's transform takes it to the window.
        const engine::Rect box = node->boundingBox();
        const engine::Node* parent = node->getParent();
        const engine::Rect world = parent ? parent->nodeToWorldTransform().apply(box) : box;
        const int finger = nextTapFinger_++;
        const engine::Vec2 centre{world.midX(), world.midY()};
        director.queueTouch(engine::TouchPhase::Began, finger, centre);
        pendingUps_.push_back({finger, centre.x, centre.y});
        return true;
    }
    case Kind::Background:
        if (setup_.application) {
            setup_.application->enterBackground();
        }
        return true;
    case Kind::Foreground:
        if (setup_.application) {
            setup_.application->enterForeground();
        }
        return true;
    case Kind::Host:
        callHost(command);
        return true;
    case Kind::Capture:
        if (!staysInDataFolder(command.text, error)) {
            return false;
        }
        // A failed capture is traced as such; the run goes on, as the game's would.
        (void)setup_.loop->capture(dataPath(command.text));
        return true;
    case Kind::Dump: {
        if (!staysInDataFolder(command.text, error)) {
            return false;
        }
        const std::string path = dataPath(command.text);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        engine::Scene* scene = director.runningScene();
        if (!scene) {
            error = "expected a running scene to dump into " + command.text;
            return false;
        }
        if (!NodeDump::writeFile(*scene, path)) {
            error = "expected a writable dump file, could not write " + path;
            return false;
        }
#if defined(__EMSCRIPTEN__)
        // A page's files are out of reach: the dump goes to the console too, after the trace
        // lines before it (both are on standard output).
        std::printf("dump %s: %s\n", command.text.c_str(), NodeDump::toJson(*scene).c_str());
        std::fflush(stdout);
#endif
        return true;
    }
    case Kind::Quit:
        quit = true;
        return true;
    case Kind::Seed:
    case Kind::Build:
        // Both act before launch: the parser only accepts seeds ahead of the first frame, and
        // the runner compares the build with this one before the first frame.
        return true;
    }
    return true;
}

bool ScriptRunner::stepFrames(std::uint64_t count) {
    engine::Director& director = engine::Director::instance();
    for (std::uint64_t i = 0; i < count; ++i) {
        // In the background the frame loop is stopped and time does not pass.
        if (!director.isAnimating()) {
            return true;
        }
        std::vector<PendingUp> ups;
        ups.swap(pendingUps_);
        if (!setup_.loop->stepFrame()) {
            return false;
        }
        // The touch-up of a tap goes out in the frame after its touch-down.
        for (const PendingUp& up : ups) {
            director.queueTouch(engine::TouchPhase::Ended, up.finger, {up.x, up.y});
        }
    }
    return true;
}

std::string ScriptRunner::dataPath(const std::string& file) const {
    return setup_.dataDir + file;
}

bool ScriptRunner::staysInDataFolder(const std::string& file, std::string& error) const {
    // The parser has kept the path itself inside; a link in the folder may still lead out.
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path root = fs::canonical(setup_.dataDir, failed);
    const fs::path named = root / file;
    fs::path target = fs::weakly_canonical(named, failed);
    // A link that leads nowhere yet would have the write make its target, wherever it is.
    std::error_code absent;
    if (!failed && fs::is_symlink(fs::symlink_status(named, absent)) &&
        !fs::exists(named, absent)) {
        target = fs::read_symlink(named, failed);
    }
    const auto [inRoot, inTarget] =
        std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (!failed && !root.empty() && inRoot == root.end() && inTarget != target.end()) {
        return true;
    }
    error = "expected a file inside the data folder, got '" + file + "', which leads to '" +
            target.string() + "'";
    return false;
}

} // namespace desktop
