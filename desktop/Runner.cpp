#include "desktop/Runner.h"

#include "Classes/GameApplication.h"
#include "desktop/Autopilot.h"
#include "desktop/AutopilotPolicy.h"
#include "desktop/CommandLine.h"
#include "desktop/DataFolderLock.h"
#include "desktop/HeadlessLoop.h"
#include "desktop/InputRecorder.h"
#include "desktop/QuitRequest.h"
#include "desktop/ResourceFolder.h"
#include "desktop/Script.h"
#include "desktop/ScriptRunner.h"
#include "desktop/WindowLoop.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/backends/sdl/SdlMixerAudio.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Trace.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/ScreenCapture.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"

#include <SDL.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <thread>

namespace desktop {

namespace {

// The one application, made as the platform's glue makes it: through the game's native
// start-up hook.
std::unique_ptr<engine::Application> createApplication() {
    return std::unique_ptr<engine::Application>(GameApplication::createFromNativeStartup());
}

// Says what failed, on standard error; returns the exit status it calls for.
int fail(const std::string& message) {
    std::fprintf(stderr, "cloudstepper: %s\n", message.c_str());
    return 1;
}

// Options that each make sense alone but not together; the exit status, or 0 to go on.
int refuseConflicts(const Options& options) {
    std::error_code differs;
    if (!options.trace.empty() && options.trace != "-" && !options.script.empty() &&
        (options.trace == options.script ||
         std::filesystem::equivalent(options.trace, options.script, differs))) {
        fail("--trace '" + options.trace +
             "' is the script file; the trace would write over the script (pick another "
             "--trace FILE)");
        return 2;
    }
    if (!options.autoplay.empty()) {
        const std::string reason =
            Autopilot::cannotPlayOn(options.deviceWidth, options.deviceHeight);
        if (!reason.empty()) {
            return fail(reason);
        }
    }
    return 0;
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A run of the autopilot that nothing else ends stops after this many frames per game asked
// for (ten minutes of climbing each).
constexpr std::int64_t autoplayFramesPerGame = std::int64_t{60} * 60 * 10;

// Says, before anything runs, where a replay's recorded seed or build differs from this run.
void checkReplay(const ParsedScript& script, const Options& options,
                 const std::string& scriptName) {
    for (const ScriptCommand& command : script.commands) {
        if (command.kind == ScriptCommand::Kind::Seed && options.seed &&
            *options.seed != command.count) {
            std::fprintf(stderr,
                         "cloudstepper: %s was recorded with seed %llu but --seed says %llu; "
                         "replaying with the script's seed %llu\n",
                         scriptName.c_str(), static_cast<unsigned long long>(command.count),
                         static_cast<unsigned long long>(*options.seed),
                         static_cast<unsigned long long>(command.count));
        }
        if (command.kind == ScriptCommand::Kind::Build && command.text != CLOUDSTEPPER_BUILD_ID) {
            std::fprintf(stderr,
                         "cloudstepper: %s (line %d) was written by build %s, this is build %s; "
                         "the replay may differ\n",
                         scriptName.c_str(), command.line, command.text.c_str(),
                         CLOUDSTEPPER_BUILD_ID);
        }
    }
}

// One run of the program, in the order it happens. Each step that can end the run returns
// the exit status to end it with, or nothing to go on. Members are declared in the order they
// are made, so what they hold is released in the reverse.
class Session {
  public:
    int run(const std::vector<std::string>& args);

  private:
    std::optional<int> parseOptions(const std::vector<std::string>& args);
    std::optional<int> openDataFolder();
    std::optional<int> readScript();
    std::optional<int> openOutputs();
    void startEngine();
    int play();
    int playWith(engine::Application& application);
    void makeAutopilot();
    int loop(FrameLoop& loop, engine::Application& application);
    int shutdown(int status);

    // The engine's services for this run, first so that they go last: the window, the lock
    // and the recorder go before them. Host calls that came before it are delivered in its
    // first frame (MainThreadQueue::runOrPost).
    engine::Runtime runtime_;
    Options options_;
    std::string resources_;
    std::string dataDir_;
    // Held to the end of the run: two games on one folder would overwrite each other's store.
    DataFolderLock lock_;
    ParsedScript script_;
    std::optional<std::uint64_t> seed_;
    InputRecorder recorder_;
    std::unique_ptr<WindowLoop> window_;
    // Lives for one loop only.
    std::unique_ptr<Autopilot> autopilot_;
};

int Session::run(const std::vector<std::string>& args) {
    std::optional<int> status = parseOptions(args);
    if (!status) {
        status = openDataFolder();
    }
    if (!status) {
        status = readScript();
    }
    if (!status) {
        status = openOutputs();
    }
    if (status) {
        return *status;
    }
    startEngine();
    return shutdown(play());
}

std::optional<int> Session::parseOptions(const std::vector<std::string>& args) {
    std::string error;
    if (!CommandLine::parse(args, options_, error)) {
        fail(error);
        return 2;
    }
    if (options_.help) {
        const std::string folders = ResourceFolder::describe(ResourceFolder::forThisProgram({}));
        std::fputs(CommandLine::helpText(folders).c_str(), stdout);
        std::printf("\nBuild: %s\n", CLOUDSTEPPER_BUILD_ID);
        return 0;
    }
    engine::Log::setLevel(options_.logLevel);
    if (!options_.record.empty() && !options_.script.empty()) {
        fail("--record writes the input of a window or autopilot session; a script is already "
             "a replay (drop --record or --script)");
        return 2;
    }
    if (const int status = refuseConflicts(options_)) {
        return status;
    }
    return std::nullopt;
}

std::optional<int> Session::openDataFolder() {
    std::string error;
    resources_ = ResourceFolder::find(ResourceFolder::forThisProgram(options_.resources), error);
    if (resources_.empty()) {
        return fail(error);
    }
    std::error_code fileError;
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(withSlash(resources_));
    if (!options_.dataDir.empty()) {
        std::filesystem::create_directories(options_.dataDir, fileError);
        if (!std::filesystem::is_directory(options_.dataDir, fileError)) {
            fail("cannot make the data folder '" + options_.dataDir + "'");
            return 1;
        }
        files.setWritablePath(withSlash(options_.dataDir));
    }
    dataDir_ = withSlash(files.writablePath());
    if (!lock_.take(dataDir_, error)) {
        return fail(error);
    }
    return std::nullopt;
}

std::optional<int> Session::readScript() {
    if (options_.script.empty()) {
        return std::nullopt;
    }
    std::string text;
    std::string error;
    if (!Script::read(options_.script, text, error)) {
        return fail(error);
    }
    script_ = Script::parse(text);
    return std::nullopt;
}

std::optional<int> Session::openOutputs() {
    // Nothing was written before this point; from here on an outside quit has a run to end.
    QuitRequest::serve();
    checkReplay(script_, options_, options_.script);
    // A script's seed lines all come before its first frame; the last one wins over --seed.
    seed_ = options_.seed;
    // A recording and an autopilot run are always seeded, so they can be played again.
    if (!seed_ && (!options_.record.empty() || !options_.autoplay.empty())) {
        seed_ = std::random_device()() & 0x7fffffffu;
        LOG_INFO("main", "seeded with %llu (pass --seed to repeat this run)",
                 static_cast<unsigned long long>(*seed_));
    }
    for (const ScriptCommand& command : script_.commands) {
        if (command.kind == ScriptCommand::Kind::Seed) {
            seed_ = command.count;
        }
    }
    if (seed_) {
        engine::seedRandom(*seed_);
        engine::setDeterministicClock(true);
    }
    if (!options_.record.empty() &&
        !recorder_.open(options_.record, *seed_, CLOUDSTEPPER_BUILD_ID)) {
        return fail(recorder_.error());
    }
    if (!options_.trace.empty() && !engine::Trace::open(options_.trace)) {
        fail("cannot open the trace file '" + options_.trace + "'");
        return 1;
    }
    LOG_INFO("main", "build %s, resources %s, data %s", CLOUDSTEPPER_BUILD_ID, resources_.c_str(),
             dataDir_.c_str());
    return std::nullopt;
}

void Session::startEngine() {
    // The backends the engine's seams use for this process.
    engine::registerSdlBackends();
    engine::View::setDefaultFrameSize(engine::Size(static_cast<float>(options_.deviceWidth),
                                                   static_cast<float>(options_.deviceHeight)));
    engine::Director::instance().setForceDisplayStats(options_.stats);
    if (!options_.headless) {
        WindowLoop::Setup setup;
        setup.deviceWidth = options_.deviceWidth;
        setup.deviceHeight = options_.deviceHeight;
        setup.zoom = options_.zoom.value_or(0.0f);
        setup.stats = options_.stats;
        setup.dataDir = dataDir_;
        window_ = std::make_unique<WindowLoop>(setup);
    }
    // Headless runs never open an audio device; a window falls back to silence by itself.
    engine::AudioEngine::setInstance(
        options_.headless
            ? std::unique_ptr<engine::AudioEngine>(std::make_unique<engine::SilentAudio>())
            : engine::SdlMixerAudio::createOrSilent());
}

int Session::play() {
    // This thread runs the game: host calls from any other thread are handed over to it.
    engine::MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
    std::unique_ptr<engine::Application> made = createApplication();
    engine::Application& application = *made;
    runtime_.adoptApplication(std::move(made));
    const int status = playWith(application);
    // However the loop ended (its script, `quit`, the window closed, a signal, the Java
    // host's exit), the same shutdown. Captures still being encoded finish before the
    // store and the trace close.
    engine::ScreenCapture::instance().waitForWorkers();
    application.shutdown();
    engine::Director::instance().end();
    window_.reset();
    return status;
}

int Session::playWith(engine::Application& application) {
    if (window_) {
        window_->setApplication(&application);
        if (!window_->open()) {
            fail("cannot open a window (use --headless to run without one)");
            return 1;
        }
    }
    if (!application.launch()) {
        fail("the application did not launch");
        return 1;
    }
    HeadlessLoop headless(options_.deviceWidth, options_.deviceHeight);
    return loop(window_ ? static_cast<FrameLoop&>(*window_) : headless, application);
}

void Session::makeAutopilot() {
    if (options_.autoplay.empty()) {
        return;
    }
    Autopilot::Setup setup;
    setup.policy = AutopilotPolicy::create(options_.autoplay);
    setup.policyName = options_.autoplay;
    setup.seed = *seed_;
    setup.games = options_.games;
    setup.touch = [this, recording = !options_.record.empty()](engine::TouchPhase phase, int finger,
                                                               engine::Vec2 location) {
        if (recording) {
            recorder_.touch(phase, finger, location);
        } else {
            engine::Director::instance().queueTouch(phase, finger, location);
        }
    };
    autopilot_ = std::make_unique<Autopilot>(std::move(setup));
}

int Session::loop(FrameLoop& loop, engine::Application& application) {
    engine::Director& director = engine::Director::instance();
    makeAutopilot();
    if (window_ && !options_.record.empty()) {
        window_->setRecorder(&recorder_);
    }
    loop.setBeforeStep([this, &director] {
        if (autopilot_) {
            autopilot_->beforeStep(director.runningScene());
            if (window_ && autopilot_->finished()) {
                window_->requestQuit();
            }
        }
        recorder_.stepping();
    });
    int status = 0;
    const std::clock_t cpuStart = std::clock();
    if (!options_.script.empty()) {
        ScriptRunner::Setup setup;
        setup.loop = &loop;
        setup.application = &application;
        setup.dataDir = dataDir_;
        status = ScriptRunner(setup).run(script_);
    } else if (window_ && !options_.frames) {
        window_->runInteractive();
    } else {
        // Headless, the autopilot's run ends with its games (or the frame cap).
        const std::int64_t frames =
            options_.frames.value_or(autopilot_ ? autoplayFramesPerGame * options_.games : 0);
        for (std::int64_t i = 0; i < frames; ++i) {
            if ((autopilot_ && autopilot_->finished()) || QuitRequest::requested()) {
                break;
            }
            if (director.isAnimating() && !loop.stepFrame()) {
                break;
            }
        }
    }
    if (autopilot_) {
        autopilot_->stop();
        const double cpu =
            static_cast<double>(std::clock() - cpuStart) / static_cast<double>(CLOCKS_PER_SEC);
        const auto games = static_cast<double>(autopilot_->results().size());
        // On standard error: standard output carries only the games' lines.
        std::fprintf(stderr,
                     "autoplay: %zu games in %.3f s of CPU (%.2f ms a game, %.1f games/s)\n",
                     autopilot_->results().size(), cpu, games > 0 ? 1000.0 * cpu / games : 0.0,
                     cpu > 0 ? games / cpu : 0.0);
    }
    loop.setBeforeStep(nullptr);
    if (!recorder_.finish()) {
        status = fail(recorder_.error());
    }
    autopilot_.reset();
    return status;
}

int Session::shutdown(int status) {
    engine::AudioEngine::setInstance(nullptr);
    if (!engine::Trace::close()) {
        status = fail(engine::Trace::failure());
    }
    QuitRequest::clear();
    return status;
}

} // namespace

int Runner::run(const std::vector<std::string>& args) {
    return Session().run(args);
}

} // namespace desktop
