/*
 * Runs the whole game inside the test process, one frame at a time, and puts the process-wide
 * services back afterwards. The constructor points logging, file paths, random numbers, clock,
 * trace and audio at test settings before the application launches, so the launch already runs
 * under them. Taps go into the director's touch queue; step() runs a frame, then queues the moves
 * and lifts of fingers still held. Trace and log lines arrive through sinks that hold this
 * object's address and share one mutex, as a line may come from another thread. Check launched()
 * before stepping.
 */
#include "tests/stress/HeadlessGame.h"

#include "Classes/GameApplication.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/play/GameScene.h"
#include "desktop/HeadlessLoop.h"
#include "desktop/NodePath.h"
#include "engine/actions/Scheduler.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using engine::Director;

namespace stresstest {

namespace {

// Looks at direct children only. A null scene or one of another kind gives 0, even if a child
// there carries the same tag number.
int overlaysOf(const engine::Node* scene) {
    if (dynamic_cast<const GameScene*>(scene) == nullptr) {
        return 0;
    }
    int count = 0;
    for (const engine::Node* child : scene->children()) {
        count += child->getTag() == GameScene::kTagPauseOverlay ? 1 : 0;
    }
    return count;
}

} // namespace

HeadlessGame::HeadlessGame(const Setup& setup) {
    // The same folder for the same seed in this process: captured paths are in the trace.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("stress_game_" + std::to_string(getpid()) + "_" + std::to_string(setup.seed));
    std::error_code failed;
    // create_directories returns false for a folder that already exists, so a leftover from an
    // earlier game with this seed would otherwise count as a failure.
    std::filesystem::remove_all(folder, failed);
    // On failure launched_ stays false, application_ and loop_ stay null and dataDir_ stays empty,
    // which the destructor allows for.
    if (!std::filesystem::create_directories(folder, failed)) {
        return;
    }
    dataDir_ = folder.string() + "/";

    engine::Log::setLevel(engine::LogLevel::Warn);
    engine::Log::setSink(
        [this](engine::LogLevel level, std::string_view tag, std::string_view message) {
            if (level >= engine::LogLevel::Warn) {
                std::lock_guard lock(mutex_);
                problems_.push_back(std::string(tag) + ": " + std::string(message));
            }
        });
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(std::string(CLOUDSTEPPER_RESOURCES) + "/");
    files.setWritablePath(dataDir_);
    // Seeding and the fixed clock come before the launch, so draws and times taken during it
    // repeat as well.
    engine::seedRandom(setup.seed);
    engine::setDeterministicClock(true);
    // Without a sink takeNewTrace() yields nothing, so a caller that reads host calls from the
    // trace needs keepTrace on.
    if (setup.keepTrace) {
        engine::Trace::openSink([this](std::string_view line) { traceLine(line); });
    }
    engine::View::setDefaultFrameSize(setup.device);
    engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudio>());
    SoundManager::resetForTests();
    GameViewHelper::resetForTests();

    application_ = std::make_unique<GameApplication>();
    launched_ = application_->launch();
    loop_ = std::make_unique<desktop::HeadlessLoop>(static_cast<int>(setup.device.width),
                                                    static_cast<int>(setup.device.height));
}

// The sinks are detached only after the application and the loop are gone, so lines from the
// shutdown are still kept, and before the mutex and vectors they write to are destroyed.
HeadlessGame::~HeadlessGame() {
    // As the runner ends: captures finish, the store is flushed, the scenes go.
    engine::ScreenCapture::instance().waitForWorkers();
    if (application_) {
        application_->shutdown();
    }
    Director::instance().end();
    loop_.reset();
    application_.reset();
    SoundManager::resetForTests();
    GameViewHelper::resetForTests();
    engine::Trace::close();
    engine::unseedRandom();
    engine::setDeterministicClock(false);
    engine::Log::setSink({});
    engine::Log::setLevel(engine::LogLevel::Info);
    if (!dataDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

bool HeadlessGame::step() {
    Director& director = Director::instance();
    // The countdown of held fingers stops too: a finger down when the game goes to the background
    // stays down until frames step again.
    if (!director.isAnimating()) {
        return false;
    }
    (void)loop_->stepFrame();
    std::vector<PendingUp> waiting;
    // The countdown runs after the frame, so its touches wait for the next one. A tap at x 100
    // held 3 frames with drift 5 queues moves to 105 and 110, then the lift at 110.
    for (PendingUp& up : pendingUps_) {
        if (--up.framesLeft <= 0) {
            director.queueTouch(engine::TouchPhase::Ended, up.finger, up.location);
            continue;
        }
        if (up.drift != engine::Vec2{}) {
            up.location += up.drift;
            director.queueTouch(engine::TouchPhase::Moved, up.finger, up.location);
        }
        waiting.push_back(up);
    }
    pendingUps_.swap(waiting);
    return true;
}

std::uint64_t HeadlessGame::framesStepped() const {
    return Director::instance().frameCount();
}

void HeadlessGame::background() {
    application_->enterBackground();
}

void HeadlessGame::foreground() {
    application_->enterForeground();
}

void HeadlessGame::tap(engine::Vec2 location, int holdFrames, engine::Vec2 drift) {
    // Finger numbers are not reused within one game, so overlapping taps stay separate touches.
    const int finger = nextFinger_++;
    Director::instance().queueTouch(engine::TouchPhase::Began, finger, location);
    // A hold below 1 becomes 1, which leaves a stepped frame between the touch going down and its
    // lift.
    pendingUps_.push_back({finger, location, drift, holdFrames < 1 ? 1 : holdFrames});
}

engine::Vec2 HeadlessGame::centreOf(const engine::Node& node) {
    const engine::Rect box = node.boundingBox();
    const engine::Node* parent = node.getParent();
    // The bounding box is in the parent's coordinates, so the parent's transform takes it to the
    // world; a node without a parent is used as it is.
    const engine::Rect world = parent ? parent->nodeToWorldTransform().apply(box) : box;
    return {world.midX(), world.midY()};
}

engine::Node* HeadlessGame::find(std::string_view path) {
    engine::Scene* scene = Director::instance().runningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    std::string ignored;
    return desktop::NodePath::resolve(*scene, path, ignored);
}

engine::Size HeadlessGame::window() {
    return Director::instance().windowSize();
}

GameScene* HeadlessGame::runningGameScene() {
    return dynamic_cast<GameScene*>(Director::instance().runningScene());
}

int HeadlessGame::pauseOverlays() {
    engine::Scene* running = Director::instance().runningScene();
    // During a fade the running scene is the transition itself. The larger count is taken, not the
    // sum, because the limit of one overlay holds per scene: 1 and 1 give 1, but 2 and 0 give 2.
    if (auto* fade = dynamic_cast<engine::FadeTransition*>(running)) {
        return std::max(overlaysOf(fade->outgoingScene()), overlaysOf(fade->incomingScene()));
    }
    return overlaysOf(running);
}

bool HeadlessGame::gameUnderWay() {
    const GameScene* scene = runningGameScene();
    return scene != nullptr && scene->getIsGameStart() && !scene->getIsGameOver();
}

void HeadlessGame::traceLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    trace_.emplace_back(line);
}

std::vector<std::string> HeadlessGame::takeNewTrace() {
    std::lock_guard lock(mutex_);
    // Lines stay in trace_ for wholeTrace(); only the mark moves. With 10 lines and taken_ at 7,
    // the last 3 are returned and taken_ becomes 10.
    std::vector<std::string> lines(trace_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                   trace_.end());
    taken_ = trace_.size();
    return lines;
}

std::vector<std::string> HeadlessGame::wholeTrace() const {
    std::lock_guard lock(mutex_);
    return trace_;
}

std::vector<std::string> HeadlessGame::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

} // namespace stresstest
